/*
 * Runs copy_file on real files in temporary folders and checks both what arrives at the
 * destination and what must stay untouched. The table-driven tests take a row from the matching
 * _data function, prepare the source and destination, copy through copy_error and compare the
 * resulting error text and files. The remaining tests each build one special case, such as a
 * sparse file, a stop already raised or a program that is running. A home fixture is started and
 * stopped around the tests. Where the user's rights or the file system rule a case out, the test
 * skips instead of failing.
 */
#include "deploy/copy/file_copy.h"
#include "deploy/system/deploy_error.h"
#include "deploy/system/process.h"
#include "deploy/system/reporter.h"
#include "test_support.h"
#include "tmpfs_mount.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <stop_token>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace launchwright;
using namespace Qt::StringLiterals;
using launchwright::testing::lstat_of;
using launchwright::testing::nanoseconds;
using launchwright::testing::native;
using launchwright::testing::set_times;
using launchwright::testing::TmpfsMount;

namespace {

// The error text copy_file throws, or an empty string when it succeeds;
// `written` receives the path it reports.
QString copy_error(const QString &source, const QString &destination, QString *written = nullptr)
{
    // An exception leaves the lambda before `written` is assigned, so a refused copy leaves the
    // caller's string as it was. destinations() relies on this when it expects an empty path for
    // refusals.
    return testing::failure_of([&] {
        const Path result = copy_file(Path(source), Path(destination));
        if (written)
            *written = result.text();
    });
}

} // namespace

// Qt Test runs the private slots as tests and feeds a slot named X from X_data, one call per row.
// QFETCH looks columns up by name and type, so a renamed or retyped column must change in both
// functions.
class TestFileCopy : public QObject {
    Q_OBJECT

  private slots:
    // Qt Test calls init and cleanup around each data row, not just each function, so the fixture
    // must bear being started again after a stop.
    void init() { QVERIFY2(home_.start(), "temporary home"); }
    void cleanup() { home_.stop(); }

    // Runs once, before the first init. A new mount namespace can still share mount events with
    // its parent, so the whole tree is made private to keep later mounts from spreading out. An
    // ordinary user is usually refused here; that is no failure, since small_file_system skips
    // when it cannot mount.
    void initTestCase()
    {
        // Our own mount namespace (when allowed): a tmpfs left behind by a
        // crashed test then vanishes with the process.
        if (::unshare(CLONE_NEWNS) == 0)
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
    }

    // "other owner": the source belongs to nobody (root only), so the copy,
    // which is the copier's, must not keep a set-id bit: root would turn
    // another user's set-user-ID program into a root one.
    void metadata_data()
    {
        // `mode` is set on the source and `copied_mode` is expected on the copy. Both are octal,
        // with the set-id and sticky bits in the leading digit.
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("other_owner");
        QTest::addColumn<int>("copied_mode");

        QTest::newRow("plain file") << 0644 << 100 << false << 0644;
        QTest::newRow("executable") << 0755 << 5000 << false << 0755;
        QTest::newRow("set-user-ID, same owner") << 04755 << 100 << false << 04755;
        QTest::newRow("set-group-ID, same owner") << 02711 << 100 << false << 02711;
        QTest::newRow("set-user-ID, other owner") << 04755 << 100 << true << 0755;
        QTest::newRow("set-group-ID, other owner") << 02711 << 100 << true << 0711;
        // The sticky bit grants nobody's identity, so it survives a change of owner, unlike the
        // two set-id bits.
        QTest::newRow("sticky, other owner") << 01644 << 100 << true << 01644;
        QTest::newRow("all twelve bits, same owner") << 07777 << 100 << false << 07777;
        // 07777 without the set-id bits 06000 leaves 01777.
        QTest::newRow("all twelve bits, other owner") << 07777 << 100 << true << 01777;
        QTest::newRow("no bits at all") << 0 << 100 << true << 0;
        QTest::newRow("read-only") << 0444 << 100 << false << 0444;
        QTest::newRow("empty") << 0600 << 0 << false << 0600;
        // 3145745 bytes is an odd number, so any even buffer size leaves a short last chunk to be
        // copied.
        QTest::newRow("larger than one buffer") << 0640 << 3 * 1024 * 1024 + 17 << true << 0640;
    }

