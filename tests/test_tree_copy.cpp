/*
 * Runs copy_tree on real file trees in temporary folders and checks what arrives at the
 * destination and the exact text of a failure. initTestCase builds one tree with every kind of
 * entry and copies it with each pool size. It keeps each copy's path and error text in kinds_,
 * which entries and failures_reported_together only read. The remaining tests build a tree of
 * their own, so they do not depend on each other's results. An empty error text stands for success
 * throughout. Tests that need root, a mount or user attributes skip themselves when the machine
 * refuses these.
 */
#include "deploy/copy/tree_copy.h"
#include "deploy/system/deploy_error.h"
#include "deploy/system/reporter.h"
#include "test_support.h"
#include "tmpfs_mount.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTest>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <map>
#include <sched.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace launchwright;
using namespace Qt::StringLiterals;
using launchwright::testing::failure_of;
using launchwright::testing::lstat_of;
using launchwright::testing::nanoseconds;
using launchwright::testing::native;
using launchwright::testing::set_times;
using launchwright::testing::TmpfsMount;

namespace {

// Returns the failure text of one copy, empty when it succeeded, so that a test can compare
// success and failure in the same way. A caller that names no thread count gets a pool of one.
QString copy_error(const QString &source, const QString &destination, unsigned threads = 1)
{
    TreeCopyOptions options;
    options.threads = threads;
    return failure_of([&] { copy_tree(Path(source), Path(destination), options); });
}

// The pool sizes every exactness test runs with: the calling thread alone,
// and four threads beside it.
const unsigned pool_sizes[] = {1, 4};

// Runs `action` where permission bits are obeyed: directly for an ordinary
// user, in a child that has dropped to the user nobody for root. Returns its
// error text, "" on success; `ok` is false when no such child could be made.
QString error_without_privileges(const std::function<void()> &action, bool &ok)
{
    ok = true;
    // Root passes permission checks that would stop an ordinary user, so a folder with mode 0
    // would still be listed. Only root therefore needs the child.
    if (::geteuid() != 0)
        return failure_of(action);
    // The child has its own copy of the memory, so what `action` reports can only come back
    // through this pipe.
    int channel[2];
    if (::pipe(channel) != 0) {
        ok = false;
        return {};
    }
    // The files `action` creates outlive the child, so the caller can look at them after this
    // function returns.
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        // Marks a child that could not drop its privileges. Once they are dropped the failure text
        // replaces it, and that text may be empty, so "" means success and "!" means that `action`
        // never ran.
        QByteArray text = "!";
        // The user must change last: after setuid the process has lost the right to change its
        // groups. The && chain runs `action` only when all three calls succeeded.
        if (::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0)
            text = failure_of(action).toUtf8();
        (void)!::write(channel[1], text.constData(), static_cast<std::size_t>(text.size()));
        ::_exit(0);
    }
    ::close(channel[1]);
    QByteArray text;
    char buffer[4096];
    ssize_t got = 0;
    // read returns 0 once every write end is closed. That is why the parent closes its own just
    // above; with it open this loop would wait forever, even after the child has gone.
    while ((got = ::read(channel[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, int(got));
    ::close(channel[0]);
    // Waiting comes after reading: a child whose text is larger than the pipe's buffer blocks in
    // write until someone reads, and would never exit.
    int status = 0;
    ::waitpid(child, &status, 0);
    // A failed fork gives -1 and leaves `text` empty, which would look like success without the
    // first check.
    ok = child > 0 && text != "!";
    return QString::fromUtf8(text);
}

// Nanoseconds since the epoch: 1,500,000,000 seconds times 1,000,000,000 is 1.5e18, which fits in
// 64 bits. The LL suffix makes the multiplication 64 bits wide.
const qint64 base_time = 1500000000LL * 1000000000;

} // namespace

// Qt Test calls initTestCase once before everything else, and init and cleanup around every row of
// every test. A slot ending in _data supplies the rows for the slot of the same name without that
// ending.
class TestTreeCopy : public QObject {
    Q_OBJECT

  private slots:
    void init() { QVERIFY2(home_.start(), "temporary home"); }
    void cleanup() { home_.stop(); }

    void initTestCase()
    {
        QVERIFY2(dir_.isValid(), "temporary folder");
        // With enough privilege the process gets its own mount namespace. Making every mount
        // private, recursively, keeps the tmpfs that small_file_system mounts from showing up
        // outside the test. A refusal is ignored, and the tests go on in the namespace they
        // started in.
        if (::unshare(CLONE_NEWNS) == 0)
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);

        // One tree with every kind of entry, copied once; the rows below look
        // at it entry by entry.
        source_ = dir_.filePath(u"kinds"_s);
        // The pool size is appended below, giving out/kinds-copy1 and out/kinds-copy4. The folder
        // "out" does not exist yet, so the first copy has to create it.
        const QString destination = dir_.filePath(u"out/kinds-copy"_s);
        QVERIFY(testing::write_file(source_ + u"/file.txt"_s, "file"));
        QVERIFY(testing::write_file(source_ + u"/sub/inner.txt"_s, "inner"));
        QVERIFY(testing::write_file(source_ + u"/sub/deeper/leaf.txt"_s, "leaf"));
        QVERIFY(QDir().mkpath(source_ + u"/empty"_s));
        // The first argument becomes the link's text as it stands and the second is where the link
        // is made, so "file.txt" is resolved from the link's own folder.
        QVERIFY(QFile::link(u"file.txt"_s, source_ + u"/relative-link"_s));
        QVERIFY(QFile::link(source_ + u"/file.txt"_s, source_ + u"/absolute-link"_s));
        QVERIFY(QFile::link(u"no/such/target"_s, source_ + u"/dangling-link"_s));
        QVERIFY(QFile::link(u"sub"_s, source_ + u"/folder-link"_s));
        QVERIFY(QFile::link(u"../file.txt"_s, source_ + u"/sub/up-link"_s));
        QCOMPARE(::mkfifo(native(source_ + u"/pipe"_s).constData(), 0644), 0);
        QVERIFY(testing::make_socket(source_ + u"/socket"_s));
        // Making a device node needs a privilege. The result decides whether the "zero" row can
        // run and how many failures the whole copy must list.
        has_device_ = ::mknod(native(source_ + u"/zero"_s).constData(), S_IFCHR | 0666, makedev(1, 5)) == 0;
        for (const unsigned threads : pool_sizes) {
            const QString copy = destination + QString::number(threads);
            // The error is stored, not checked, because this copy is meant to fail: the pipe and
            // the socket are always refused. The destination comes first in the pair and the error
            // second.
            kinds_[threads] = {copy, copy_error(source_, copy, threads)};
        }
    }

    // "kind" is what the destination holds: "file:content", "link:target",
    // "folder" or "missing"; "reason" the failure listed for the entry.
    void entries_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<unsigned>("threads");

        // An empty `reason` means that the entry must not appear among the failures at all.
        const struct {
            const char *row;
            QString name, kind, reason;
        } rows[] = {
            {"file", u"file.txt"_s, u"file:file"_s, {}},
            {"file in a sub-folder", u"sub/inner.txt"_s, u"file:inner"_s, {}},
            {"file two folders down", u"sub/deeper/leaf.txt"_s, u"file:leaf"_s, {}},
            {"empty folder", u"empty"_s, u"folder"_s, {}},
            {"relative link", u"relative-link"_s, u"link:file.txt"_s, {}},
            {"absolute link", u"absolute-link"_s, u"link:{src}/file.txt"_s, {}},
            {"dangling link", u"dangling-link"_s, u"link:no/such/target"_s, {}},
            {"link to a folder", u"folder-link"_s, u"link:sub"_s, {}},
            {"link out of a sub-folder", u"sub/up-link"_s, u"link:../file.txt"_s, {}},
            {"named pipe", u"pipe"_s, u"missing"_s, u"Is a named pipe: only files, folders and links are copied"_s},
            {"socket", u"socket"_s, u"missing"_s, u"Is a socket: only files, folders and links are copied"_s},
            {"character device", u"zero"_s, u"missing"_s,
             u"Is a character device: only files, folders and links are copied"_s},
        };
        for (const unsigned threads : pool_sizes)
            for (const auto &row : rows)
                QTest::addRow("%s, %u thread(s)", row.row, threads) << row.name << row.kind << row.reason << threads;
    }

