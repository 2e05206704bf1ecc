// The translations as a user meets them: launchwright-cli started in a
// German, an English and a C session. English and C sessions get exactly
// the untranslated output; German ones get the program's own catalogue and
// Qt's, together, for the help as for a run's log lines and failures.

#include "locale_run.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTest>
#include <QTranslator>

using namespace Qt::StringLiterals;
using launchwright::testing::english_reference;
using launchwright::testing::HomeFixture;
using launchwright::testing::LocaleRun;
using launchwright::testing::read_file;
using launchwright::testing::run_in_locale;
using launchwright::testing::write_file;

namespace {

const QString cli_program = QStringLiteral(LAUNCHWRIGHT_CLI);

const QString english_description =
    u"Deploys a program into a folder named after it and adds it to the application menu."_s;
const QString german_description =
    u"Stellt ein Programm in einem nach ihm benannten Ordner bereit und fügt es dem Anwendungsmenü hinzu."_s;
const char *const qt_help_heading = "Displays help on commandline options.";

// A German session as a desktop sets it up: a German LANG and the
// language list beside it.
const QStringList german_session{u"LANG=de_DE.UTF-8"_s, u"LANGUAGE=de"_s};

// Empties `home` and puts a program and its icon in it again, so that runs
// one after the other see the same files at the same paths and print the
// same paths. With `stale_target` the deployment folder already holds a
// file, which refuses a run without --overwrite.
bool prepare_home(const QString &home, bool stale_target)
{
    QDir dir(home);
    for (const QString &name : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        const QString path = dir.filePath(name);
        if (QFileInfo(path).isDir() ? !QDir(path).removeRecursively() : !QFile::remove(path))
            return false;
    }
    return write_file(home + u"/src/mytool"_s, "#!/bin/sh\nexit 0\n", 0755) &&
           write_file(home + u"/src/mytool.svg"_s, "<svg xmlns=\"http://www.w3.org/2000/svg\"/>\n") &&
           (!stale_target || write_file(home + u"/Apps/My-Tool/notes.txt"_s, "kept\n"));
}

QStringList with_home(const QStringList &texts, const QString &home)
{
    QStringList out;
    for (const QString &text : texts)
        out << QString(text).replace(u'@', home);
    return out;
}

// The runs the language tests share: a deployment, its dry run, and
// three that fail (a missing program, a folder that is not empty, a
// mistyped option). "@" stands for the temporary home. `german` holds
// lines the German run prints on `stream`, and `english` the lines they
// stand for, which the default run prints and the German one must not.
void add_runs()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("stale_target");
    QTest::addColumn<int>("exit_code");
    QTest::addColumn<QString>("stream");
    QTest::addColumn<QStringList>("german");
    QTest::addColumn<QStringList>("english");
    const QStringList deploy{u"deploy"_s, u"--name"_s,           u"My Tool"_s,  u"--binary"_s, u"@/src/mytool"_s,
                             u"--icon"_s, u"@/src/mytool.svg"_s, u"--parent"_s, u"@/Apps"_s};
    QTest::newRow("deployment") << deploy << false << 0 << u"out"_s
                                << QStringList{u"Projektkonfiguration wird geprüft ..."_s,
                                               u"Programm wird kopiert: mytool"_s, u"Starter wird geschrieben ..."_s,
                                               u"Starter erfolgreich erzeugt."_s}
                                << QStringList{u"Validating project configuration..."_s, u"Copying binary: mytool"_s,
                                               u"Writing desktop launcher..."_s, u"Shortcut generated successfully."_s};
    QTest::newRow("dry run") << deploy + QStringList{u"--dry-run"_s} << false << 0 << u"out"_s
                             << QStringList{u"Würde kopieren: @/src/mytool -> @/Apps/My-Tool/mytool"_s,
                                            u"Probelauf: Es wurde nichts geändert."_s}
                             << QStringList{u"Would copy: @/src/mytool -> @/Apps/My-Tool/mytool"_s,
                                            u"Dry run: nothing was changed."_s};
    QStringList missing = deploy;
    missing[4] = u"@/src/none"_s;
    QTest::newRow("missing program") << missing << false << 1 << u"err"_s
                                     << QStringList{u"Programm nicht gefunden: @/src/none"_s}
                                     << QStringList{u"Binary not found: @/src/none"_s};
    // The engine's hint names the window's switch; the command line puts
    // its own in its place, in German too.
    QTest::newRow("deployment folder not empty")
        << deploy << true << 1 << u"err"_s
        << QStringList{u"Zielordner ist nicht leer: @/Apps/My-Tool"_s,
                       u"Verwenden Sie --overwrite, um gleichnamige Dateien zu ersetzen."_s}
        << QStringList{u"Target directory is not empty: @/Apps/My-Tool"_s,
                       u"Use --overwrite to replace matching files."_s};
    QTest::newRow("mistyped option")
        << QStringList{u"deploy"_s, u"--nme"_s, u"x"_s} << false << 2 << u"err"_s
        << QStringList{u"Meinten Sie --name?"_s, u"Weitere Informationen erhalten Sie mit „launchwright-cli --help“."_s}
        << QStringList{u"Did you mean --name?"_s, u"Try 'launchwright-cli --help' for more information."_s};
}

} // namespace

