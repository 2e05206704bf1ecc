// The window in the language of the session it is started in. This program
// runs itself as a child under each locale; the child loads the translations
// the way the program's main does, builds the window, makes two runs fail
// (a request that cannot be built, then an empty form) and prints every text
// a user reads in it. A German session gets German texts; English and C
// sessions get, byte for byte, what a session without any locale gets.

#include "locale_run.h"
#include "modal_catcher.h"
#include "test_support.h"
#include "translation/translations.h"
#include "ui/main_window.h"
#include "window_widgets.h"

#include <QApplication>
#include <QFormLayout>
#include <QLabel>
#include <QTest>

#include <cstdio>
#include <cstring>

using namespace launchwright;
using namespace Qt::StringLiterals;
using launchwright::testing::HomeFixture;
using launchwright::testing::LocaleRun;
using launchwright::testing::ModalCatcher;
using launchwright::testing::run_in_locale;
using launchwright::testing::WindowWidgets;

namespace {

const char *const print_texts = "--print-window-texts";

// One text per line, "kind<TAB>text", with a line feed inside a text
// written as \n.
QString entry(const QString &kind, const QString &text)
{
    return kind + u'\t' + QString(text).replace(u'\n', u"\\n"_s) + u'\n';
}

// The child: the window's texts in the order the tree holds them, then the
// two failed runs' message boxes and the log the second one leaves.
int print_window_texts(int argc, char *argv[])
{
    QApplication app(argc, argv);
    install_translations(app);
    MainWindow window;
    WindowWidgets ui(window);
    QString out;
    for (const QLabel *label : window.findChildren<QLabel *>()) {
        // The icon's picture has no text to translate.
        if (label->objectName() != u"icon_preview"_s)
            out += entry(u"label"_s, label->text());
    }
    for (const QAbstractButton *button : window.findChildren<QAbstractButton *>())
        out += entry(u"button"_s, button->text());
    for (const QLineEdit *edit : window.findChildren<QLineEdit *>())
        out += entry(u"placeholder"_s, edit->placeholderText());
    for (int item = 0; item < ui.terminal_combo->count(); ++item)
        out += entry(u"choice"_s, ui.terminal_combo->itemText(item));
    out += entry(u"log placeholder"_s, ui.log_view->placeholderText());

    ModalCatcher catcher;
    ui.binary_input->setText(u"~nosuchuser-lw/tool"_s);
    ui.generate_button->click();
    const bool refused = QTest::qWaitFor([&catcher] { return catcher.titles.size() == 1; }, 20000);
    ui.binary_input->clear();
    ui.generate_button->click();
    const bool failed = QTest::qWaitFor([&catcher] { return catcher.titles.size() == 2; }, 20000);
    if (!refused || !failed)
        return 2;
    for (qsizetype box = 0; box < catcher.titles.size(); ++box)
        out += entry(u"box"_s, catcher.titles.at(box) + u" | "_s + catcher.texts.at(box));
    out += entry(u"log"_s, ui.log_view->toPlainText());
    std::fputs(out.toUtf8().constData(), stdout);
    return 0;
}

bool printed(const LocaleRun &run)
{
    return run.exit_status == QProcess::NormalExit && run.exit_code == 0;
}

QStringList texts_of(const QString &kind, const QByteArray &out)
{
    QStringList texts;
    const QString prefix = kind + u'\t';
    for (const QString &line : QString::fromUtf8(out).split(u'\n')) {
        if (line.startsWith(prefix))
            texts << line.mid(prefix.size()).replace(u"\\n"_s, u"\n"_s);
    }
    return texts;
}

// The profile's row labels, in order: the first labels after the header's
// three and the first section title.
QStringList row_labels(const QByteArray &out)
{
    // The form comes first, under its section title.
    return texts_of(u"label"_s, out).mid(1, 9);
}

} // namespace

class TestWindowTranslation : public QObject {
    Q_OBJECT

  private slots:
    void init() { QVERIFY2(home_.start(), "temporary home"); }
    void cleanup() { home_.stop(); }

