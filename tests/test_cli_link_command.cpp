// deploy --link-command as a real process on a temporary home, with a PATH
// the test sets: the link it makes in ~/.local/bin runs the program, every
// command of the same name (on PATH or at the link's place) refuses the run
// and its dry run before anything is made, and list and remove find the
// link from the launcher, leaving alone whatever is not that deployment's.

#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;
using namespace launchwright;

class TestCliLinkCommand : public QObject {
    Q_OBJECT

  private:
    testing::HomeFixture home_;
    QString base_;

    QString at(QString text) const { return text.replace(u'@', base_); }

    // PATH for the runs: the home's own commands first (unless left out),
    // then a folder "elsewhere" for other commands, then the system's.
    QString search_path(bool with_own) const
    {
        return (with_own ? at(u"@/.local/bin:"_s) : QString()) + at(u"@/elsewhere:/usr/bin:/bin"_s);
    }

    testing::ProgramRun run(const QString &program, const QStringList &args, bool own_on_path = true) const
    {
        QProcessEnvironment env;
        env.insert(u"HOME"_s, base_);
        env.insert(u"PATH"_s, search_path(own_on_path));
        env.insert(u"LC_ALL"_s, u"C.UTF-8"_s);
        env.insert(u"XDG_RUNTIME_DIR"_s, static_cast<const testing::TempHome &>(home_).runtime_path());
        testing::pass_sanitizer_options(env);
        QProcess process;
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(base_);
        process.start(program, args);
        return testing::finish_program(process);
    }

    // Deploys "esbuild" from the program and icon of init(), then `args`.
    testing::ProgramRun deploy(const QStringList &args, bool own_on_path = true) const
    {
        const QStringList request = {u"deploy"_s,
                                     u"--name"_s,
                                     u"esbuild"_s,
                                     u"--binary"_s,
                                     at(u"@/src/esbuild"_s),
                                     u"--icon"_s,
                                     at(u"@/src/esbuild.png"_s),
                                     u"--parent"_s,
                                     at(u"@/Apps"_s)};
        return run(QStringLiteral(LAUNCHWRIGHT_CLI), request + args, own_on_path);
    }

    QString link_target(const QString &link) const { return QFile::symLinkTarget(at(link)); }

  private slots:
    void init()
    {
        QVERIFY2(home_.start(), "temporary home");
        base_ = QDir(home_.path()).canonicalPath();
        QVERIFY(testing::write_file(at(u"@/src/esbuild"_s), "#!/bin/sh\necho \"esbuild ran $*\"\n", 0755));
        QVERIFY(testing::write_file(at(u"@/src/esbuild.png"_s), "\x89PNG fake"));
        QVERIFY(QDir().mkpath(at(u"@/elsewhere"_s)));
    }
    void cleanup() { home_.stop(); }