class TestTranslations : public QObject {
    Q_OBJECT

  private slots:
    void init() { QVERIFY2(home_.start(), "temporary home"); }
    void cleanup() { home_.stop(); }

    void help_in_english_data()
    {
        QTest::addColumn<QStringList>("locale");
        QTest::newRow("LANG=C") << QStringList{u"LANG=C"_s};
        QTest::newRow("LC_ALL=C.UTF-8 overrides LANGUAGE=de") << QStringList{u"LC_ALL=C.UTF-8"_s, u"LANGUAGE=de"_s};
        QTest::newRow("LANG=C leaves LANGUAGE=de unused") << QStringList{u"LANG=C"_s, u"LANGUAGE=de"_s};
        QTest::newRow("LC_MESSAGES=C over a German LANG") << QStringList{u"LANG=de_DE.UTF-8"_s, u"LC_MESSAGES=C"_s};
        QTest::newRow("English session") << QStringList{u"LANG=en_US.UTF-8"_s};
        QTest::newRow("English ranked before German") << QStringList{u"LANG=de_DE.UTF-8"_s, u"LANGUAGE=en_GB:de"_s};
        // French has no catalogue of Launchwright's: Qt's French texts would
        // make a run of two languages, so Qt stays English too.
        QTest::newRow("a language without a catalogue") << QStringList{u"LANG=fr_FR.UTF-8"_s};
    }

    // Byte for byte what the program prints in an English session of the
    // same character set.
    void help_in_english()
    {
        QFETCH(QStringList, locale);
        const LocaleRun plain = run_in_locale(cli_program, {u"--help"_s}, english_reference(locale), home_.path());
        QCOMPARE(plain.exit_code, 0);
        QVERIFY2(plain.out.contains(english_description.toUtf8()), plain.out.constData());
        QVERIFY2(plain.out.contains(qt_help_heading), plain.out.constData());

        const LocaleRun run = run_in_locale(cli_program, {u"--help"_s}, locale, home_.path());
        QCOMPARE(run.exit_status, QProcess::NormalExit);
        QCOMPARE(run.exit_code, 0);
        QCOMPARE(run.out, plain.out);
        QCOMPARE(run.err, plain.err);
    }

    void help_in_german_data()
    {
        QTest::addColumn<QStringList>("locale");
        QTest::newRow("LANG=de_DE.UTF-8") << QStringList{u"LANG=de_DE.UTF-8"_s};
        QTest::newRow("LANGUAGE=de in an English session") << QStringList{u"LANG=en_US.UTF-8"_s, u"LANGUAGE=de"_s};
        QTest::newRow("LC_ALL=de_DE.UTF-8 over LANG=C") << QStringList{u"LANG=C"_s, u"LC_ALL=de_DE.UTF-8"_s};
        QTest::newRow("LC_MESSAGES=de_DE.UTF-8") << QStringList{u"LANG=C"_s, u"LC_MESSAGES=de_DE.UTF-8"_s};
        QTest::newRow("Austrian German finds German") << QStringList{u"LANG=de_AT.UTF-8"_s};
        QTest::newRow("French first, German next")
            << QStringList{u"LANG=fr_FR.UTF-8"_s, u"LANGUAGE=fr_FR:fr:de_DE:de"_s};
    }

    // The program's own text and Qt's heading both turn German: the
    // catalogue is built into the program and Qt's is found on the system.
    void help_in_german()
    {
        QFETCH(QStringList, locale);
        QTranslator qt_german;
        QVERIFY2(qt_german.load(u"qtbase_de"_s, QLibraryInfo::path(QLibraryInfo::TranslationsPath)),
                 "Qt's German catalogue (qt6-translations-l10n) is not installed");
        const QString german_heading = qt_german.translate("QCommandLineParser", qt_help_heading);
        QVERIFY(!german_heading.isEmpty());

        const LocaleRun run = run_in_locale(cli_program, {u"--help"_s}, locale, home_.path());
        QCOMPARE(run.exit_status, QProcess::NormalExit);
        QCOMPARE(run.exit_code, 0);
        const QString out = QString::fromUtf8(run.out);
        QVERIFY2(out.contains(german_description), qPrintable(out));
        QVERIFY2(out.contains(german_heading), qPrintable(out));
        QVERIFY2(!out.contains(english_description), qPrintable(out));
        QVERIFY2(!out.contains(QLatin1StringView(qt_help_heading)), qPrintable(out));
        // The options' own help and the closing text are German as well.
        for (const QString &line : {u"Das Programm in einem Terminal starten."_s, u"Exit-Status:"_s,
                                    u"Siehe man launchwright-cli."_s, u"Beispiel:"_s}) {
            QVERIFY2(out.contains(line), qPrintable(line + u"\nnot in:\n"_s + out));
        }
        for (const QString &line : {u"Run the program in a terminal."_s, u"Exit status:"_s}) {
            QVERIFY2(!out.contains(line), qPrintable(line + u"\nstill in:\n"_s + out));
        }
        // Option names and placeholders are what the user types: never
        // translated.
        QVERIFY2(out.contains(u"--name <NAME>"_s), qPrintable(out));
    }

