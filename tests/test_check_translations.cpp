// scripts/check-translations run on a scratch copy of the sources and the
// catalogues, each row making the one change a developer might forget to
// follow up: the check must pass the tree as it is and fail on each fault
// with a message that names it, and leave nothing behind.

#include "test_support.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTest>

using namespace Qt::StringLiterals;
using launchwright::testing::HomeFixture;

namespace {

// Runs the translation check as a separate bash process and judges it by exit code, output and
// what it leaves on disk. For each row, check() copies src and translations into a new temporary
// home, makes at most one edit there and passes the copy to the script from the real source tree.
// The order matters: the edit comes before the catalogue is read for the later comparison, because
// some rows change the catalogue itself.
const QString source_dir = QStringLiteral(LAUNCHWRIGHT_SOURCE_DIR);

// Copies files and creates their folders on the way, so empty folders are not carried over.
// QFile::copy never overwrites, so the target has to be new; the first failure returns false and
// leaves a partial copy.
bool copy_tree(const QString &from, const QString &to)
{
    QDirIterator it(from, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        // The path below from is kept: with from ending in src, the file src/ui/a.cpp becomes
        // to/ui/a.cpp.
        const QString target = to + QDir(from).relativeFilePath(file).prepend(u'/');
        if (!QDir().mkpath(QFileInfo(target).path()) || !QFile::copy(file, target))
            return false;
    }
    return true;
}

} // namespace

class TestCheckTranslations : public QObject {
    Q_OBJECT

  private slots:
    void init() { QVERIFY2(home_.start(), "temporary home"); }
    void cleanup() { home_.stop(); }

    void check_data()
    {
        // An empty file name means no edit. With a name but an empty find, replace is added at the
        // end, and the file is created if it doesn't exist.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("find");
        QTest::addColumn<QString>("replace");
        QTest::addColumn<int>("exit_code");
        QTest::addColumn<QString>("message");

        QTest::newRow("sources and catalogues agree")
            << QString() << QString() << QString() << 0 << u"Translations are complete"_s;
        QTest::newRow("a new text is marked")
            << u"src/deploy/naming.cpp"_s << QString()
            << u"\nconst char *const extra = QT_TRANSLATE_NOOP(\"launchwright::Naming\", \"Nobody translated this\");\n"_s
            << 1 << u"translations/launchwright_de.ts has 1 unfinished entries"_s;
        // The text to find has to match the source exactly. Rewording it in deploy_command.cpp
        // makes this row fail until it is changed here too.
        QTest::newRow("a marked text changes")
            << u"src/cli/deploy_command.cpp"_s << u"adds it to the application menu."_s << u"adds it to the menu."_s
            << 1 << u"entries whose text is no longer in the sources"_s;
        // The replacement applies to each message in the catalogue. No text changes, so just the
        // comparison with lupdate's own output can notice it.
        QTest::newRow("a catalogue with line numbers")
            << u"translations/launchwright_de.ts"_s << u"<message>\n"_s
            << u"<message>\n        <location filename=\"../src/cli/main.cpp\" line=\"52\"/>\n"_s << 1
            << u"is not what lupdate makes of the sources"_s;
        QTest::newRow("a window file holds a bare text")
            << u"src/ui/extra_panel.cpp"_s << QString() << u"const QString title = QStringLiteral(\"Extra Panel\");\n"_s
            << 1 << u"src/ui/extra_panel.cpp holds texts not marked for translation"_s;
        QTest::newRow("a window file holds names and a letterless format")
            << u"src/ui/extra_panel.cpp"_s << QString()
            << u"const QString name = u\"extra_panel\"_s;\nconst QString pair = QStringLiteral(\"%1: %2\");\n"_s << 0
            << u"Translations are complete"_s;
        // A literal with letters passes here, while one in src/ui fails in an earlier row: the
        // folder decides whether bare texts are allowed.
        QTest::newRow("the engine's literals are not the window's")
            << u"src/deploy/naming.cpp"_s << QString() << u"\nconst QString key = QStringLiteral(\"Exec\");\n"_s << 0
            << u"Translations are complete"_s;
    }

    void check()
    {
        QFETCH(QString, file);
        QFETCH(QString, find);
        QFETCH(QString, replace);
        QFETCH(int, exit_code);
        QFETCH(QString, message);

        const QString root = home_.filePath(u"tree"_s);
        QVERIFY(copy_tree(source_dir + u"/src"_s, root + u"/src"_s));
        QVERIFY(copy_tree(source_dir + u"/translations"_s, root + u"/translations"_s));
        if (!file.isEmpty()) {
            QFile edited(root + u'/' + file);
            QByteArray text;
            if (edited.exists()) {
                QVERIFY(edited.open(QIODevice::ReadOnly));
                text = edited.readAll();
                edited.close();
            }
            if (find.isEmpty()) {
                text += replace.toUtf8();
            } else {
                // Without this check, a text no longer present would leave the file unedited and
                // the row would test the wrong thing.
                QVERIFY2(text.contains(find.toUtf8()), qPrintable(file));
                text.replace(find.toUtf8(), replace.toUtf8());
            }
            QVERIFY(edited.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(edited.write(text), text.size());
            edited.close();
        }
        // TMPDIR points to a folder of its own, so anything found in it afterwards was left by the
        // script.
        const QString scratch = home_.filePath(u"tmp"_s);
        QVERIFY(QDir().mkpath(scratch));
        const QString catalogue = root + u"/translations/launchwright_de.ts"_s;
        const QByteArray catalogue_before = launchwright::testing::read_file(catalogue);

        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"TMPDIR"_s, scratch);
        process.setProcessEnvironment(env);
        process.start(u"bash"_s, {source_dir + u"/scripts/check-translations"_s, root});
        QVERIFY(process.waitForFinished(60000));
        // Both streams are joined, so a message is found on whichever one the script uses.
        const QString out = QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
        // Comes before the exit code, which means something only if the process ended normally.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        // QVERIFY2 instead of QCOMPARE, so that a failure prints what the script said and not just
        // two numbers.
        QVERIFY2(process.exitCode() == exit_code, qPrintable(out));
        QVERIFY2(out.contains(message), qPrintable(out));
        // The scratch copies of the catalogues go with the run, and the
        // checked catalogue is left as it was.
        QVERIFY2(QDir(scratch).isEmpty(), qPrintable(QDir(scratch).entryList().join(u' ')));
        QCOMPARE(launchwright::testing::read_file(catalogue), catalogue_before);
    }

  private:
    HomeFixture home_;
};

QTEST_GUILESS_MAIN(TestCheckTranslations)
#include "test_check_translations.moc"