    void link_command_data()
    {
        // "earlier": the same request ran once before; "entries" are then
        // made under the home (testing::make_entries, "@" for the home);
        // "refusal" is the message of a refused run ("@" for the home), or
        // empty when the link is made. A refused row runs the dry run too,
        // which must refuse alike.
        QTest::addColumn<bool>("earlier");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("own_on_path");
        QTest::addColumn<QString>("refusal");

        const QStringList link = {u"--link-command"_s};
        const QStringList overwrite = {u"--link-command"_s, u"--overwrite"_s};
        const QString on_path = u"A command named esbuild is already on PATH: %1; no link was made."_s;
        QTest::newRow("a fresh link") << false << QStringList() << link << true << QString();
        QTest::newRow("a fresh link, the folder not on PATH") << false << QStringList() << link << false << QString();
        QTest::newRow("a redeploy keeps its own link") << true << QStringList() << overwrite << true << QString();
        QTest::newRow("an own link left dangling is made again")
            << false << QStringList{u"l:@/Apps/esbuild/esbuild>.local/bin/esbuild"_s} << link << true << QString();
        QTest::newRow("a command of that name elsewhere on PATH")
            << false << QStringList{u"x:elsewhere/esbuild"_s} << link << true << on_path.arg(u"@/elsewhere/esbuild"_s);
        QTest::newRow("one that appeared on PATH since the first deploy")
            << true << QStringList{u"x:elsewhere/esbuild"_s} << overwrite << true
            << on_path.arg(u"@/elsewhere/esbuild"_s);
        QTest::newRow("a command of that name in ~/.local/bin")
            << false << QStringList{u"x:.local/bin/esbuild"_s} << link << true
            << on_path.arg(u"@/.local/bin/esbuild"_s);
        QTest::newRow("a plain file of that name in ~/.local/bin")
            << false << QStringList{u"f:.local/bin/esbuild"_s} << link << true
            << u"@/.local/bin/esbuild is already there and is not a link of this deployment; no link was made."_s;
        QTest::newRow("a command there, with ~/.local/bin not on PATH")
            << false << QStringList{u"x:.local/bin/esbuild"_s} << link << false
            << u"@/.local/bin/esbuild is already there and is not a link of this deployment; no link was made."_s;
        QTest::newRow("someone's link there that leads elsewhere")
            << false << QStringList{u"l:@/elsewhere/nothing>.local/bin/esbuild"_s} << link << true
            << u"@/.local/bin/esbuild is already there and is not a link of this deployment; no link was made."_s;
        QTest::newRow("a file in the place of ~/.local/bin")
            << false << QStringList{u"f:.local/bin"_s} << link << true
            << u"Cannot make the folder of the command: @/.local/bin is in the way and is not a folder."_s;
    }

    void link_command()
    {
        QFETCH(bool, earlier);
        QFETCH(QStringList, entries);
        QFETCH(QStringList, args);
        QFETCH(bool, own_on_path);
        QFETCH(QString, refusal);

        if (earlier) {
            const testing::ProgramRun first = deploy(args);
            QVERIFY2(first.exit_code == 0, qPrintable(first.err));
        }
        for (QString &entry : entries)
            entry = at(entry);
        QVERIFY(testing::make_entries(base_, entries));
        const QString link = at(u"@/.local/bin/esbuild"_s);
        const QString program = at(u"@/Apps/esbuild/esbuild"_s);

        if (!refusal.isEmpty()) {
            const auto before = testing::snapshot(base_, {}, testing::Look::Identity);
            for (const QStringList &tried : {args + QStringList{u"--dry-run"_s}, args}) {
                const testing::ProgramRun refused = deploy(tried, own_on_path);
                QCOMPARE(refused.exit_code, 1);
                QCOMPARE(refused.err.trimmed(), at(refusal));
                // Refused before anything was made: no deployment folder,
                // no launcher, no link, not even ~/.local/bin.
                QCOMPARE(testing::snapshot(base_, {}, testing::Look::Identity), before);
            }
            return;
        }

        const testing::ProgramRun dry = deploy(args + QStringList{u"--dry-run"_s}, own_on_path);
        QCOMPARE(dry.exit_code, 0);
        QVERIFY2(dry.out.contains(u"Would link: %1 -> %2\n"_s.arg(link, program)), qPrintable(dry.out));

        const testing::ProgramRun done = deploy(args + QStringList{u"--json"_s}, own_on_path);
        QVERIFY2(done.exit_code == 0, qPrintable(done.err + done.out));
        const QJsonObject result = QJsonDocument::fromJson(done.out.toUtf8()).object();
        QCOMPARE(result.value(u"command"_s).toString(), link);
        const QStringList log = result.value(u"log"_s).toVariant().toStringList();
        QVERIFY(log.contains(u"Command linked: %1 -> %2"_s.arg(link, program)));
        const QString warning = at(u"@/.local/bin is not on PATH: add it to PATH to run esbuild by its name."_s);
        QCOMPARE(log.contains(warning), !own_on_path);

        // A link, never a copy, and one that starts the deployed program.
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(link_target(u"@/.local/bin/esbuild"_s), program);
        const mode_t mask = ::umask(0);
        ::umask(mask);
        QCOMPARE(testing::mode_of(at(u"@/.local/bin"_s)), int(0755 & ~mask));
        const testing::ProgramRun ran = run(link, {u"--version"_s});
        QCOMPARE(ran.exit_code, 0);
        QCOMPARE(ran.out, u"esbuild ran --version\n"_s);
        // No hidden new link is left beside it.
        QCOMPARE(QDir(at(u"@/.local/bin"_s))
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList{u"esbuild"_s});
    }

