#include "test_support.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace launchwright;
using namespace Qt::StringLiterals;

namespace {

// The selectors of a style sheet, in the order its rules appear.
QStringList selectors_of(const QString &sheet)
{
    QStringList selectors;
    static const QRegularExpression rule(u"([^{}]+)\\{[^{}]*\\}"_s);
    for (const auto &match : rule.globalMatch(sheet))
        selectors << match.captured(1).simplified();
    return selectors;
}

// A widget by its object name; "central" is the window's central widget and
// "profile scroll bar" the bar of the scrolling profile rows.
QWidget *widget_named(MainWindow &window, const QString &name)
{
    if (name == u"central")
        return window.centralWidget();
    if (name == u"profile scroll bar")
        return window.findChild<QScrollArea *>(u"profile_scroll"_s)->verticalScrollBar();
    return window.findChild<QWidget *>(name);
}

// True when some pixel of the image has the colour, give or take a little
// for anti-aliasing and rounding.
bool has_colour(const QImage &image, QColor colour)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (qAbs(pixel.red() - colour.red()) <= 3 && qAbs(pixel.green() - colour.green()) <= 3 &&
                qAbs(pixel.blue() - colour.blue()) <= 3)
                return true;
        }
    }
    return false;
}

} // namespace

class TestTheme : public QObject {
    Q_OBJECT

  private slots:
    void init() { QVERIFY2(home_.start(), "temporary home"); }
    void cleanup() { home_.stop(); }

    void one_sheet_on_the_window_whose_names_exist()
    {
        MainWindow window;
        // Every object name the sheet picks out is the name of a widget of
        // the window (or the viewport Qt names itself): a rule for a name
        // that no widget carries any more would style nothing.
        static const QRegularExpression id(u"#(\\w+)"_s);
        QStringList missing;
        for (const QString &selector : selectors_of(window.styleSheet())) {
            for (const auto &match : id.globalMatch(selector)) {
                const QString name = match.captured(1);
                if (name != u"qt_scrollarea_viewport"_s && !window.findChild<QWidget *>(name))
                    missing << name;
            }
        }
        QVERIFY2(!selectors_of(window.styleSheet()).isEmpty(), "the window has a style sheet");
        QCOMPARE(missing, QStringList());

        // The window's sheet is the only one: no widget, and not the
        // application, carries a sheet of its own.
        QCOMPARE(qApp->styleSheet(), QString());
        for (const QWidget *child : window.findChildren<QWidget *>())
            QVERIFY2(child->styleSheet().isEmpty(), qPrintable(child->objectName()));
    }

