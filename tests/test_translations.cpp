// The translations as a user meets them: launchwright-cli started in a
// German, an English and a C session. English and C sessions get exactly
// the untranslated output; German ones get the program's own catalogue and
// Qt's, together.

#include "locale_run.h"
#include "test_support.h"

#include <QLibraryInfo>
#include <QTest>
#include <QTranslator>

#include <memory>

using namespace Qt::StringLiterals;
using launchwright::testing::LocaleRun;
using launchwright::testing::run_in_locale;
using launchwright::testing::TempHome;

namespace {

const QString cli_program = QStringLiteral(LAUNCHWRIGHT_CLI);

const QString english_description =
    u"Deploys a program into a folder named after it and adds it to the application menu."_s;
const QString german_description =
    u"Stellt ein Programm in einem nach ihm benannten Ordner bereit und fügt es dem Anwendungsmenü hinzu."_s;
const char *const qt_help_heading = "Displays help on commandline options.";

} // namespace

class TestTranslations : public QObject {
    Q_OBJECT

  private slots:
    void init()
    {
        home_ = std::make_unique<TempHome>();
        QVERIFY2(home_->isValid(), "no temporary home");
    }
    void cleanup() { home_.reset(); }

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

    // Byte for byte what the program prints with no locale set at all.
    void help_in_english()
    {
        QFETCH(QStringList, locale);
        const LocaleRun plain = run_in_locale(cli_program, {u"--help"_s}, {}, home_->path());
        QCOMPARE(plain.exit_code, 0);
        QVERIFY2(plain.out.contains(english_description.toUtf8()), plain.out.constData());
        QVERIFY2(plain.out.contains(qt_help_heading), plain.out.constData());

        const LocaleRun run = run_in_locale(cli_program, {u"--help"_s}, locale, home_->path());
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

        const LocaleRun run = run_in_locale(cli_program, {u"--help"_s}, locale, home_->path());
        QCOMPARE(run.exit_status, QProcess::NormalExit);
        QCOMPARE(run.exit_code, 0);
        const QString out = QString::fromUtf8(run.out);
        QVERIFY2(out.contains(german_description), qPrintable(out));
        QVERIFY2(out.contains(german_heading), qPrintable(out));
        QVERIFY2(!out.contains(english_description), qPrintable(out));
        QVERIFY2(!out.contains(QLatin1StringView(qt_help_heading)), qPrintable(out));
        // Option names and placeholders are what the user types: never
        // translated.
        QVERIFY2(out.contains(u"--name <NAME>"_s), qPrintable(out));
    }

  private:
    std::unique_ptr<TempHome> home_;
};

QTEST_GUILESS_MAIN(TestTranslations)
#include "test_translations.moc"