    // The one launcher text the user did not type, the description made
    // from the name, follows the session's language; the rest stays as typed.
    void default_description_follows_the_language_data()
    {
        QTest::addColumn<QStringList>("locale");
        QTest::addColumn<QString>("comment");
        QTest::newRow("German session") << german_session << u"Comment=Größe starten."_s;
        QTest::newRow("C session") << QStringList{u"LC_ALL=C.UTF-8"_s} << u"Comment=Launch Größe."_s;
    }
    void default_description_follows_the_language()
    {
        QFETCH(QStringList, locale);
        QFETCH(QString, comment);
        const QString home = home_.path();
        QVERIFY(prepare_home(home, false));
        const LocaleRun run =
            run_in_locale(cli_program,
                          with_home({u"deploy"_s, u"--name"_s, u"Größe"_s, u"--binary"_s, u"@/src/mytool"_s,
                                     u"--icon"_s, u"@/src/mytool.svg"_s, u"--parent"_s, u"@/Apps"_s},
                                    home),
                          locale, home);
        QVERIFY2(run.exit_code == 0, run.err.constData());
        const QStringList lines =
            QString::fromUtf8(read_file(home + u"/.local/share/applications/Größe.desktop"_s)).split(u'\n');
        QVERIFY2(lines.contains(comment), qPrintable(lines.join(u'\n')));
        QVERIFY(lines.contains(u"Name=Größe"_s));
        QVERIFY(lines.contains(u"GenericName=Größe"_s));
    }

    void run_in_german_data() { add_runs(); }

    // The engine's log lines and failure texts, made on its worker thread,
    // and the command line's own come out in German.
    void run_in_german()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, stale_target);
        QFETCH(int, exit_code);
        QFETCH(QString, stream);
        QFETCH(QStringList, german);
        QFETCH(QStringList, english);
        const QString home = home_.path();

        QVERIFY(prepare_home(home, stale_target));
        const LocaleRun plain = run_in_locale(cli_program, with_home(arguments, home), {}, home);
        QVERIFY(prepare_home(home, stale_target));
        const LocaleRun run = run_in_locale(cli_program, with_home(arguments, home), german_session, home);
        QCOMPARE(plain.exit_code, exit_code);
        QCOMPARE(run.exit_status, QProcess::NormalExit);
        QCOMPARE(run.exit_code, exit_code);
        const QString plain_text = QString::fromUtf8(stream == u"out" ? plain.out : plain.err);
        const QString text = QString::fromUtf8(stream == u"out" ? run.out : run.err);
        for (const QString &line : with_home(english, home))
            QVERIFY2(plain_text.contains(line), qPrintable(line + u"\nnot in:\n"_s + plain_text));
        for (const QString &line : with_home(german, home))
            QVERIFY2(text.contains(line), qPrintable(line + u"\nnot in:\n"_s + text));
        for (const QString &line : with_home(english, home))
            QVERIFY2(!text.contains(line), qPrintable(line + u"\nstill in:\n"_s + text));
    }

    void run_in_english_data() { add_runs(); }

    // Under the C locale, LANGUAGE=de or not, every byte of both streams is
    // what the program prints in an English session of the same character
    // set.
    void run_in_english()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, stale_target);
        QFETCH(int, exit_code);
        const QString home = home_.path();
        const QStringList given = with_home(arguments, home);

        for (const QStringList &locale :
             {QStringList{u"LANG=C"_s}, QStringList{u"LC_ALL=C.UTF-8"_s, u"LANGUAGE=de"_s}}) {
            QVERIFY(prepare_home(home, stale_target));
            const LocaleRun plain = run_in_locale(cli_program, given, english_reference(locale), home);
            QCOMPARE(plain.exit_code, exit_code);
            QVERIFY(prepare_home(home, stale_target));
            const LocaleRun run = run_in_locale(cli_program, given, locale, home);
            QCOMPARE(run.exit_status, QProcess::NormalExit);
            QCOMPARE(run.exit_code, exit_code);
            QCOMPARE(run.out, plain.out);
            QCOMPARE(run.err, plain.err);
        }
    }

  private:
    HomeFixture home_;
};

QTEST_GUILESS_MAIN(TestTranslations)
#include "test_translations.moc"
