// The command line's dry run held to its word: on the same tree, the dry
// run and then the real run of one request, each a real process with a
// temporary HOME, and every "Would ..." line checked against what the run
// then did on disk and in the Trash. A dry run that refuses must refuse the
// run with the same message, and the run must then change nothing either.

#include "test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QTest>
#include <QUrl>

using namespace Qt::StringLiterals;
using namespace launchwright;
using launchwright::testing::snapshot;

namespace {

const QString cli_program = QStringLiteral(LAUNCHWRIGHT_CLI);

// The entries of `tree` (a snapshot) at `path` and below, as a snapshot of
// `path` itself would name them.
QMap<QByteArray, QByteArray> subtree(const QMap<QByteArray, QByteArray> &tree, const QByteArray &path)
{
    QMap<QByteArray, QByteArray> entries;
    for (auto entry = tree.cbegin(); entry != tree.cend(); ++entry) {
        if (entry.key() == path)
            entries.insert(".", entry.value());
        else if (entry.key().startsWith(path + '/'))
            entries.insert(entry.key().mid(path.size() + 1), entry.value());
    }
    return entries;
}

} // namespace

class TestCliDryRun : public QObject {
    Q_OBJECT

  private:
    testing::HomeFixture home_;
    QString base_;

    QString at(QString text) const { return text.replace(u'@', base_); }

    // "deploy" of `name` into `parent` with the program, icon and support
    // folder of init(), then `args`.
    testing::ProgramRun run(const QStringList &args, const QString &name = u"My Tool"_s,
                            const QString &parent = u"@/Apps"_s) const
    {
        QProcessEnvironment env;
        env.insert(u"HOME"_s, base_);
        env.insert(u"PATH"_s, u"/usr/local/bin:/usr/bin:/bin"_s);
        env.insert(u"LC_ALL"_s, u"C.UTF-8"_s);
        env.insert(u"XDG_RUNTIME_DIR"_s, static_cast<const testing::TempHome &>(home_).runtime_path());
        testing::pass_sanitizer_options(env);
        QProcess process;
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(base_);
        QStringList request = {u"deploy"_s, u"--name"_s, name};
        request << u"--binary"_s << at(u"@/build/mytool"_s) << u"--icon"_s << at(u"@/art/mytool.png"_s);
        request << u"--parent"_s << at(parent) << u"--support"_s << at(u"@/build/assets"_s);
        process.start(cli_program, request + args);
        return testing::finish_program(process);
    }

    // The original path of each entry in the home's Trash, by its name
    // under files/.
    QMap<QString, QString> trashed() const
    {
        QMap<QString, QString> entries;
        const QDir info(at(u"@/.local/share/Trash/info"_s));
        for (const QString &name : info.entryList({u"*.trashinfo"_s}, QDir::Files)) {
            const QByteArray text = testing::read_file(info.filePath(name));
            const qsizetype start = text.indexOf("\nPath=") + 6;
            const QByteArray path = text.mid(start, text.indexOf('\n', start) - start);
            entries.insert(name.chopped(10), QUrl::fromPercentEncoding(path));
        }
        return entries;
    }

  private slots:
    void init()
    {
        QVERIFY2(home_.start(), "temporary home");
        base_ = QDir(home_.path()).canonicalPath();
        QVERIFY(testing::write_file(at(u"@/build/mytool"_s), "#!/bin/sh\nexit 0\n", 0755));
        QVERIFY(testing::write_file(at(u"@/art/mytool.png"_s), "\x89PNG fake"));
        QVERIFY(testing::write_file(at(u"@/build/assets/sprites/a.png"_s), "sprite"));
        QVERIFY(QDir().mkpath(at(u"@/Apps"_s)));
    }
    void cleanup() { home_.stop(); }

    void dry_run_says_what_the_run_does_data()
    {
        // "earlier": a deployment made before, "name>parent" ("My Tool" into
        // "@/Apps" is the one the row then asks for again); "entries" are
        // made under the home as testing::make_entries() makes them;
        // "launcher" is written where the launcher goes.
        QTest::addColumn<QString>("earlier");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QByteArray>("launcher");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("refused");

        const QString same = u"My Tool>@/Apps"_s;
        const QStringList overwrite = {u"--overwrite"_s};
        QTest::newRow("fresh deploy") << QString() << QStringList() << QByteArray() << QStringList() << false;
        QTest::newRow("redeploy with overwrite") << same << QStringList() << QByteArray() << overwrite << false;
        QTest::newRow("redeploy without overwrite") << same << QStringList() << QByteArray() << QStringList() << true;
        QTest::newRow("a folder with something else in it")
            << QString() << QStringList{u"f:Apps/My-Tool/notes.txt"_s} << QByteArray() << QStringList() << true;
        QTest::newRow("a dangling link where the support folder goes, with overwrite")
            << QString() << QStringList{u"l:nowhere>Apps/My-Tool/assets"_s} << QByteArray() << overwrite << false;
        QTest::newRow("another application's launcher by the same name")
            << u"My-Tool>@/Other"_s << QStringList() << QByteArray() << overwrite << true;
        QTest::newRow("this application's launcher from another folder")
            << u"My Tool>@/Other"_s << QStringList() << QByteArray() << QStringList() << true;
        QTest::newRow("this application's launcher from another folder, with overwrite")
            << u"My Tool>@/Other"_s << QStringList() << QByteArray() << overwrite << false;
        QTest::newRow("a launcher made by hand")
            << QString() << QStringList()
            << QByteArray("[Desktop Entry]\nType=Application\nName=My Tool\nExec=/usr/bin/true\n") << QStringList()
            << false;
    }