    void metadata()
    {
        QFETCH(int, mode);
        QFETCH(int, size);
        QFETCH(bool, other_owner);
        QFETCH(int, copied_mode);
        // Root reads a file whatever its permission bits say, so as root this row can still run.
        if (mode == 0 && ::geteuid() != 0)
            QSKIP("an ordinary user cannot read a file without permission bits");
        if (other_owner && ::geteuid() != 0)
            QSKIP("giving the source to another user needs root");
        QTemporaryDir dir;
        QVERIFY2(dir.isValid(), "temporary folder");
        const QString source = dir.filePath(u"source"_s);
        const QString destination = dir.filePath(u"destination"_s);
        QByteArray content(size, '\0');
        // The bytes vary with the position: index 0 gives 0, and index 1 gives 7919 >> 3 = 989,
        // stored as 221. The multiplication is unsigned because in the largest row it passes 32
        // bits, where a signed int would overflow with undefined behaviour.
        for (int i = 0; i < size; ++i)
            content[i] = static_cast<char>((quint32(i) * 7919u) >> 3);
        QVERIFY(testing::write_file(source, content, mode));
        // Both times carry odd nanoseconds, so a copy that rounds to seconds or microseconds is
        // noticed. The access time is older than the modification time, which is when even a
        // relatime mount updates it on a read; the last check on the source therefore means
        // something.
        const qint64 atime = 1234567890LL * 1000000000 + 123456789;
        const qint64 mtime = 1600000000LL * 1000000000 + 987654321;
        // The times can be set before the chown and chmod below, because those move only the
        // status change time.
        QVERIFY(set_times(source, atime, mtime));
        // Owner and group stay the copier's: as root, a source of another
        // user must still come out as root's.
        // chown clears set-id bits, so the mode is set again after it.
        if (other_owner)
            QCOMPARE(::lchown(native(source).constData(), 65534, 65534), 0);
        QCOMPARE(::chmod(native(source).constData(), static_cast<mode_t>(mode)), 0);

        QCOMPARE(copy_error(source, destination), QString());
        // Status first: reading the copy would move its access time.
        const struct stat copied = lstat_of(destination);
        QCOMPARE(testing::read_file(destination), content);
        // The mask drops the file type bits, leaving the twelve bits that the table lists.
        QCOMPARE(int(copied.st_mode & 07777), copied_mode);
        QCOMPARE(nanoseconds(copied.st_atim), atime);
        QCOMPARE(nanoseconds(copied.st_mtim), mtime);
        QCOMPARE(copied.st_uid, ::geteuid());
        QCOMPARE(copied.st_gid, ::getegid());
        // Reading the source for the copy leaves its access time alone.
        QCOMPARE(nanoseconds(lstat_of(source).st_atim), atime);
    }

    // A large file with a little data keeps its holes: the copy is
    // byte-identical and has no more blocks allocated than the source.
    void sparse_file_keeps_its_holes()
    {
        QTemporaryDir dir;
        QVERIFY2(dir.isValid(), "temporary folder");
        const QString source = dir.filePath(u"sparse"_s);
        // 64 MiB long with three pieces of 256 KiB: at 0, at 20 MiB and 768 KiB before the end.
        // The last piece stops 512 KiB short of the end, so the file also finishes in a hole,
        // which a copier that only follows data would cut off.
        const qint64 length = 64 * 1024 * 1024;
        const QByteArray data(256 * 1024, 'd');
        {
            // The inner scope closes the file, so its data is flushed before the block count is
            // read.
            QFile file(source);
            QVERIFY(file.open(QIODevice::WriteOnly));
            for (const qint64 offset : {qint64(0), qint64(20) * 1024 * 1024, length - 3 * qint64(data.size())}) {
                QVERIFY(file.seek(offset));
                QCOMPARE(file.write(data), qint64(data.size()));
            }
            // Extends the file past its last data without writing anything there.
            QVERIFY(file.resize(length));
        }
        const struct stat written = lstat_of(source);
        const int fd = ::open(native(source).constData(), O_RDONLY | O_CLOEXEC);
        // A file system that does not track holes reports the end of the file as the first one,
        // here `length`. A failed open gives -1 as well. Both lead to the skip below.
        const off_t first_hole = ::lseek(fd, 0, SEEK_HOLE);
        ::close(fd);
        // st_blocks counts units of 512 bytes. The data needs about 1536 of them, while a fully
        // allocated file needs 131072; half of that or more means the holes were not kept.
        if (qint64(written.st_blocks) * 512 >= length / 2 || first_hole <= 0 || first_hole >= length)
            QSKIP("the temporary folder's file system does not keep or report holes");

        const QString destination = dir.filePath(u"copy"_s);
        QCOMPARE(copy_error(source, destination), QString());
        const struct stat copied = lstat_of(destination);
        QCOMPARE(copied.st_size, written.st_size);
        QVERIFY2(copied.st_blocks <= written.st_blocks,
                 qPrintable(u"%1 blocks in the copy, %2 in the source"_s.arg(copied.st_blocks).arg(written.st_blocks)));
        QVERIFY(testing::read_file(destination) == testing::read_file(source));
    }