    void entries()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QFETCH(unsigned, threads);
        if (name == u"zero" && !has_device_)
            QSKIP("creating a device node needs root");
        // The absolute link must keep its text and so still point into the source, not into the
        // copy.
        kind.replace(u"{src}"_s, source_);
        const auto &[destination, error] = kinds_.at(threads);
        const QString copied = destination + u'/' + name;
        // The entry itself is examined, not what a link leads to; otherwise a copied link could
        // not be told from a copied file.
        const struct stat st = lstat_of(copied);

        if (kind.startsWith(u"file:")) {
            QVERIFY(S_ISREG(st.st_mode));
            // "file:" and "link:" are both five characters long, so mid(5) leaves what is
            // expected: "file:inner" gives "inner".
            QCOMPARE(QString::fromUtf8(testing::read_file(copied)), kind.mid(5));
        } else if (kind.startsWith(u"link:")) {
            QVERIFY(S_ISLNK(st.st_mode));
            char target[4096];
            const ssize_t length = ::readlink(native(copied).constData(), target, sizeof target);
            // readlink adds no terminating zero, so the length has to be passed on. Its -1 on
            // failure is clamped to 0, which gives an empty text that matches no expected target.
            QCOMPARE(QString::fromUtf8(target, int(qMax<ssize_t>(length, 0))), kind.mid(5));
        } else if (kind == u"folder") {
            QVERIFY(S_ISDIR(st.st_mode));
        } else {
            // Inode number 0 is taken to mean that nothing exists under this name.
            QCOMPARE(st.st_ino, ino_t(0));
        }

