#include "deploy/system/deploy_error.h"
#include "deploy/system/trash.h"
#include "test_support.h"
#include "tmpfs_mount.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <QUrl>

#include <cerrno>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace launchwright;
using namespace Qt::StringLiterals;
using launchwright::testing::lstat_of;
using launchwright::testing::ScopedEnv;
using launchwright::testing::TmpfsMount;

namespace {

// The keys of an information file, read the way a Trash view reads them.
QMap<QString, QString> info_of(const QString &path)
{
    QMap<QString, QString> keys;
    const QStringList lines = QString::fromUtf8(testing::read_file(path)).split(u'\n', Qt::SkipEmptyParts);
    if (lines.value(0) != u"[Trash Info]")
        return keys;
    for (const QString &line : lines.mid(1))
        keys.insert(line.section(u'=', 0, 0), line.section(u'=', 1));
    return keys;
}

// The error text of moving `path` to the Trash, or an empty string when it
// moved; `moved_to` receives the new path.
QString trash_error(const QString &path, QString *moved_to = nullptr)
{
    try {
        const Path result = move_to_trash(Path(path));
        if (moved_to)
            *moved_to = result.text();
        return {};
    } catch (const DeployError &error) {
        return error.message();
    }
}

} // namespace

class TestTrash : public QObject {
    Q_OBJECT

  private slots:
    void init() { QVERIFY2(home_.start(), "temporary home"); }
    void cleanup() { home_.stop(); }

    // The home trash is $XDG_DATA_HOME/Trash, or ~/.local/share/Trash when
    // that is unset or relative, and a folder goes there whole, read-only
    // sub-folders and all, with a record a Trash view can restore it from.
    void home_trash_data()
    {
        QTest::addColumn<QString>("data_home"); // "@" stands for the home; "-" for unset
        QTest::addColumn<QString>("trash");
        QTest::newRow("XDG_DATA_HOME unset") << u"-"_s << u"@/.local/share/Trash"_s;
        QTest::newRow("XDG_DATA_HOME set") << u"@/xdg data"_s << u"@/xdg data/Trash"_s;
        QTest::newRow("XDG_DATA_HOME relative is ignored") << u"xdg"_s << u"@/.local/share/Trash"_s;
    }
    void home_trash()
    {
        QFETCH(QString, data_home);
        QFETCH(QString, trash);
        const testing::WritableOnExit writable(home_.path());
        const QString base = QDir(home_.path()).canonicalPath();
        trash.replace(u'@', base);
        const ScopedEnv xdg("XDG_DATA_HOME", QFile::encodeName(QString(data_home).replace(u'@', base)),
                            data_home == u"-");

        const QString folder = base + u"/Apps/My Tool/dätä 1"_s;
        QVERIFY(testing::make_entries(folder, {u"f:keep.txt"_s, u"f:locked/inside.txt"_s, u"l:../..>up"_s}));
        QCOMPARE(::chmod(testing::native(folder + u"/locked"_s).constData(), 0555), 0);
        const ino_t inode = lstat_of(folder).st_ino;
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);

        QString moved;
        QCOMPARE(trash_error(folder, &moved), QString());
        QCOMPARE(moved, trash + u"/files/dätä 1"_s);
        QVERIFY(!QFileInfo::exists(folder));
        // The same folder, not a copy.
        QCOMPARE(lstat_of(moved).st_ino, inode);
        QVERIFY(QFileInfo::exists(moved + u"/locked/inside.txt"_s));
        QCOMPARE(QFile::symLinkTarget(moved + u"/up"_s).isEmpty(), false);