    // A stop raised before a large copy is seen after its first chunk: the
    // run ends with the stop's text, not with a system error.
    void stop_in_a_large_file()
    {
        QTemporaryDir dir;
        QVERIFY2(dir.isValid(), "temporary folder");
        const QString source = dir.filePath(u"large"_s);
        QVERIFY(testing::write_file(source, QByteArray(40 * 1024 * 1024, 'x')));
        std::stop_source stop;
        stop.request_stop();
        QString text;
        try {
            // Called directly because copy_error passes no stop token. Should the copy run to its
            // end, `text` stays empty and the comparison below decides.
            copy_file(Path(source), Path(dir.filePath(u"copy"_s)), stop.get_token());
        } catch (const DeployError &error) {
            text = error.message();
        }
        QCOMPARE(text, stopped_text());
        // QFileInfo gives size 0 for a missing file, so this holds whether a partial copy remains
        // or nothing does.
        QVERIFY(QFileInfo(dir.filePath(u"copy"_s)).size() < QFileInfo(source).size());
    }

    void extended_attributes()
    {
        QTemporaryDir dir;
        QVERIFY2(dir.isValid(), "temporary folder");
        const QString source = dir.filePath(u"source"_s);
        QVERIFY(testing::write_file(source, "content"));
        const QByteArray big(3000, 'v');
        // Only this first attribute decides whether the test is skipped; once it is accepted, a
        // refusal of the empty one is a failure.
        if (::setxattr(native(source).constData(), "user.launchwright.big", big.constData(),
                       static_cast<std::size_t>(big.size()), 0) != 0)
            QSKIP(qPrintable(u"the temporary folder's file system refuses user attributes: "_s +
                             QString::fromLocal8Bit(std::strerror(errno))));
        QCOMPARE(::setxattr(native(source).constData(), "user.launchwright.empty", "", 0, 0), 0);

        const QString destination = dir.filePath(u"destination"_s);
        QCOMPARE(copy_error(source, destination), QString());
        // Must hold the 3000-byte value, since getxattr fails with ERANGE when the buffer is too
        // small.
        char value[4096];
        const ssize_t size = ::getxattr(native(destination).constData(), "user.launchwright.big", value, sizeof value);
        // A missing attribute returns -1. Raised to 0 it becomes an empty array and a plain
        // mismatch, whereas a negative length would make QByteArray search the uninitialised
        // buffer for a terminator.
        QCOMPARE(QByteArray(value, int(qMax<ssize_t>(size, 0))), big);
        // 0 means present but empty; an attribute lost in the copy would give -1.
        QCOMPARE(::getxattr(native(destination).constData(), "user.launchwright.empty", value, sizeof value), 0);
    }

    // What stands at the destination decides where the copy goes or why it
    // is refused. "{src}" and "{dst}" stand for the two paths given.
    void destinations_data()
    {
        // `setup` selects a branch in destinations(). Each row fills either `written`, for a copy
        // that succeeds, or `error`, for one that is refused, and leaves the other empty.
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("error");

        QTest::newRow("nothing") << u"none"_s << u"{dst}"_s << QString();
        QTest::newRow("an earlier, longer copy") << u"file"_s << u"{dst}"_s << QString();
        // The name is replaced; the file it shares its inode with keeps
        // its content and mode.
        QTest::newRow("a hard link to a user file") << u"hard link"_s << u"{dst}"_s << QString();
        QTest::newRow("a folder") << u"folder"_s << QString() << testing::system_text(EISDIR) + u": {dst}"_s;
        // A link is replaced by the copy; what it points to stays as it was.
        QTest::newRow("a link to a folder") << u"link to folder"_s << u"{dst}"_s << QString();
        QTest::newRow("a link to a file") << u"link to file"_s << u"{dst}"_s << QString();
        // Links at the source are followed: the copy must have the content and mode of the file
        // behind the link.
        QTest::newRow("source is a link") << u"source link"_s << u"{dst}"_s << QString();
        QTest::newRow("a dangling link") << u"dangling link"_s << u"{dst}"_s << QString();
        QTest::newRow("a named pipe") << u"pipe"_s << QString() << u"Not a regular file: {dst}"_s;
        QTest::newRow("the source itself")
            << u"same"_s << QString() << u"Cannot copy a file onto itself: {src} and {dst} are the same file"_s;
        // Accepted, unlike the row above: the link is a separate name that can be replaced without
        // touching the source it leads to.
        QTest::newRow("a link to the source") << u"link to source"_s << u"{dst}"_s << QString();
        // Parent folders are not created, and the error names the destination, not the folder that
        // is missing.
        QTest::newRow("a missing parent folder")
            << u"missing parent"_s << QString() << testing::system_text(ENOENT) + u": {dst}"_s;
    }

