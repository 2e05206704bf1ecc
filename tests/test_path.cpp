/*
 * Exercises paths first as plain text and then against a real file system. The text checks feed
 * rows of input and expected output to Path, its name parts, is_same_or_inside and expand_home.
 * The link checks build folders and symbolic links in a temporary home, then compare what resolve
 * returns or catch the DeployError it throws. QtTest calls init before and cleanup after every
 * data row, so the shared home is started and stopped around each one.
 */
#include "deploy/system/deploy_error.h"
#include "deploy/system/path.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <pwd.h>
#include <unistd.h>

using namespace launchwright;
using namespace Qt::StringLiterals;
using launchwright::testing::ScopedEnv;

namespace {

// The target text is stored as given and need not exist, which lets the tests create dangling
// links, loops and chains in whatever order they like. A relative target counts from the folder
// holding the link, not from the working directory.
bool make_link(const QString &target, const QString &link)
{
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) == 0;
}

QString current_user_home()
{
    // Asks the user database and ignores HOME, so it gives an independent expected value when HOME
    // is unset. The entry lives in storage owned by the C library, so the folder is decoded into a
    // QString at once. A user without an entry yields an empty string.
    const passwd *entry = getpwuid(getuid());
    return entry ? QFile::decodeName(entry->pw_dir) : QString();
}

} // namespace

class TestPath : public QObject {
    Q_OBJECT

  private slots:
    void init() { QVERIFY2(home_.start(), "temporary home"); }
    void cleanup() { home_.stop(); }