        // With an empty reason this line ends after the colon and the space, so it would match a
        // failure of this entry for whatever cause. The leading newline ties the match to the
        // start of a line; the summary above the list ensures that even the first entry has one.
        const QString line = u"\n%1/%2 -> %3/%2: %4"_s.arg(source_, name, destination, reason);
        QCOMPARE(error.contains(line), !reason.isEmpty());
    }

    // One message after the whole tree, naming every failed entry once.
    void failures_reported_together()
    {
        // The pipe and the socket always fail, and the character device does too where it could be
        // made.
        const int expected = has_device_ ? 3 : 2;
        for (const auto &[threads, copy] : kinds_) {
            const auto &[destination, error] = copy;
            QVERIFY2(
                error.startsWith(u"Could not copy %1 entries of %2 to %3:"_s.arg(expected).arg(source_, destination)),
                qPrintable(error));
            // Each failed entry is preceded by one newline and nothing follows the last, so the
            // newlines count the entries. A failure listed twice would raise the number.
            QCOMPARE(error.count(u'\n'), expected);
        }
    }

    // Mode bits (set-id and sticky on folders too), times to the nanosecond
    // on files, folders and links, and a user attribute.
    void metadata_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("mode");
        QTest::addColumn<unsigned>("threads");

        // A mode of -1 leaves the link's bits alone, since chmod would follow the link and change
        // "tool" instead. An empty name stands for the copied folder itself.
        const struct {
            const char *row;
            QString name;
            int mode;
        } rows[] = {
            {"set-user-ID file", u"sub/tool"_s, 04755},
            {"private file", u"secret"_s, 0600},
            {"file without bits", u"sub/nothing"_s, 0},
            {"sticky folder", u"shared"_s, 01777},
            {"set-group-ID folder", u"sub"_s, 02755},
            {"read-only folder with content", u"frozen"_s, 0555},
            {"link", u"sub/link"_s, -1},
            {"the copied folder itself", QString(), 0750},
        };
        for (const unsigned threads : pool_sizes)
            for (const auto &row : rows)
                QTest::addRow("%s, %u thread(s)", row.row, threads) << row.name << row.mode << threads;
    }

    void metadata()
    {
        QFETCH(QString, name);
        QFETCH(int, mode);
        QFETCH(unsigned, threads);
        // Declared before `writable`, so it is destroyed after it: the folders have to be writable
        // again before the temporary folder is removed.
        QTemporaryDir dir;
        QVERIFY2(dir.isValid(), "temporary folder");
        // The read-only rows leave folders an ordinary user could not empty.
        const testing::WritableOnExit writable(dir.path());
        const QString source = dir.filePath(u"source"_s);
        QVERIFY(testing::write_file(source + u"/sub/tool"_s, "tool"));
        QVERIFY(testing::write_file(source + u"/sub/nothing"_s, "nothing"));
        QVERIFY(testing::write_file(source + u"/secret"_s, "secret"));
        QVERIFY(testing::write_file(source + u"/frozen/kept"_s, "kept"));
        QVERIFY(QDir().mkpath(source + u"/shared"_s));
        QVERIFY(QFile::link(u"tool"_s, source + u"/sub/link"_s));
        const QString entry = name.isEmpty() ? source : source + u'/' + name;
        if (mode == 0 && ::geteuid() != 0)
            QSKIP("an ordinary user cannot read a file without permission bits");
        // Before the mode, which may take away the write permission it needs.
        const bool has_attribute = ::lsetxattr(native(entry).constData(), "user.launchwright", "yes", 3, 0) == 0;
        // Changed only after all content is in place: writing to a file can clear its set-user-ID
        // bit, and nothing could be added to the read-only folder any more.
        if (mode >= 0)
            QCOMPARE(::chmod(native(entry).constData(), static_cast<mode_t>(mode)), 0);
        // The two times differ, so swapping them would show. With 999999999 as its nanoseconds,
        // the modification time also shows any loss of precision: cut to microseconds it would end
        // in 999999000.
        const qint64 atime = base_time + 111111111;
        const qint64 mtime = base_time + 999999999;
        // Set last, because creating an entry in a folder changes that folder's modification time.
        QVERIFY(set_times(entry, atime, mtime));

        const QString destination = dir.filePath(u"copy"_s);
        QCOMPARE(copy_error(source, destination, threads), QString());
        const QString copied = name.isEmpty() ? destination : destination + u'/' + name;
        const struct stat st = lstat_of(copied);
        // The mask 07777 keeps the set-ID and sticky bits beside the nine permission bits, so
        // 04755 is compared whole.
        if (mode >= 0)
            QCOMPARE(int(st.st_mode & 07777), mode);
        // Compared with the value set above, not with the source as it is now, because reading the
        // source during the copy may move its access time.
        QCOMPARE(nanoseconds(st.st_atim), atime);
        QCOMPARE(nanoseconds(st.st_mtim), mtime);
        if (has_attribute) {
            char value[16];
            QCOMPARE(::lgetxattr(native(copied).constData(), "user.launchwright", value, sizeof value), ssize_t(3));
            // The value was stored as three bytes without a terminating zero, so the length has to
            // be given here.
            QCOMPARE(QByteArray(value, 3), QByteArray("yes"));
        } else if (mode >= 0) {
            // Reached only after the mode and the times have been checked. The link row does not
            // get here, as Linux refuses user attributes on symbolic links everywhere.
            QSKIP("the temporary folder's file system refuses user attributes");
        }
    }

    // The destination must be new: whatever has the name, the copy fails
    // before creating anything.
    void destination_exists_data()
    {
        QTest::addColumn<QString>("existing");

        QTest::newRow("a folder") << u"folder"_s;
        QTest::newRow("a file") << u"file"_s;
        // A check that follows links would find nothing here and take the name as free, so this
        // row needs the link itself to be noticed.
        QTest::newRow("a dangling link") << u"dangling"_s;
        QTest::newRow("a link to a folder") << u"link to folder"_s;
    }

    void destination_exists()
    {
        QFETCH(QString, existing);
        QTemporaryDir dir;
        QVERIFY2(dir.isValid(), "temporary folder");
        const QString source = dir.filePath(u"source"_s);
        QVERIFY(testing::write_file(source + u"/a"_s, "a"));
        const QString destination = dir.filePath(u"destination"_s);
        QVERIFY(QDir().mkpath(dir.filePath(u"elsewhere"_s)));
        if (existing == u"folder")
            QVERIFY(QDir().mkpath(destination));
        else if (existing == u"file")
            QVERIFY(testing::write_file(destination, "x"));
        else if (existing == u"dangling")
            QVERIFY(QFile::link(u"missing"_s, destination));
        else
            QVERIFY(QFile::link(u"elsewhere"_s, destination));

        // The message holds only the system's text and the path, without the "Could not copy"
        // list, because the copy is refused before any entry is tried.
        QCOMPARE(copy_error(source, destination), testing::system_text(EEXIST) + u": "_s + destination);
        // "missing" is the dangling link's target and "elsewhere" the folder the other link leads
        // to. Finding something at either place would mean that the copy had written through the
        // link.
        QVERIFY(!QFile::exists(dir.filePath(u"missing"_s)));
        QVERIFY(!QFile::exists(dir.filePath(u"elsewhere/a"_s)));
        QVERIFY(!QFile::exists(destination + u"/a"_s));
    }

    // Neither "one" nor "one/two" exists beforehand, so the copy has to create both levels above
    // its destination.
    void missing_parents_created()
    {
        QTemporaryDir dir;
        QVERIFY2(dir.isValid(), "temporary folder");
        QVERIFY(testing::write_file(dir.filePath(u"source/a"_s), "a"));
        const QString destination = dir.filePath(u"one/two/copy"_s);
        QCOMPARE(copy_error(dir.filePath(u"source"_s), destination), QString());
        QCOMPARE(testing::read_file(destination + u"/a"_s), QByteArray("a"));
    }

    // A folder that cannot be listed: the whole copy stops at once when it is
    // the source, and only that entry fails when it is a sub-folder.
    void unlistable_data()
    {
        QTest::addColumn<QString>("locked");
        QTest::addColumn<QString>("error");
        QTest::addColumn<unsigned>("threads");

        // {src} and {dst} stand for paths that exist only once unlistable has made its temporary
        // folder; it fills them in before comparing.
        for (const unsigned threads : pool_sizes) {
            QTest::addRow("source folder, %u thread(s)", threads)
                << QString() << testing::system_text(EACCES) + u": {src}"_s << threads;
            QTest::addRow("sub-folder, %u thread(s)", threads)
                << u"locked"_s
                << u"Could not copy 1 entry of {src} to {dst}:\n{src}/locked -> {dst}/locked: "_s +
                       testing::system_text(EACCES)
                << threads;
        }
    }

    void unlistable()
    {
        QFETCH(QString, locked);
        QFETCH(QString, error);
        QFETCH(unsigned, threads);
        QTemporaryDir dir;
        QVERIFY2(dir.isValid(), "temporary folder");
        // The unlistable folder, also when a check below fails before its
        // mode is given back.
        const testing::WritableOnExit writable(dir.path());
        // The unprivileged child must reach the fixture and write the copy.
        QCOMPARE(::chmod(native(dir.path()).constData(), 0777), 0);
        const QString source = dir.filePath(u"source"_s);
        // Mode 0644, and 0755 on the source below, let the user nobody read all that is not locked
        // on purpose. Otherwise further entries would fail and the expected text would not match.
        QVERIFY(testing::write_file(source + u"/a"_s, "a", 0644));
        QVERIFY(testing::write_file(source + u"/locked/b"_s, "b", 0644));
        QCOMPARE(::chmod(native(source).constData(), 0755), 0);
        const QString blocked = locked.isEmpty() ? source : source + u'/' + locked;
        // Comes after the files are written, and in the source row replaces the 0755 set just
        // above.
        QCOMPARE(::chmod(native(blocked).constData(), 0), 0);
        const QString destination = dir.filePath(u"copy"_s);

        if (testing::thread_sanitizer && threads > 1 && ::geteuid() == 0)
            QSKIP("ThreadSanitizer cannot follow the pool's threads in the child that drops privileges, which is "
                  "forked from this multithreaded test");
        bool ok = false;
        TreeCopyOptions options;
        options.threads = threads;
        const QString result =
            error_without_privileges([&] { copy_tree(Path(source), Path(destination), options); }, ok);
        ::chmod(native(blocked).constData(), 0755);
        if (!ok)
            QSKIP("cannot run a child as the user nobody to meet a permission refusal");
        QCOMPARE(result, error.replace(u"{src}"_s, source).replace(u"{dst}"_s, destination));
        // A source that cannot be listed must leave nothing at the destination. A locked
        // sub-folder costs only itself: its neighbour "a" arrives, and not even an empty "locked"
        // folder is left behind.
        if (locked.isEmpty()) {
            QVERIFY(!QFile::exists(destination));
        } else {
            QCOMPARE(testing::read_file(destination + u"/a"_s), QByteArray("a"));
            QVERIFY(!QFile::exists(destination + u"/locked"_s));
        }
    }

    // Sets a failure that belongs to one file, no space left, against one that would meet every
    // entry, a read-only file system. Only the first is reported as a list.
    void small_file_system()
    {
        QTemporaryDir dir;
        QVERIFY2(dir.isValid(), "temporary folder");
        const QString mount_point = dir.filePath(u"mnt"_s);
        QVERIFY(QDir().mkpath(mount_point));
        // The file system holds 64 KiB, so the 1 MiB file cannot fit while the five bytes of
        // "small" can. As it is declared after `dir`, this object is destroyed before the folder
        // it is mounted in is removed.
        const TmpfsMount mount(mount_point, "size=64k,mode=0777");
        if (!mount.mounted())
            QSKIP(qPrintable(u"cannot mount a tmpfs for this test: "_s + mount.error()));
        const QString source = dir.filePath(u"source"_s);
        QVERIFY(testing::write_file(source + u"/big"_s, QByteArray(1024 * 1024, 'x')));
        QVERIFY(testing::write_file(source + u"/sub/small"_s, "small"));

        // Full: the file that does not fit fails, the others are still copied.
        const QString full = mount_point + u"/copy"_s;
        QCOMPARE(copy_error(source, full), u"Could not copy 1 entry of %1 to %2:\n%1/big -> %2/big: %3"_s.arg(
                                               source, full, testing::system_text(ENOSPC)));
        // If "big" is tried first, "small" finds room only when the space that "big" had taken is
        // free again.
        QCOMPARE(testing::read_file(full + u"/sub/small"_s), QByteArray("small"));

        // Read-only: the copy stops at once.
        QVERIFY2(mount.make_read_only(), "remount read-only");
        const QString refused = mount_point + u"/second"_s;
        // The path named is the destination alone, so the copy gave up on creating that folder.
        QCOMPARE(copy_error(source, refused), testing::system_text(EROFS) + u": "_s + refused);
        QVERIFY(QFile::exists(full + u"/sub/small"_s));
    }

    // A destination inside its own source: the copy reaches it again while
    // walking and must not descend into what it is writing.
    void never_enters_its_own_destination_data()
    {
        QTest::addColumn<unsigned>("threads");
        for (const unsigned threads : pool_sizes)
            QTest::addRow("%u thread(s)", threads) << threads;
    }

    void never_enters_its_own_destination()
    {
        QFETCH(unsigned, threads);
        QTemporaryDir dir;
        QVERIFY2(dir.isValid(), "temporary folder");
        const QString source = dir.filePath(u"src"_s);
        QVERIFY(testing::write_file(source + u"/top.txt"_s, "top"));
        QVERIFY(testing::write_file(source + u"/sub/inner.txt"_s, "inner"));
        // Walking the source leads to sub and then to sub/dest, the very folder being written. The
        // one failure expected has the destination as its source and destination/sub/dest as its
        // target.
        const QString destination = source + u"/sub/dest"_s;

        QCOMPARE(copy_error(source, destination, threads),
                 u"Could not copy 1 entry of %1 to %2:\n%2 -> %2/sub/dest: "
                 u"Is the destination of this copy: a folder is not copied into itself"_s.arg(source, destination));
        QCOMPARE(testing::read_file(destination + u"/top.txt"_s), QByteArray("top"));
        QCOMPARE(testing::read_file(destination + u"/sub/inner.txt"_s), QByteArray("inner"));
        // The refused folder must not be left behind empty inside the copy either.
        QCOMPARE(lstat_of(destination + u"/sub/dest"_s).st_ino, ino_t(0));
    }

    // Failures met by different threads in different branches come out in
    // the listing's order, the same on every run and for every pool size.
    void failures_in_listing_order()
    {
        QTemporaryDir dir;
        QVERIFY2(dir.isValid(), "temporary folder");
        const QString source = dir.filePath(u"source"_s);
        // Every branch holds two pipes, one directly inside and one in its "deeper" folder, so six
        // branches give the 12 failures expected below.
        for (int branch = 0; branch < 6; ++branch) {
            const QString folder = source + u"/branch%1/deeper%1"_s.arg(branch);
            for (int i = 0; i < 40; ++i)
                QVERIFY(testing::write_file(u"%1/file%2"_s.arg(folder).arg(i), QByteArray(i * 100, 'x')));
            QCOMPARE(::mkfifo(native(folder + u"/pipe"_s).constData(), 0644), 0);
            QCOMPARE(::mkfifo(native(source + u"/branch%1/pipe"_s.arg(branch)).constData(), 0644), 0);
        }
        const QString destination = dir.filePath(u"copy"_s);
        // The result of one thread serves as the reference, because the order in which a folder
        // lists its entries is not known beforehand.
        const QString sequential = copy_error(source, destination, 1);
        QVERIFY2(sequential.startsWith(u"Could not copy 12 entries"_s), qPrintable(sequential));
        for (int run = 0; run < 5; ++run) {
            // Every run uses the same destination, as its path is part of each message. It must be
            // removed first because copy_tree refuses one that exists.
            QVERIFY(QDir(destination).removeRecursively());
            QCOMPARE(copy_error(source, destination, 4), sequential);
        }
    }

    // A stop asked for before or during the copy ends it with the stop's
    // text, not with a list of entries.
    void stops_between_entries_data()
    {
        QTest::addColumn<unsigned>("threads");
        QTest::addColumn<bool>("during");
        for (const unsigned threads : pool_sizes) {
            QTest::addRow("before, %u thread(s)", threads) << threads << false;
            QTest::addRow("during, %u thread(s)", threads) << threads << true;
        }
    }

    void stops_between_entries()
    {
        QFETCH(unsigned, threads);
        QFETCH(bool, during);
        QTemporaryDir dir;
        QVERIFY2(dir.isValid(), "temporary folder");
        const QString source = dir.filePath(u"source"_s);
        const int files = 300;
        // Spreads the 300 files over ten folders, 30 in each, so four threads have separate
        // folders to work on.
        for (int i = 0; i < files; ++i)
            QVERIFY(testing::write_file(source + u"/d%1/f%2"_s.arg(i % 10).arg(i), "data"));
        std::stop_source stop;
        if (!during)
            stop.request_stop();
        TreeCopyOptions options;
        options.threads = threads;
        options.stop = stop.get_token();
        // With an interval above zero a quick copy could finish before the function below is
        // called often enough to ask for the stop.
        options.progress_interval = std::chrono::milliseconds(0);
        options.progress = [&](const TreeAmount &done, const TreeAmount &) {
            // Tests for 20 or more, not exactly 20, since a report may step over a number. Asking
            // for a stop again has no further effect.
            if (done.entries >= 20)
                stop.request_stop();
        };
        const QString destination = dir.filePath(u"copy"_s);
        QCOMPARE(failure_of([&] { copy_tree(Path(source), Path(destination), options); }), stopped_text());
        // In the "before" rows the destination may not exist; the iterator then finds nothing and
        // the count stays 0.
        int copied = 0;
        for (QDirIterator it(destination, QDir::Files, QDirIterator::Subdirectories); it.hasNext(); it.next())
            ++copied;
        // How many files were finished before the stop took hold depends on timing, so only a
        // count below all 300 is required.
        QVERIFY2(copied < files, qPrintable(QString::number(copied)));
    }

    // What the progress function sees: the tree's whole amount from the
    // start, and a done part that only grows and never passes it.
    void progress_counts_bytes_and_entries_data()
    {
        QTest::addColumn<unsigned>("threads");
        for (const unsigned threads : pool_sizes)
            QTest::addRow("%u thread(s)", threads) << threads;
    }

    void progress_counts_bytes_and_entries()
    {
        QFETCH(unsigned, threads);
        QTemporaryDir dir;
        QVERIFY2(dir.isValid(), "temporary folder");
        const QString source = dir.filePath(u"source"_s);
        std::uint64_t bytes = 0;
        for (int i = 0; i < 50; ++i) {
            QVERIFY(testing::write_file(source + u"/d%1/f%2"_s.arg(i % 5).arg(i), QByteArray(i * 1000, 'p')));
            // The files hold 0, 1000 and so on up to 49000 bytes, 1,225,000 together. The link
            // made below adds nothing to this sum.
            bytes += std::uint64_t(i) * 1000;
        }
        QVERIFY(QFile::link(u"d0"_s, source + u"/link"_s));
        std::vector<std::pair<TreeAmount, TreeAmount>> reports;
        TreeCopyOptions options;
        options.threads = threads;
        options.progress_interval = std::chrono::milliseconds(0);
        // Appends without a lock, so the calls must not overlap, even when four threads copy.
        options.progress = [&](const TreeAmount &done, const TreeAmount &total) { reports.emplace_back(done, total); };
        QCOMPARE(failure_of([&] { copy_tree(Path(source), Path(dir.filePath(u"copy2"_s)), options); }), QString());

        // Without any report the loop below would check nothing and pass.
        QVERIFY(!reports.empty());
        for (std::size_t i = 0; i < reports.size(); ++i) {
            const auto &[done, total] = reports[i];
            QCOMPARE(total.bytes, bytes);
            // 50 files, the five folders d0 to d4 and one link. The source folder itself is not
            // counted.
            QCOMPARE(total.entries, std::uint64_t(50 + 5 + 1));
            QVERIFY(done.bytes <= total.bytes && done.entries <= total.entries);
            if (i > 0) {
                QVERIFY(done.bytes >= reports[i - 1].first.bytes);
                QVERIFY(done.entries >= reports[i - 1].first.entries);
            }
        }
    }

  private:
    testing::HomeFixture home_;
    // Holds the tree of every kind and its copies, so it has to last for the whole run, unlike the
    // folders the other tests make for themselves.
    QTemporaryDir dir_;
    QString source_;
    // For each pool size, the copy of the tree of every kind and its error.
    std::map<unsigned, std::pair<QString, QString>> kinds_;
    bool has_device_ = false;
};

// Starts without a graphical application, so these tests need no display. The include that follows
// supplies the meta-object code for a Q_OBJECT class defined in a source file.
QTEST_GUILESS_MAIN(TestTreeCopy)
#include "test_tree_copy.moc"