    // What the window shows with no locale at all is today's English.
    void english_without_a_locale()
    {
        const LocaleRun run = window_in({});
        QVERIFY2(printed(run), run.err.constData());
        QCOMPARE(row_labels(run.out),
                 QStringList({u"Application Name"_s, u"Generic Name"_s, u"Description"_s, u"Binary"_s, u"Icon"_s,
                              u"Parent Directory"_s, u"Categories"_s, u"Keywords"_s, u"Run in Terminal"_s}));
        QVERIFY(texts_of(u"button"_s, run.out).contains(u"Generate Desktop Shortcut"_s));
        QCOMPARE(texts_of(u"choice"_s, run.out), QStringList({u"No"_s, u"Yes"_s}));
        const QStringList boxes = texts_of(u"box"_s, run.out);
        QCOMPARE(boxes.size(), 2);
        QVERIFY2(boxes.at(0).startsWith(u"Invalid Configuration | "_s), qPrintable(boxes.at(0)));
        QCOMPARE(boxes.at(1), u"Generation Failed | Application name is required."_s);
        QCOMPARE(texts_of(u"log"_s, run.out),
                 QStringList{u"Validating project configuration...\nERROR: Application name is required."_s});
    }

    void english_and_c_sessions_data()
    {
        QTest::addColumn<QStringList>("locale");
        QTest::newRow("LANG=C") << QStringList{u"LANG=C"_s};
        QTest::newRow("LC_ALL=C.UTF-8 overrides LANGUAGE=de") << QStringList{u"LC_ALL=C.UTF-8"_s, u"LANGUAGE=de"_s};
        QTest::newRow("English session") << QStringList{u"LANG=en_US.UTF-8"_s};
        QTest::newRow("English ranked before German") << QStringList{u"LANG=de_DE.UTF-8"_s, u"LANGUAGE=en_GB:de"_s};
    }

    void english_and_c_sessions()
    {
        QFETCH(QStringList, locale);
        const LocaleRun plain = window_in({});
        QVERIFY2(printed(plain), plain.err.constData());
        const LocaleRun run = window_in(locale);
        QVERIFY2(printed(run), run.err.constData());
        QCOMPARE(run.out, plain.out);
    }

    void german_session_data()
    {
        QTest::addColumn<QStringList>("locale");
        QTest::newRow("LANG=de_DE.UTF-8") << QStringList{u"LANG=de_DE.UTF-8"_s};
        QTest::newRow("LANGUAGE=de in an English session") << QStringList{u"LANG=en_US.UTF-8"_s, u"LANGUAGE=de"_s};
    }

    void german_session()
    {
        QFETCH(QStringList, locale);
        const LocaleRun run = window_in(locale);
        QVERIFY2(printed(run), run.err.constData());
        QCOMPARE(row_labels(run.out), QStringList({u"Anwendungsname"_s, u"Allgemeiner Name"_s, u"Beschreibung"_s,
                                                   u"Programm"_s, u"Symbol"_s, u"Übergeordneter Ordner"_s,
                                                   u"Kategorien"_s, u"Stichwörter"_s, u"Im Terminal starten"_s}));
        const QStringList buttons = texts_of(u"button"_s, run.out);
        QVERIFY2(buttons.contains(u"Starter erzeugen"_s), qPrintable(buttons.join(u", "_s)));
        QVERIFY2(!buttons.contains(u"Generate Desktop Shortcut"_s), qPrintable(buttons.join(u", "_s)));
        QCOMPARE(texts_of(u"choice"_s, run.out), QStringList({u"Nein"_s, u"Ja"_s}));
        QVERIFY(texts_of(u"label"_s, run.out).contains(u"BEREITSTELLUNGSPROTOKOLL"_s));

        // The boxes' titles are the window's own; their texts are the
        // engine's failure texts.
        const QStringList boxes = texts_of(u"box"_s, run.out);
        QCOMPARE(boxes.size(), 2);
        QCOMPARE(boxes.at(0), u"Ungültige Konfiguration | Der persönliche Ordner des Benutzers „nosuchuser-lw“ "
                              "konnte nicht ermittelt werden."_s);
        QCOMPARE(boxes.at(1), u"Erzeugen fehlgeschlagen | Ein Anwendungsname ist erforderlich."_s);
        // The run's own log line, then the failure under the window's own
        // German prefix.
        QCOMPARE(texts_of(u"log"_s, run.out),
                 QStringList{u"Projektkonfiguration wird geprüft ...\nFEHLER: Ein Anwendungsname ist erforderlich."_s});
    }

  private:
    LocaleRun window_in(const QStringList &locale) const
    {
        return run_in_locale(QCoreApplication::applicationFilePath(), {QString::fromLatin1(print_texts)}, locale,
                             home_.path());
    }

    HomeFixture home_;
};

int main(int argc, char *argv[])
{
    if (argc == 2 && std::strcmp(argv[1], print_texts) == 0)
        return print_window_texts(argc, argv);
    QApplication app(argc, argv);
    TestWindowTranslation test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_window_translation.moc"