    // Every copy the dry run announces is made, every replacement it
    // announces finds something to replace, what it says goes to the Trash
    // is found there as it was, and nothing else goes there or into the
    // deployment folder.
    void dry_run_says_what_the_run_does()
    {
        QFETCH(QString, earlier);
        QFETCH(QStringList, entries);
        QFETCH(QByteArray, launcher);
        QFETCH(QStringList, args);
        QFETCH(bool, refused);

        if (!earlier.isEmpty()) {
            QVERIFY(QDir().mkpath(at(u"@/Other"_s)));
            const testing::ProgramRun first = run({}, earlier.section(u'>', 0, 0), earlier.section(u'>', 1));
            QCOMPARE(first.err, QString());
            QCOMPARE(first.exit_code, 0);
            // The deployed sources change, so that a copy shows its source.
            QVERIFY(testing::write_file(at(u"@/build/assets/sprites/a.png"_s), "sprite, newer"));
            QVERIFY(testing::write_file(at(u"@/art/mytool.png"_s), "\x89PNG newer"));
        }
        QVERIFY(testing::make_entries(base_, entries));
        const QString launcher_path = at(u"@/.local/share/applications/My-Tool.desktop"_s);
        if (!launcher.isEmpty())
            QVERIFY(testing::write_file(launcher_path, launcher));

        const auto before = snapshot(base_);
        const testing::ProgramRun dry = run(args + QStringList{u"--dry-run"_s});
        QCOMPARE(snapshot(base_), before);
        const testing::ProgramRun real = run(args);

        if (refused) {
            QVERIFY2(!dry.err.isEmpty(), qPrintable(dry.out));
            QCOMPARE(dry.exit_code, 1);
            QVERIFY(!dry.out.contains(u"Would "_s));
            QCOMPARE(real.err, dry.err);
            QCOMPARE(real.exit_code, dry.exit_code);
            QCOMPARE(snapshot(base_), before);
            return;
        }
        QCOMPARE(dry.err, QString());
        QCOMPARE(dry.exit_code, 0);
        QCOMPARE(real.err, QString());
        QCOMPARE(real.exit_code, 0);
        const QStringList said = dry.out.split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(said.value(said.size() - 1), u"Dry run: nothing was changed."_s);

        const QString copy = u"Would copy: "_s;
        const QString replace = u"Would replace: "_s;
        const QString to_trash = u" (the one there goes to the Trash)"_s;
        const QMap<QString, QString> in_trash = trashed();
        QSet<QString> copied;
        QSet<QString> announced_trash;
        for (const QString &line : said) {
            if (line.startsWith(copy)) {
                const QStringList paths = line.mid(copy.size()).split(u" -> "_s);
                QCOMPARE(paths.size(), 2);
                const QString &destination = paths.at(1);
                copied.insert(destination);
                // The copy holds what its source holds, down to each file.
                QCOMPARE(snapshot(destination).keys(), snapshot(paths.at(0)).keys());
                if (QFileInfo(paths.at(0)).isFile())
                    QCOMPARE(testing::read_file(destination), testing::read_file(paths.at(0)));
            } else if (line.startsWith(replace)) {
                QString destination = line.mid(replace.size());
                const bool trash = destination.endsWith(to_trash);
                if (trash)
                    destination.chop(to_trash.size());
                const QByteArray relative = QFile::encodeName(QDir(base_).relativeFilePath(destination));
                QVERIFY2(before.contains(relative), qPrintable(line));
                QVERIFY2(QFileInfo::exists(destination), qPrintable(line));
                if (!trash) {
                    QVERIFY2(!in_trash.values().contains(destination), qPrintable(line));
                    continue;
                }
                announced_trash.insert(destination);
                // What stood there lies in the Trash as it was.
                const QString name = in_trash.key(destination);
                QVERIFY2(!name.isEmpty(), qPrintable(line));
                QCOMPARE(snapshot(at(u"@/.local/share/Trash/files/"_s) + name), subtree(before, relative));
            } else {
                QVERIFY2(!line.startsWith(u"Would"_s), qPrintable(line));
            }
        }
        const QStringList trash_paths = in_trash.values();
        QCOMPARE(QSet<QString>(trash_paths.cbegin(), trash_paths.cend()), announced_trash);
        const QString target = at(u"@/Apps/My-Tool"_s);
        QSet<QString> made;
        for (const QString &name : QDir(target).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
            made.insert(target + u'/' + name);
        QCOMPARE(made, copied);
        QVERIFY(testing::read_file(launcher_path).startsWith("[Desktop Entry]\n"));
    }
};

QTEST_GUILESS_MAIN(TestCliDryRun)

#include "test_cli_dry_run.moc"