        const auto info = info_of(trash + u"/info/dätä 1.trashinfo"_s);
        QCOMPARE(info.value(u"Path"_s),
                 QString::fromUtf8(QUrl::toPercentEncoding(base, "/")) + u"/Apps/My%20Tool/d%C3%A4t%C3%A4%201"_s);
        const QDateTime deleted = QDateTime::fromString(info.value(u"DeletionDate"_s), u"yyyy-MM-dd'T'HH:mm:ss"_s);
        QVERIFY2(deleted.isValid(), qPrintable(info.value(u"DeletionDate"_s)));
        QVERIFY(deleted >= before && deleted <= QDateTime::currentDateTime());
    }

    // Trashing a second entry of the same name never replaces the first,
    // and a link goes as a link, leaving what it points to alone.
    void names_stay_unique_and_links_stay_links()
    {
        const QString base = QDir(home_.path()).canonicalPath();
        const QString trash = base + u"/.local/share/Trash"_s;
        QVERIFY(testing::make_entries(base, {u"f:a/data/one"_s, u"f:b/data/two"_s, u"f:user/mine.txt"_s,
                                             u"l:../user>c/data"_s, u"f:.local/share/Trash/files/data.3/orphan"_s}));

        QString first, second, third;
        QCOMPARE(trash_error(base + u"/a/data"_s, &first), QString());
        QCOMPARE(trash_error(base + u"/b/data"_s, &second), QString());
        // data.3 is taken in files/ by an entry without a record: skipped.
        QCOMPARE(trash_error(base + u"/c/data"_s, &third), QString());
        QCOMPARE(first, trash + u"/files/data"_s);
        QCOMPARE(second, trash + u"/files/data.2"_s);
        QCOMPARE(third, trash + u"/files/data.4"_s);
        QVERIFY(QFileInfo::exists(first + u"/one"_s));
        QVERIFY(QFileInfo::exists(second + u"/two"_s));
        QVERIFY(QFileInfo(third).isSymLink());
        QCOMPARE(testing::read_file(base + u"/user/mine.txt"_s), QByteArray("#!/bin/sh\nexit 0\n"));
        QCOMPARE(info_of(trash + u"/info/data.2.trashinfo"_s).value(u"Path"_s),
                 QString::fromUtf8(QUrl::toPercentEncoding(base, "/")) + u"/b/data"_s);
        QCOMPARE(QDir(trash + u"/info"_s).entryList(QDir::Files),
                 QStringList({u"data.2.trashinfo"_s, u"data.4.trashinfo"_s, u"data.trashinfo"_s}));
        QCOMPARE(QFileInfo::exists(trash + u"/files/data.3/orphan"_s), true);
    }

    // An entry on another file system goes to that file system's own trash
    // with a path relative to its top folder, never copied into the home.
    void top_folder_trash_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("trash"); // relative to the mount
        QTest::newRow("no shared trash") << u"none"_s << u".Trash-%1"_s;
        QTest::newRow("shared sticky .Trash") << u"sticky"_s << u".Trash/%1"_s;
        QTest::newRow(".Trash without the sticky bit is not used") << u"plain"_s << u".Trash-%1"_s;
        QTest::newRow(".Trash that is a link is not used") << u"link"_s << u".Trash-%1"_s;
        QTest::newRow("reached through a link from the home's file system") << u"through link"_s << u".Trash-%1"_s;
        // The user's folder in the shared trash must be the user's: one that
        // someone else made would hand them the entry and its record.
        QTest::newRow(".Trash/uid of another user is not used") << u"other owner"_s << u".Trash-%1"_s;
        QTest::newRow(".Trash/uid that is a link is not used") << u"uid link"_s << u".Trash-%1"_s;
    }
    void top_folder_trash()
    {
        QFETCH(QString, setup);
        QFETCH(QString, trash);
        const QString base = QDir(home_.path()).canonicalPath();
        const QString mount_point = base + u"/disk"_s;
        QVERIFY(QDir().mkpath(mount_point));
        const TmpfsMount mount(mount_point, "size=1m,mode=0755");
        if (!mount.mounted())
            QSKIP(qPrintable(u"cannot mount a tmpfs for this test: "_s + mount.error()));
        QVERIFY(testing::make_entries(mount_point, {u"f:Apps/My-Tool/data/file.txt"_s, u"d:elsewhere"_s}));
        const QString uid_folder = mount_point + u"/.Trash/"_s + QString::number(::getuid());
        if (setup == u"sticky" || setup == u"plain" || setup == u"other owner" || setup == u"uid link") {
            QVERIFY(QDir().mkpath(mount_point + u"/.Trash"_s));
            QCOMPARE(::chmod(testing::native(mount_point + u"/.Trash"_s).constData(), setup == u"plain" ? 0777 : 01777),
                     0);
        }
        if (setup == u"other owner") {
            if (::geteuid() != 0)
                QSKIP("a folder of another user can only be made as root");
            QVERIFY(QDir().mkpath(uid_folder));
            QCOMPARE(::chown(testing::native(uid_folder).constData(), 65534, 65534), 0);
        } else if (setup == u"uid link") {
            QVERIFY(QFile::link(mount_point + u"/elsewhere"_s, uid_folder));
        } else if (setup == u"link") {
            QVERIFY(QFile::link(u"elsewhere"_s, mount_point + u"/.Trash"_s));
        }
        trash = mount_point + u'/' + trash.arg(::getuid());

        QString entry = mount_point + u"/Apps/My-Tool/data"_s;
        if (setup == u"through link") {
            QVERIFY(QFile::link(mount_point + u"/Apps"_s, base + u"/Apps"_s));
            entry = base + u"/Apps/My-Tool/data"_s;
        }
        QString moved;
        QCOMPARE(trash_error(entry, &moved), QString());
        QCOMPARE(moved, trash + u"/files/data"_s);
        QVERIFY(QFileInfo::exists(moved + u"/file.txt"_s));
        QCOMPARE(info_of(trash + u"/info/data.trashinfo"_s).value(u"Path"_s), u"Apps/My-Tool/data"_s);
        QCOMPARE(lstat_of(trash).st_mode & 0777, 0700u);
        QVERIFY(!QFileInfo::exists(base + u"/.local/share/Trash"_s));
        QVERIFY(QDir(mount_point + u"/elsewhere"_s).isEmpty());
        if (setup == u"other owner")
            QVERIFY(QDir(uid_folder).isEmpty());
    }

    // Any name a folder may have (up to 255 bytes) can be trashed, also a
    // second time: the name in the Trash is cut so that its information
    // file's name fits, and the record keeps the whole original path.
    void long_names_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("245 bytes") << u"n"_s.repeated(245);
        QTest::newRow("246 bytes") << u"n"_s.repeated(246);
        QTest::newRow("255 bytes") << u"n"_s.repeated(255);
        QTest::newRow("254 bytes of two-byte letters") << u"é"_s.repeated(127);
        QTest::newRow("252 bytes of four-byte letters") << u"😀"_s.repeated(63);
    }
    void long_names()
    {
        QFETCH(QString, name);
        const QString base = QDir(home_.path()).canonicalPath();
        const QString trash = base + u"/.local/share/Trash"_s;
        QVERIFY(testing::make_entries(base, {u"f:a/"_s + name + u"/one"_s, u"f:b/"_s + name + u"/two"_s}));

        for (const QString &folder : {u"a"_s, u"b"_s}) {
            const QString entry = base + u'/' + folder + u'/' + name;
            QString moved;
            QCOMPARE(trash_error(entry, &moved), QString());
            QVERIFY(!QFileInfo::exists(entry));
            const QString in_trash = QFileInfo(moved).fileName();
            QVERIFY(QFile::encodeName(in_trash).size() + 10 <= 255);
            QVERIFY(QFileInfo::exists(moved + (folder == u"a" ? u"/one"_s : u"/two"_s)));
            const QString record = trash + u"/info/"_s + in_trash + u".trashinfo"_s;
            QCOMPARE(QUrl::fromPercentEncoding(info_of(record).value(u"Path"_s).toUtf8()), entry);
        }
        QCOMPARE(QDir(trash + u"/files"_s).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 2);
    }

    // When no trash can take the entry, the text names it and it stays where
    // it was, with no record left behind for it.
    void refusal_leaves_the_entry_in_place_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("reason"); // "@" stands for the home
        QTest::newRow("home trash blocked by a file")
            << u"blocked"_s << testing::system_text(ENOTDIR) + u": @/.local/share/Trash"_s;
        QTest::newRow("entry is a mount point") << u"mount point"_s << testing::system_text(EBUSY) + u": @/Apps/data"_s;
        QTest::newRow("read-only file system")
            << u"read-only"_s << testing::system_text(EROFS) + u": @/Apps/.Trash-{uid}"_s;
        QTest::newRow(".Trash-uid of another user")
            << u"other owner"_s << testing::system_text(EPERM) + u": @/Apps/.Trash-{uid}"_s;
    }
    void refusal_leaves_the_entry_in_place()
    {
        QFETCH(QString, setup);
        QFETCH(QString, reason);
        const QString base = QDir(home_.path()).canonicalPath();
        const QString entry = base + u"/Apps/data"_s;
        QVERIFY(QDir().mkpath(entry));
        std::unique_ptr<TmpfsMount> mount;
        if (setup == u"blocked") {
            QVERIFY(testing::write_file(base + u"/.local/share/Trash"_s, "not a folder"));
        } else {
            mount = std::make_unique<TmpfsMount>(setup == u"mount point" ? entry : base + u"/Apps"_s, "size=64k");
            if (!mount->mounted())
                QSKIP(qPrintable(u"cannot mount a tmpfs for this test: "_s + mount->error()));
            if (setup == u"read-only") {
                QVERIFY(QDir().mkpath(entry));
                QVERIFY(mount->make_read_only());
            } else if (setup == u"other owner") {
                if (::geteuid() != 0)
                    QSKIP("a folder of another user can only be made as root");
                QVERIFY(QDir().mkpath(entry));
                const QString own = base + u"/Apps/.Trash-"_s + QString::number(::getuid());
                QVERIFY(QDir().mkpath(own));
                QCOMPARE(::chown(testing::native(own).constData(), 65534, 65534), 0);
            }
        }
        reason.replace(u'@', base);
        reason.replace(u"{uid}"_s, QString::number(::getuid()));

        QCOMPARE(trash_error(entry),
                 u"Could not move %1 to the Trash, so it was left in place.\n%2"_s.arg(entry, reason));
        QVERIFY(QFileInfo(entry).isDir());
        QCOMPARE(QDir(base + u"/.local/share/Trash/info"_s).entryList(QDir::Files), QStringList());
    }

    // A home trash that another user owns (the whole of it, or its files or
    // info folder) would hand the entry to that user: it is not used, the
    // text says why and the entry stays.
    void home_trash_of_another_user_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("the trash") << QString();
        QTest::newRow("its files folder") << u"/files"_s;
        QTest::newRow("its info folder") << u"/info"_s;
    }
    void home_trash_of_another_user()
    {
        QFETCH(QString, folder);
        if (::geteuid() != 0)
            QSKIP("a folder of another user can only be made as root");
        const QString base = QDir(home_.path()).canonicalPath();
        const QString entry = base + u"/Apps/data"_s;
        const QString trash = base + u"/.local/share/Trash"_s;
        QVERIFY(QDir().mkpath(entry));
        QVERIFY(QDir().mkpath(trash + u"/files"_s) && QDir().mkpath(trash + u"/info"_s));
        QCOMPARE(::chown(testing::native(trash + folder).constData(), 65534, 65534), 0);

        QCOMPARE(trash_error(entry), u"Could not move %1 to the Trash, so it was left in place: the Trash folder %2 "
                                     "belongs to another user."_s.arg(entry, trash + folder));
        QVERIFY(QFileInfo(entry).isDir());
        QCOMPARE(QDir(trash + u"/files"_s).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }

  private:
    testing::HomeFixture home_;
};

QTEST_GUILESS_MAIN(TestTrash)
#include "test_trash.moc"