    // Something that takes the link's place after the checks, while the
    // launcher is validated, is never replaced: the run fails, saying that
    // the application was deployed but the command not linked.
    void a_file_that_appears_meanwhile_is_kept()
    {
        const QString tools = at(u"@/elsewhere"_s);
        QVERIFY(testing::write_file(tools + u"/desktop-file-validate"_s,
                                    QByteArray("#!/bin/sh\n") + testing::written_launcher_only +
                                        "mkdir -p \"$HOME/.local/bin\" && printf mine >\"$HOME/.local/bin/esbuild\"\n",
                                    0755));
        const testing::ProgramRun failed = deploy({u"--link-command"_s});
        QCOMPARE(failed.exit_code, 1);
        QCOMPARE(failed.err.trimmed(),
                 at(u"The command was not linked: @/.local/bin/esbuild appeared while the command was linked; it was "
                    "left as it is and no link was made.\nThe application was deployed in @/Apps/esbuild, with its "
                    "launcher @/.local/share/applications/esbuild.desktop."_s));
        QCOMPARE(testing::read_file(at(u"@/.local/bin/esbuild"_s)), QByteArray("mine"));
        QCOMPARE(QDir(at(u"@/.local/bin"_s))
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList{u"esbuild"_s});
        QVERIFY(QFileInfo::exists(at(u"@/.local/share/applications/esbuild.desktop"_s)));
    }

