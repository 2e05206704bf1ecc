#include "test_support.h"
#include "ui/main_window.h"
#include "ui/window_geometry.h"
#include "window_widgets.h"

#include <QApplication>
#include <QFrame>
#include <QMargins>
#include <QScreen>
#include <QTest>

using namespace launchwright;
using namespace Qt::StringLiterals;
using launchwright::testing::WindowWidgets;

namespace {

// True when the whole widget is on screen: shown, and not clipped by the
// scrolling area or the card it sits in.
bool fully_in_view(const QWidget *widget)
{
    return widget->isVisible() && widget->visibleRegion() == QRegion(widget->rect());
}

// The screens the window meets: free areas as the desktop reports them,
// with its panels taken off.
void add_screens()
{
    QTest::addColumn<QRect>("available");
    QTest::addColumn<bool>("usual");
    QTest::newRow("1920x1080, 32 px panel") << QRect(0, 32, 1920, 1048) << true;
    QTest::newRow("1600x900, no panel") << QRect(0, 0, 1600, 900) << true;
    QTest::newRow("1366x768, 32 px top panel") << QRect(0, 32, 1366, 736) << false;
    QTest::newRow("1366x768, 48 px bottom panel") << QRect(0, 0, 1366, 720) << false;
    QTest::newRow("1280x1024, 27 px panel") << QRect(0, 27, 1280, 997) << false;
    QTest::newRow("1440x900, 28 px panel") << QRect(0, 28, 1440, 872) << false;
    QTest::newRow("1280x800 right of a 1920 screen") << QRect(1920, 0, 1280, 800) << false;
}

} // namespace

class TestWindowGeometry : public QObject {
    Q_OBJECT

  private slots:
    void init() { QVERIFY2(home_.start(), "temporary home"); }
    void cleanup() { home_.stop(); }

    // Where the usual size fits, it stands; elsewhere the window and a
    // frame around it (a 40 px title bar, 4 px borders) lie inside the free
    // area, the usual size is kept along a side that has room for it, and
    // the minimum never exceeds the size.
    void geometry_for_screen_data() { add_screens(); }
    void geometry_for_screen()
    {
        QFETCH(QRect, available);
        QFETCH(bool, usual);
        const WindowGeometry geometry = window_geometry(available);
        if (usual) {
            QCOMPARE(geometry.size, QSize(1600, 900));
            QCOMPARE(geometry.minimum, QSize(1280, 780));
            QVERIFY(!geometry.position.has_value());
            return;
        }
        QVERIFY(geometry.position.has_value());
        const QRect frame(*geometry.position, geometry.size.grownBy(QMargins(4, 40, 4, 4)));
        QVERIFY2(available.contains(frame),
                 qPrintable(u"%1,%2 %3x%4"_s.arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())));
        if (available.width() >= 1600 + 8)
            QCOMPARE(geometry.size.width(), 1600);
        if (available.height() >= 900 + 44)
            QCOMPARE(geometry.size.height(), 900);
        QVERIFY(geometry.size.width() <= 1600 && geometry.size.height() <= 900);
        QCOMPARE(geometry.minimum, QSize(1280, 780).boundedTo(geometry.size));
    }

    // The real window on each screen: it opens inside the free area at the
    // size worked out for it and cannot be made larger than that area allows
    // as its minimum; every action of the form card and the whole log card
    // are in view without scrolling the window, at that size and at its
    // minimum; the profile rows scroll to a field that takes the focus.
    void window_on_screen_data() { add_screens(); }
    void window_on_screen()
    {
        QFETCH(QRect, available);
        MainWindow window;
        WindowWidgets ui(window);
        window.fit_to_screen_area(available);
        const WindowGeometry expected = window_geometry(available);
        QCOMPARE(window.size(), expected.size);
        QCOMPARE(window.minimumSize(), expected.minimum);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QCOMPARE(window.size(), expected.size);
        if (expected.position)
            QCOMPARE(window.frameGeometry().topLeft(), *expected.position);

        for (const QSize size : {expected.size, expected.minimum}) {
            window.resize(size);
            QTRY_COMPARE(window.size(), size);
            QCoreApplication::processEvents();
            for (QWidget *widget :
                 QList<QWidget *>{ui.add_folder_button, ui.remove_folders_button, ui.clear_folders_button,
                                  ui.overwrite_check, ui.launch_check, ui.generate_button, ui.clear_button,
                                  ui.support_folders_list, ui.log_view, ui.progress})
                QVERIFY2(fully_in_view(widget),
                         qPrintable(u"%1 at %2x%3"_s.arg(widget->objectName()).arg(size.width()).arg(size.height())));
            // Nothing of the central widget is cut off at the bottom.
            QVERIFY(window.centralWidget()->height() >= window.centralWidget()->minimumSizeHint().height());
            for (QWidget *field : QList<QWidget *>{ui.keywords_input, ui.terminal_combo, ui.name_input}) {
                field->setFocus(Qt::OtherFocusReason);
                QTRY_VERIFY2(fully_in_view(field), qPrintable(field->objectName()));
            }
        }
    }

    // The test screen holds the usual size: the window opens at it, and the
    // window manager places it.
    void usual_screen_keeps_usual_sizes()
    {
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        if (available.width() < 1600 || available.height() < 900)
            QSKIP("the offscreen test screen is smaller than 1600x900 (see cmake/tests.cmake)");
        MainWindow window;
        QCOMPARE(window.size(), QSize(1600, 900));
        QCOMPARE(window.minimumSize(), QSize(1280, 780));
    }

  private:
    testing::HomeFixture home_;
};

QTEST_MAIN(TestWindowGeometry)
#include "test_window_geometry.moc"