    void normalises_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty is the working directory") << ""
                                                        << ".";
        QTest::newRow("dot") << "."
                             << ".";
        QTest::newRow("dot slash") << "./"
                                   << ".";
        QTest::newRow("root") << "/"
                              << "/";
        // POSIX lets exactly two leading slashes have a meaning of their own, so they must
        // survive, while three or more equal one, as the next row shows.
        QTest::newRow("two leading slashes kept") << "//srv/x"
                                                  << "//srv/x";
        QTest::newRow("three leading slashes are one") << "///srv//x/"
                                                       << "/srv/x";
        QTest::newRow("inner repeats collapsed") << "a//b///c"
                                                 << "a/b/c";
        // Dropping "." never changes what a path leads to. Folding "b/.." could, because b may be
        // a link to somewhere else, so that step is left to resolve.
        QTest::newRow("dots dropped, dot-dots kept") << "./a/./b/../c/."
                                                     << "a/b/../c";
        QTest::newRow("trailing slash dropped") << "/home/user/"
                                                << "/home/user";
        QTest::newRow("only dot-dots") << "../.."
                                       << "../..";
        // A component made of one space is a valid name and must not be mistaken for the empty
        // text between two slashes.
        QTest::newRow("blank component kept") << "a/ /b"
                                              << "a/ /b";
    }
    void normalises()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(Path(input).text(), expected);
    }

    void names_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("final_name");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("stem");
        // The last dot alone splits the name: "tool.tar.gz" gives ".gz" and leaves "tool.tar".
        QTest::newRow("double suffix") << "/x/tool.tar.gz"
                                       << "tool.tar.gz"
                                       << ".gz"
                                       << "tool.tar";
        // A leading dot belongs to the name, so the whole of ".png" is the stem.
        QTest::newRow("hidden file has no suffix") << "/x/.png"
                                                   << ".png"
                                                   << ""
                                                   << ".png";
        QTest::newRow("trailing dot has no suffix") << "icon."
                                                    << "icon."
                                                    << ""
                                                    << "icon.";
        QTest::newRow("plain") << "mytool"
                               << "mytool"
                               << ""
                               << "mytool";
        QTest::newRow("AppImage") << "/opt/tools/mytool.AppImage"
                                  << "mytool.AppImage"
                                  << ".AppImage"
                                  << "mytool";
        // The root and "." have no final component, so the three name parts are empty instead of
        // "/" or ".".
        QTest::newRow("root") << "/"
                              << ""
                              << ""
                              << "";
        QTest::newRow("dot") << "."
                             << ""
                             << ""
                             << "";
        // Here ".." is a real final component, and its dots must not be read as the start of a
        // suffix.
        QTest::newRow("dot-dot") << "a/.."
                                 << ".."
                                 << ""
                                 << "..";
    }
    void names()
    {
        QFETCH(QString, path);
        QFETCH(QString, final_name);
        QFETCH(QString, suffix);
        QFETCH(QString, stem);
        const Path p(path);
        // In each row the stem followed by the suffix gives back the final name.
        QCOMPARE(p.final_name(), final_name);
        QCOMPARE(p.suffix(), suffix);
        QCOMPARE(p.stem(), stem);
    }

    void containment_data()
    {
        QTest::addColumn<QString>("inner");
        QTest::addColumn<QString>("outer");
        QTest::addColumn<bool>("inside");
        QTest::newRow("same") << "/a/b"
                              << "/a/b" << true;
        QTest::newRow("child") << "/a/b/c"
                               << "/a/b" << true;
        // "/a/bc" begins with the text "/a/b", yet b and bc are different components. A bare text
        // prefix test would fail this row.
        QTest::newRow("prefix text is not a parent") << "/a/bc"
                                                     << "/a/b" << false;
        QTest::newRow("parent is not inside child") << "/a"
                                                    << "/a/b" << false;
        // The root already ends in a slash, so adding one to form a prefix would give "//" and
        // miss "/a".
        QTest::newRow("everything is inside root") << "/a"
                                                   << "/" << true;
    }
    void containment()
    {
        QFETCH(QString, inner);
        QFETCH(QString, outer);
        QFETCH(bool, inside);
        QCOMPARE(is_same_or_inside(Path(inner), Path(outer)), inside);
    }

    void expands_home_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected"); // "@" stands for the temporary HOME
        QTest::newRow("tilde alone") << "~"
                                     << "@";
        QTest::newRow("tilde path") << "~/bin/tool"
                                    << "@/bin/tool";
        // A tilde is expanded at the very start of the path; here and in the next row it is an
        // ordinary character.
        QTest::newRow("tilde inside a name is literal") << "a/~b"
                                                        << "a/~b";
        QTest::newRow("absolute unchanged") << "/~/x"
                                            << "/~/x";
        QTest::newRow("root user") << "~root/apps"
                                   << "/root/apps";
    }
    void expands_home()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        // The expected "/root/apps" fits systems where that folder exists. The skip ends this data
        // row, and the others still run.
        if (input.startsWith(u"~root") && !QFileInfo::exists(QStringLiteral("/root")))
            QSKIP("this system has no /root home for the root user");
        // Row data is a fixed text, so the real home is filled in here. The result then goes
        // through Path, so both sides are compared in normalised form.
        expected.replace(u'@', home_.path());
        QCOMPARE(expand_home(Path(input)).text(), Path(expected).text());
    }

    void home_fallbacks()
    {
        {
            // HOME set but empty still counts as set: the tilde gives way to empty text, so "~/x"
            // becomes "/x" and the user database is not used.
            ScopedEnv home("HOME", QByteArray());
            QCOMPARE(expand_home(Path(QStringLiteral("~/x"))).text(), QStringLiteral("/x"));
        }
        {
            // The third argument removes the variable instead of setting it to empty text, and the
            // home then comes from the user database.
            ScopedEnv home("HOME", QByteArray(), true);
            const QString expected = current_user_home();
            if (expected.isEmpty())
                QSKIP("the current user has no entry in the user database");
            QCOMPARE(expand_home(Path(QStringLiteral("~"))).text(), Path(expected).text());
        }
    }

    void unknown_user_fails()
    {
        try {
            expand_home(Path(QStringLiteral("~nosuchuser-lw/apps")));
            QFAIL("expansion of an unknown user succeeded");
        } catch (const DeployError &error) {
            QVERIFY2(error.message().contains(u"home directory"), qPrintable(error.message()));
        }
    }

    void resolves_links()
    {
        // The temporary folder may itself be reached through a link. Since resolve returns a path
        // without links, the expected texts must start from the canonical base or they would
        // differ for that reason.
        const QString base = QDir(home_.path()).canonicalPath();
        QVERIFY(QDir().mkpath(base + u"/real/sub"_s));
        QVERIFY(make_link(QStringLiteral("real/sub"), base + u"/rel"_s));
        QVERIFY(make_link(base + u"/real"_s, base + u"/abs"_s));
        QVERIFY(make_link(QStringLiteral("missing/target"), base + u"/dangling"_s));
        // Builds the chain chain2, chain, abs/sub, real/sub, which mixes relative links with the
        // absolute link "abs" in the middle.
        QVERIFY(make_link(QStringLiteral("chain"), base + u"/chain2"_s));
        QVERIFY(make_link(QStringLiteral("abs/sub"), base + u"/chain"_s));

        QCOMPARE(resolve(Path(base + u"/rel"_s)).text(), base + u"/real/sub"_s);
        // ".." after a link leads to the parent of the link's target.
        QCOMPARE(resolve(Path(base + u"/rel/.."_s)).text(), base + u"/real"_s);
        // "abs" becomes real, "sub" enters real/sub and ".." returns to real. The missing x/y is
        // then kept as text, because a path need not exist to be resolved.
        QCOMPARE(resolve(Path(base + u"/abs/sub/../x/y"_s)).text(), base + u"/real/x/y"_s);
        QCOMPARE(resolve(Path(base + u"/dangling"_s)).text(), base + u"/missing/target"_s);
        QCOMPARE(resolve(Path(base + u"/chain2"_s)).text(), base + u"/real/sub"_s);
        // A component that does not exist cannot be a link, so ".." simply takes "nothing" away
        // again.
        QCOMPARE(resolve(Path(base + u"/nothing/../real"_s)).text(), base + u"/real"_s);

        // Declared last, so it is destroyed as the test function returns, before cleanup stops the
        // home.
        const testing::ScopedCurrentDir cwd(base + u"/real"_s);
        QVERIFY(cwd.entered());
        QCOMPARE(resolve(Path(QStringLiteral("sub/new"))).text(), base + u"/real/sub/new"_s);
    }

    void link_loop_fails()
    {
        const QString base = QDir(home_.path()).canonicalPath();
        // The links a and b point at each other, so following them never reaches "file". The error
        // must name the link where the loop was met.
        QVERIFY(make_link(QStringLiteral("b"), base + u"/a"_s));
        QVERIFY(make_link(QStringLiteral("a"), base + u"/b"_s));
        try {
            resolve(Path(base + u"/a/file"_s));
            QFAIL("a loop of links resolved");
        } catch (const DeployError &error) {
            QVERIFY2(error.message().contains(base + u"/a"_s), qPrintable(error.message()));
        }
    }

    void vanished_working_directory_fails()
    {
        const QString base = QDir(home_.path()).canonicalPath();
        const QString gone = base + u"/gone"_s;
        QVERIFY(QDir().mkpath(gone));
        QVERIFY(testing::make_entries(base, {u"d:real/sub"_s, u"l:real>link"_s}));
        const testing::ScopedCurrentDir cwd(gone);
        QVERIFY(cwd.entered());
        // Linux lets a process remove its own working directory. The process stays in a folder
        // without a name, and asking for the current path then fails, which is the state resolve
        // has to report.
        QVERIFY(QDir().rmdir(gone));
        bool failed = false;
        try {
            resolve(Path(QStringLiteral("x")));
        } catch (const DeployError &) {
            failed = true;
        }
        QVERIFY(failed);
        // An absolute path does not need the working directory, links on
        // its way included.
        try {
            // "link" leads to real, "sub/.." enters and leaves real/sub, and the missing "new" is
            // appended, giving real/new.
            QCOMPARE(resolve(Path(base + u"/link/sub/../new"_s)).text(), base + u"/real/new"_s);
        } catch (const DeployError &error) {
            QFAIL(qPrintable(error.message()));
        }
    }

  private:
    testing::HomeFixture home_;
};

// Creates a QCoreApplication without a GUI, so the tests need no display.
QTEST_GUILESS_MAIN(TestPath)
#include "test_path.moc"