    // A killed run's hidden new link into this deployment goes with the next
    // run; one into another folder is someone else's and stays.
    void a_killed_runs_hidden_link_is_removed()
    {
        QVERIFY(testing::make_entries(base_, {at(u"l:@/Apps/esbuild/esbuild>.local/bin/.launchwright-link-1x"_s),
                                              at(u"l:@/elsewhere/esbuild>.local/bin/.launchwright-link-2y"_s)}));
        const testing::ProgramRun done = deploy({u"--link-command"_s});
        QVERIFY2(done.exit_code == 0, qPrintable(done.err));
        QVERIFY(done.out.contains(
            at(u"Removed a file left by an interrupted run: @/.local/bin/.launchwright-link-1x\n"_s)));
        QCOMPARE(QDir(at(u"@/.local/bin"_s))
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name),
                 QStringList({u".launchwright-link-2y"_s, u"esbuild"_s}));
    }

    // A download's program lies deeper, in its folder's copy (the folder
    // named after the download, capitalised as a name is): the link
    // leads there, and remove still finds it from the launcher.
    void link_to_a_program_inside_its_download()
    {
        QVERIFY(
            testing::write_file(at(u"@/Downloads/esbuild/bin/esbuild"_s), "#!/bin/sh\necho \"bundled $*\"\n", 0755));
        const QString cli = QStringLiteral(LAUNCHWRIGHT_CLI);
        const testing::ProgramRun done =
            run(cli, {u"deploy"_s, u"--from"_s, at(u"@/Downloads/esbuild"_s), u"--icon"_s, at(u"@/src/esbuild.png"_s),
                      u"--parent"_s, at(u"@/Apps"_s), u"--link-command"_s});
        QVERIFY2(done.exit_code == 0, qPrintable(done.err));
        QCOMPARE(link_target(u"@/.local/bin/esbuild"_s), at(u"@/Apps/Esbuild/esbuild/bin/esbuild"_s));
        // By its name, as a shell with the test's PATH finds it.
        const testing::ProgramRun ran = run(u"/bin/sh"_s, {u"-c"_s, u"esbuild x"_s});
        QCOMPARE(ran.out, u"bundled x\n"_s);

        const testing::ProgramRun removed = run(cli, {u"remove"_s, u"Esbuild"_s});
        QVERIFY2(removed.exit_code == 0, qPrintable(removed.err));
        QVERIFY(!QFileInfo(at(u"@/.local/bin/esbuild"_s)).isSymLink());
    }

    void list_and_remove_find_only_their_own_link_data()
    {
        // What stands at ~/.local/bin/esbuild after the deployment made its
        // link: the link itself, or something put in its place.
        QTest::addColumn<QStringList>("replacement");
        QTest::addColumn<bool>("own");

        QTest::newRow("its own link") << QStringList() << true;
        QTest::newRow("a foreign link of the same name")
            << QStringList{u"l:@/elsewhere/esbuild>.local/bin/esbuild"_s} << false;
        QTest::newRow("a link that only looks as if it led into the folder")
            << QStringList{u"l:@/Apps/esbuild/../../elsewhere/esbuild>.local/bin/esbuild"_s} << false;
        QTest::newRow("a file of the same name") << QStringList{u"x:.local/bin/esbuild"_s} << false;
    }

    void list_and_remove_find_only_their_own_link()
    {
        QFETCH(QStringList, replacement);
        QFETCH(bool, own);

        const testing::ProgramRun first = deploy({u"--link-command"_s});
        QVERIFY2(first.exit_code == 0, qPrintable(first.err));
        const QString link = at(u"@/.local/bin/esbuild"_s);
        if (!replacement.isEmpty()) {
            QVERIFY(QFile::remove(link));
            for (QString &entry : replacement)
                entry = at(entry);
            QVERIFY(testing::make_entries(base_, replacement));
        }
        const QByteArray left = testing::snapshot(at(u"@/.local/bin"_s)).value("esbuild");

        const QString cli = QStringLiteral(LAUNCHWRIGHT_CLI);
        const testing::ProgramRun listed = run(cli, {u"list"_s});
        QCOMPARE(listed.exit_code, 0);
        const QString line = at(u"esbuild\t@/Apps/esbuild\t@/.local/share/applications/esbuild.desktop"_s);
        QCOMPARE(listed.out, (own ? line + u"\tcommand: "_s + link : line) + u'\n');
        const testing::ProgramRun json = run(cli, {u"list"_s, u"--json"_s});
        const QJsonObject application = QJsonDocument::fromJson(json.out.toUtf8()).array().at(0).toObject();
        QCOMPARE(application.value(u"command"_s), own ? QJsonValue(link) : QJsonValue());

        const testing::ProgramRun dry = run(cli, {u"remove"_s, u"--dry-run"_s, u"esbuild"_s});
        QCOMPARE(dry.exit_code, 0);
        QCOMPARE(dry.out.contains(u"Would move to the Trash: %1\n"_s.arg(link)), own);

        const testing::ProgramRun removed = run(cli, {u"remove"_s, u"esbuild"_s});
        QVERIFY2(removed.exit_code == 0, qPrintable(removed.err));
        QVERIFY(!QFileInfo::exists(at(u"@/Apps/esbuild"_s)));
        QVERIFY(!QFileInfo::exists(at(u"@/.local/share/applications/esbuild.desktop"_s)));
        if (own) {
            // In the Trash, as a link, with the folder it leads into.
            QVERIFY(!QFileInfo(link).isSymLink());
            const QDir trash(at(u"@/.local/share/Trash/files"_s));
            QStringList links;
            for (const QFileInfo &entry : trash.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
                if (entry.isSymLink())
                    links << entry.symLinkTarget();
            }
            QCOMPARE(links, QStringList{at(u"@/Apps/esbuild/esbuild"_s)});
            QVERIFY(removed.out.contains(u"Moved command link to the Trash: %1\n"_s.arg(link)));
        } else {
            // Someone else's stays as it was.
            QCOMPARE(testing::snapshot(at(u"@/.local/bin"_s)).value("esbuild"), left);
            QVERIFY(!removed.out.contains(u"command link"_s));
        }
    }
};

QTEST_GUILESS_MAIN(TestCliLinkCommand)
#include "test_cli_link_command.moc"