    // The colours as drawn: the sheet reaches the screen only where its
    // selectors match the window's object names.
    void theme_colours_are_drawn_data()
    {
        QTest::addColumn<QString>("widget");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("eyebrow text") << u"Eyebrow"_s << QColor(u"#d03b3b"_s);
        QTest::newRow("primary button") << u"PrimaryButton"_s << QColor(u"#8f2222"_s);
        QTest::newRow("progress chunk") << u"progress"_s << QColor(u"#a42a2a"_s);
        QTest::newRow("checked box") << u"launch_check"_s << QColor(u"#a42a2a"_s);
        QTest::newRow("form card") << u"Panel"_s << QColor(u"#0b1016"_s);
        QTest::newRow("page") << u"central"_s << QColor(u"#080b0f"_s);
        QTest::newRow("scroll bar track") << u"profile scroll bar"_s << QColor(u"#070a0e"_s);
        QTest::newRow("scroll bar handle") << u"profile scroll bar"_s << QColor(u"#344252"_s);
    }
    void theme_colours_are_drawn()
    {
        QFETCH(QString, widget);
        QFETCH(QColor, colour);
        MainWindow window;
        window.findChild<QProgressBar *>(u"progress"_s)->setValue(100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QWidget *target = widget_named(window, widget);
        QVERIFY2(target != nullptr, qPrintable(widget));
        QVERIFY(has_colour(target->grab().toImage(), colour));
    }

    // A label shows the card it sits on, not the page colour that every
    // widget gets from the first rule; so does the scrolling profile.
    void labels_show_their_card()
    {
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QImage picture = window.grab().toImage();
        const qreal ratio = picture.devicePixelRatio();
        const QList<QLabel *> labels = window.findChildren<QLabel *>();
        QVERIFY(labels.size() >= 9 + 3 + 5);
        for (const QLabel *label : labels) {
            if (!label->isVisible() || label->visibleRegion().isEmpty())
                continue;
            const bool in_header = window.findChild<QFrame *>(u"HeaderCard"_s)->isAncestorOf(label);
            const QColor card(in_header ? u"#0d1218"_s : u"#0b1016"_s);
            // A corner of the label's box, which no text reaches.
            const QPoint corner = label->mapTo(&window, label->visibleRegion().boundingRect().topLeft());
            const QColor pixel = picture.pixelColor((QPointF(corner) * ratio).toPoint());
            QVERIFY2(pixel == card, qPrintable(u"%1: %2"_s.arg(label->text(), pixel.name())));
        }
    }

    // The scroll bar's handle is grey and turns red while it is dragged.
    void scroll_handle_turns_red_while_dragged()
    {
        MainWindow window;
        // A laptop's screen, where the profile scrolls.
        window.fit_to_screen_area(QRect(0, 32, 1366, 736));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QScrollBar *bar = window.findChild<QScrollArea *>(u"profile_scroll"_s)->verticalScrollBar();
        QVERIFY(bar->isVisible());
        const QColor red(u"#b73a3a"_s);
        QVERIFY(!has_colour(bar->grab().toImage(), red));
        // The handle starts at the top of the track.
        QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, 8));
        QVERIFY(bar->isSliderDown());
        QVERIFY(has_colour(bar->grab().toImage(), red));
        QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, 8));
    }

    // The type as a reader meets it: the heading stands out over its
    // subheading, both over the form's text, and footnotes recede; headings
    // and the main button are drawn bolder than the text around them.
    void type_orders_the_reading_data()
    {
        QTest::addColumn<QString>("stronger");
        QTest::addColumn<QString>("weaker");
        QTest::addColumn<bool>("by_weight");
        QTest::newRow("heading over subheading") << u"Heading"_s << u"Subheading"_s << false;
        QTest::newRow("subheading over the form") << u"Subheading"_s << u"name_input"_s << false;
        QTest::newRow("the form over a footnote") << u"name_input"_s << u"Footnote"_s << false;
        QTest::newRow("heading bolder than the form") << u"Heading"_s << u"name_input"_s << true;
        QTest::newRow("eyebrow bolder than the form") << u"Eyebrow"_s << u"name_input"_s << true;
        QTest::newRow("main button bolder than the form") << u"PrimaryButton"_s << u"name_input"_s << true;
    }
    void type_orders_the_reading()
    {
        QFETCH(QString, stronger);
        QFETCH(QString, weaker);
        QFETCH(bool, by_weight);
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QWidget *first = widget_named(window, stronger);
        QWidget *second = widget_named(window, weaker);
        QVERIFY(first != nullptr && second != nullptr);
        first->ensurePolished();
        second->ensurePolished();
        // What the fonts resolve to on this desktop, not what was asked for.
        const int a = by_weight ? QFontInfo(first->font()).weight() : QFontMetrics(first->font()).height();
        const int b = by_weight ? QFontInfo(second->font()).weight() : QFontMetrics(second->font()).height();
        QVERIFY2(a > b, qPrintable(u"%1 against %2"_s.arg(a).arg(b)));
    }

    // The log lines up in columns, as a terminal's output does; the form
    // does not.
    void log_is_fixed_pitch()
    {
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QWidget *log = widget_named(window, u"log_view"_s);
        QWidget *form = widget_named(window, u"name_input"_s);
        log->ensurePolished();
        form->ensurePolished();
        QVERIFY(QFontInfo(log->font()).fixedPitch());
        QVERIFY(!QFontInfo(form->font()).fixedPitch());
    }

  private:
    testing::HomeFixture home_;
};

QTEST_MAIN(TestTheme)
#include "test_theme.moc"