    void destinations()
    {
        QFETCH(QString, setup);
        QFETCH(QString, written);
        QFETCH(QString, error);
        QTemporaryDir dir;
        QVERIFY2(dir.isValid(), "temporary folder");
        const QString base = dir.path();
        const QByteArray content = "new content";
        // Mode 0640 differs from the 0600 given to the earlier files below, so the later mode
        // check shows that the source's mode was taken over.
        QVERIFY(testing::write_file(base + u"/source.bin"_s, content, 0640));
        QString source = base + u"/source.bin"_s;
        QString destination = base + u"/dest"_s;

        ino_t earlier_inode = 0;
        if (setup == u"file") {
            // 34 bytes against the new 11, so writing over the old file without truncating it
            // would leave a visible tail.
            QVERIFY(testing::write_file(destination, "an earlier and much longer content", 0600));
            earlier_inode = lstat_of(destination).st_ino;
        } else if (setup == u"hard link") {
            QVERIFY(testing::write_file(base + u"/notes"_s, "my notes", 0600));
            QCOMPARE(::link(native(base + u"/notes"_s).constData(), native(destination).constData()), 0);
        } else if (setup == u"folder") {
            QVERIFY(QDir().mkpath(destination));
        } else if (setup == u"link to folder") {
            QVERIFY(QDir().mkpath(base + u"/real"_s));
            // A relative link target is resolved from the folder holding the link, so this leads
            // to the "real" folder beside it.
            QVERIFY(QFile::link(u"real"_s, destination));
        } else if (setup == u"link to file") {
            QVERIFY(testing::write_file(base + u"/target"_s, "old"));
            QVERIFY(QFile::link(u"target"_s, destination));
        } else if (setup == u"source link") {
            QVERIFY(QFile::link(u"source.bin"_s, base + u"/link.bin"_s));
            source = base + u"/link.bin"_s;
        } else if (setup == u"dangling link") {
            QVERIFY(QFile::link(u"missing"_s, destination));
        } else if (setup == u"pipe") {
            QCOMPARE(::mkfifo(native(destination).constData(), 0644), 0);
        } else if (setup == u"same") {
            destination = source;
        } else if (setup == u"link to source") {
            QVERIFY(QFile::link(u"source.bin"_s, destination));
        } else if (setup == u"missing parent") {
            destination = base + u"/missing/dest"_s;
        }
        // Filled in only after the branches, because "same" and "missing parent" move the
        // destination and "source link" moves the source. For "same", both placeholders become the
        // path of source.bin.
        written.replace(u"{dst}"_s, destination);
        error.replace(u"{src}"_s, source).replace(u"{dst}"_s, destination);

        QString reported;
        QCOMPARE(copy_error(source, destination, &reported), error);
        // For a refusal both sides are empty, which shows that no path was reported.
        QCOMPARE(reported, written);
        // Whatever happened, the source is intact.
        QCOMPARE(testing::read_file(base + u"/source.bin"_s), content);
        if (!written.isEmpty()) {
            QCOMPARE(testing::read_file(written), content);
            QCOMPARE(testing::mode_of(written), 0640);
        }
        if (setup == u"file")
            QVERIFY(lstat_of(destination).st_ino != earlier_inode); // replaced by name
        // Both names share one inode, so writing into the destination would have changed the notes
        // as well.
        if (setup == u"hard link") {
            QCOMPARE(testing::read_file(base + u"/notes"_s), QByteArray("my notes"));
            QCOMPARE(testing::mode_of(base + u"/notes"_s), 0600);
        }
        // No new file is left beside the destination, whatever happened.
        for (const QString &entry :
             QDir(base).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System))
            QVERIFY2(!entry.startsWith(u'.'), qPrintable(entry));
        // lstat looks at the name itself, so a link left in place fails even if it leads to a
        // regular file. The prefix covers the three "link to" setups but not "hard link".
        if (setup.startsWith(u"link") || setup == u"dangling link")
            QVERIFY(S_ISREG(lstat_of(destination).st_mode));
        if (setup == u"link to file")
            QCOMPARE(testing::read_file(base + u"/target"_s), QByteArray("old"));
        // Had the link been followed, the copy would have landed inside this folder.
        if (setup == u"link to folder")
            QVERIFY(QDir(base + u"/real"_s).isEmpty());
        // Following the link would have created its missing target.
        if (setup == u"dangling link")
            QVERIFY(!QFile::exists(base + u"/missing"_s));
    }

    // A running program is replaced by name: the copy succeeds where writing
    // into it would fail with "Text file busy", and the running instance
    // keeps executing its own file.
    void running_executable()
    {
        QTemporaryDir dir;
        QVERIFY2(dir.isValid(), "temporary folder");
        const std::optional<Path> sleep_program = find_program(u"sleep"_s);
        QVERIFY2(sleep_program, "sleep on PATH");
        const QString sleep = sleep_program->text();
        const QString program = dir.filePath(u"program"_s);
        // Running a private copy of sleep gives the test a busy executable that it may replace.
        QCOMPARE(copy_error(sleep, program), QString());
        QProcess running;
        running.start(program, {u"60"_s});
        QVERIFY2(running.waitForStarted(), qPrintable(running.errorString()));
        const QString other = dir.filePath(u"other"_s);
        QVERIFY(testing::write_file(other, "#!/bin/sh\n", 0755));

        // The results are gathered first and compared after the kill, because a failing QCOMPARE
        // returns at once and would skip it. The exe entry under /proc has to be read while the
        // process lives; it leads to the file being executed, even after that file's name has been
        // given to another.
        const QString error = copy_error(other, program);
        const QByteArray executing = testing::read_file(u"/proc/%1/exe"_s.arg(running.processId()));
        const bool still_running = running.state() == QProcess::Running;
        running.kill();
        running.waitForFinished();
        QCOMPARE(error, QString());
        QCOMPARE(testing::read_file(program), QByteArray("#!/bin/sh\n"));
        QVERIFY(still_running);
        QCOMPARE(executing, testing::read_file(sleep));
    }

    void small_file_system_data()
    {
        // small_file_system() reads `state` by its parts: the start "full" or "read-only" picks
        // the obstacle, and the end "over copy" asks for an earlier file. New rows must keep to
        // this pattern.
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("error");

        QTest::newRow("full") << u"full"_s << testing::system_text(ENOSPC) + u": {dst}"_s;
        QTest::newRow("full, over an earlier copy")
            << u"full over copy"_s << testing::system_text(ENOSPC) + u": {dst}"_s;
        QTest::newRow("read-only, new file") << u"read-only"_s << testing::system_text(EROFS) + u": {dst}"_s;
        QTest::newRow("read-only, earlier copy")
            << u"read-only over copy"_s << testing::system_text(EROFS) + u": {dst}"_s;
    }

    void small_file_system()
    {
        QFETCH(QString, state);
        QFETCH(QString, error);
        QTemporaryDir dir;
        QVERIFY2(dir.isValid(), "temporary folder");
        const QString mount_point = dir.filePath(u"mnt"_s);
        QVERIFY(QDir().mkpath(mount_point));
        // Holds 64 KiB, a sixteenth of the 1 MiB source, so the copy itself fills it and the
        // "full" rows need no filler. Declared after `dir`, it is destroyed before the temporary
        // folder is removed.
        const TmpfsMount mount(mount_point, "size=64k,mode=0777");
        if (!mount.mounted())
            QSKIP(qPrintable(u"cannot mount a tmpfs for this test: "_s + mount.error()));

        // Kept outside the small mount, where it would not fit.
        const QString source = dir.filePath(u"source"_s);
        QVERIFY(testing::write_file(source, QByteArray(1024 * 1024, 'x')));
        const QString destination = mount_point + u"/copy"_s;
        // Has to come before the remount, after which nothing can be written here.
        if (state.endsWith(u"over copy"))
            QVERIFY(testing::write_file(destination, "earlier"));
        if (!state.startsWith(u"full"))
            QVERIFY2(mount.make_read_only(), "remount read-only");

        QCOMPARE(copy_error(source, destination), error.replace(u"{dst}"_s, destination));
        // The earlier file is whole, and the partial copy is gone.
        if (state.endsWith(u"over copy"))
            QCOMPARE(testing::read_file(destination), QByteArray("earlier"));
        // Hidden names are listed too, so a leftover partial file starting with a dot would be
        // found.
        const QStringList left = QDir(mount_point).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        QCOMPARE(left, state.endsWith(u"over copy") ? QStringList{u"copy"_s} : QStringList());
    }

  private:
    // Shared by all tests; init and cleanup alone start and stop it.
    testing::HomeFixture home_;
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_GUILESS_MAIN(TestFileCopy)
#include "test_file_copy.moc"
