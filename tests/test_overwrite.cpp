/*
 * Runs deployments in a temporary home whose layout puts the user's own files in the way, and
 * compares the directory tree before and after. A table row gives the request, the layout as short
 * text entries and the expected outcome. The test slot builds the layout, adds a tmpfs or bind
 * mount where the row asks for one, takes its snapshots, and then plans and executes the
 * deployment through one helper that turns a DeployError into text. That text decides which checks
 * follow: refused, failed halfway, or deployed. Snapshots have to be taken after the layout is
 * complete and before the run.
 */
#include "deploy/run/deployment.h"
#include "deploy/system/deploy_error.h"
#include "test_support.h"
#include "tmpfs_mount.h"

#include <QCryptographicHash>
#include <QDir>
#include <QMap>
#include <QRegularExpression>
#include <QTest>
#include <QUrl>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace launchwright;
using namespace Qt::StringLiterals;
using launchwright::testing::ScopedEnv;
using launchwright::testing::snapshot;
using launchwright::testing::TempHome;

namespace {

// Builds a layout under `base`: the entries of testing::make_entries, plus
// "p:path" a named pipe, "r:path" a folder made read-only (0555), "u:name" a
// folder whose name is `name` followed by the byte 0xff, which is not valid
// UTF-8, holding an executable "tool" and a folder "assets", "h:from>to" a
// second (hard) link to a file, "g:path" an executable script of 256 KiB,
// and "s:mode:path" a file given to nobody (root only) and then `mode`.
bool make_layout(const QString &base, const QStringList &entries)
{
    // Entries are made strictly in the order given, so one that builds on another must follow it:
    // a pipe after its folder, a hard link after its file, and a read-only folder after its
    // contents, which a plain user could not add later.
    for (const QString &entry : entries) {
        const QByteArray path = QFile::encodeName(base + u'/' + entry.mid(2));
        if (entry.startsWith(u"h:")) {
            const QStringList ends = entry.mid(2).split(u'>');
            // Both ends are paths under the base, unlike a symbolic link's target, and must lie on
            // one file system, or link() fails.
            if (::link(QFile::encodeName(base + u'/' + ends.at(0)).constData(),
                       QFile::encodeName(base + u'/' + ends.at(1)).constData()) != 0)
                return false;
        } else if (entry.startsWith(u"g:")) {
            // The size matters: 256 KiB cannot fit on the 64 KiB tmpfs of the full disk row.
            if (!testing::write_file(base + u'/' + entry.mid(2),
                                     "#!/bin/sh\nexit 0\n" + QByteArray(256 * 1024, '#') + '\n', 0755))
                return false;
        } else if (entry.startsWith(u"s:")) {
            // Everything from the third field on is the path: "s:4755:src/tool" splits into the
            // tag, the octal mode 4755 and src/tool.
            const QByteArray file = QFile::encodeName(base + u'/' + entry.section(u':', 2));
            // The owner is changed before the mode because Linux clears the set-id bits of an
            // executable on chown; the other way round, 4755 would end as 755.
            if (::chown(file.constData(), 65534, 65534) != 0 ||
                ::chmod(file.constData(), static_cast<mode_t>(entry.section(u':', 1, 1).toInt(nullptr, 8))) != 0)
                return false;
        } else if (entry.startsWith(u"p:")) {
            if (::mkfifo(path.constData(), 0644) != 0)
                return false;
        } else if (entry.startsWith(u"r:")) {
            if (::chmod(path.constData(), 0555) != 0)
                return false;
        } else if (entry.startsWith(u"u:")) {
            // The byte is appended after encoding, since no QString encodes to a lone 0xff. From
            // here on the names are handled as bytes with POSIX calls.
            const QByteArray folder = path + '\xff';
            const QByteArray script = "#!/bin/sh\nexit 0\n";
            if (::mkdir(folder.constData(), 0755) != 0 || ::mkdir((folder + "/assets").constData(), 0755) != 0)
                return false;
            const int fd = ::open((folder + "/tool").constData(), O_WRONLY | O_CREAT | O_EXCL, 0755);
            if (fd < 0)
                return false;
            // A short write counts as a failure too; the result is kept so that the descriptor is
            // closed before returning.
            const bool written = ::write(fd, script.constData(), script.size()) == script.size();
            ::close(fd);
            if (!written)
                return false;
        } else if (!testing::make_entries(base, {entry})) {
            // The remaining tags go to the shared helper one entry at a time, which keeps their
            // order among the entries handled here.
            return false;
        }
    }
    return true;
}

// Removes, by the bytes of its names, a tree that QTemporaryDir cannot: it
// decodes names, and one that is not valid UTF-8 no longer names the file.
void remove_native_tree(const QByteArray &path)
{
    // lstat looks at a link itself, so a link to a folder is unlinked below and the folder it
    // points to is not entered. A path that does not exist is passed over.
    struct stat st = {};
    if (::lstat(path.constData(), &st) != 0)
        return;
    // Folders made read-only by a layout must become writable first, or a plain user could not
    // unlink what they hold. The folder itself goes last, as rmdir needs it empty.
    if (S_ISDIR(st.st_mode)) {
        ::chmod(path.constData(), 0700);
        for (const QByteArray &name : testing::native_entry_names(path))
            remove_native_tree(path + '/' + name);
        ::rmdir(path.constData());
    } else {
        ::unlink(path.constData());
    }
}

// Empties `folder` by the bytes of its names when the test ends.
class NativeCleanup final {
  public:
    // The path is kept as bytes, ready for the system calls in the destructor.
    explicit NativeCleanup(QString folder) : folder_(QFile::encodeName(folder)) {}
    ~NativeCleanup()
    {
        // This removes the folder itself as well, so it is made again, empty and open to its owner
        // alone. The path then still names a folder when cleanup() runs after the test slot.
        remove_native_tree(folder_);
        ::mkdir(folder_.constData(), 0700);
    }
    // A copy would empty the folder as soon as the first of the two objects ended, perhaps in the
    // middle of a test.
    NativeCleanup(const NativeCleanup &) = delete;
    NativeCleanup &operator=(const NativeCleanup &) = delete;

  private:
    QByteArray folder_;
};

// The entries of `after` without the folders that lead to a changeable
// place: creating the launcher folder may create ~/.local/share.
QMap<QByteArray, QByteArray> without_ancestors(QMap<QByteArray, QByteArray> after,
                                               const QMap<QByteArray, QByteArray> &before, const QString &base,
                                               const QStringList &changeable)
{
    // The places themselves are left out by the snapshot already; what remains to drop is the
    // folders above them that the run had to create.
    for (const QString &place : changeable) {
        QString relative = QDir(base).relativeFilePath(place);
        // Goes up one folder at a time until the path has a single part:
        // ".local/share/applications" gives ".local/share" and then ".local". A place directly in
        // the base has no folder to drop.
        while (relative.contains(u'/')) {
            relative = relative.section(u'/', 0, -2);
            const QByteArray key = QFile::encodeName(relative);
            // A folder that existed before stays in the map, so a change to it still makes the
            // comparison fail.
            if (!before.contains(key))
                after.remove(key);
        }
    }
    return after;
}

// Mounts `source` again at `target` for one test (root only); unmounted
// when the test ends.
class BindMount final {
  public:
    // A failed mount does not stop the test here; the caller has to ask mounted() and skip the
    // row.
    BindMount(const QString &source, const QString &target) : target_(QFile::encodeName(target))
    {
        // For a bind mount the kernel ignores the file system type and the data, hence the null
        // pointers.
        mounted_ = ::mount(QFile::encodeName(source).constData(), target_.constData(), nullptr, MS_BIND, nullptr) == 0;
    }
    ~BindMount()
    {
        // MNT_DETACH takes the mount out of the tree even while something still uses it. Left in
        // place, it would lead the removal of the home into the source folder.
        if (mounted_)
            ::umount2(target_.constData(), MNT_DETACH);
    }
    // A second owner would unmount the target a second time.
    BindMount(const BindMount &) = delete;
    BindMount &operator=(const BindMount &) = delete;

    bool mounted() const { return mounted_; }

  private:
    QByteArray target_;
    bool mounted_ = false;
};

// Plans and deploys in one go and returns the error message, or an empty string on success. The
// reported lines are handed over in both cases. Exceptions other than DeployError pass through to
// the caller.
QString run(const GeneratorConfig &config, QStringList *lines)
{
    testing::RecordingReporter recorder;
    QString failure;
    // Planning and executing share one try block, so the message alone does not tell which of them
    // failed; the test finds out by comparing snapshots.
    try {
        const DeploymentPlan plan = check_and_plan(config, recorder.reporter());
        execute_plan(config, plan, recorder.reporter());
    } catch (const DeployError &error) {
        failure = error.message();
    }
    *lines = recorder.lines;
    return failure;
}

} // namespace

// Holds the temporary home that the rows share by name but not by content: Qt Test calls init()
// and cleanup() around each row, so every row starts with a home of its own.
class TestOverwrite : public QObject {
    Q_OBJECT

  private slots:
    // When this check fails, Qt Test does not run the row, so no deployment is tried without a
    // temporary home.
    void init() { QVERIFY2(home_.start(), "temporary home"); }
    void cleanup() { home_.stop(); }

    // Layouts in which a careless deployment would delete, replace or write
    // into files the user made. Each is either refused before anything is
    // created, or deploys while everything outside the deployment folder, the
    // launcher folder and the Trash stays exactly as it was, and whatever it
    // replaces in the deployment folder is found whole in the Trash.
    void hostile_layouts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QString>("binary");
        QTest::addColumn<QStringList>("support");
        QTest::addColumn<bool>("overwrite");
        // make_layout entries ("@" for the home); a last "b:from>to"
        // bind-mounts from at to; "t:path=options" mounts a tmpfs there,
        // for the entries after it
        QTest::addColumn<QStringList>("layout");
        // "" for success; "@" stands for the home; a leading "*" for a failure
        // after the folders were made, which leaves the earlier deployment
        // as it was
        QTest::addColumn<QString>("failure");
        // For example "assets" keeps its name in the Trash, while "long>lon" stood as "long" and
        // must be found there as "lon".
        QTest::addColumn<QStringList>("trashed"); // names in the Trash; "name>cut" when it is cut there
        QTest::addColumn<QStringList>("modes");   // "path=octal" of entries after a successful run

        const QString tool = u"@/src/tool"_s;
        const QStringList none;
        // This is how the folder made by "u:par" reads once decoded: the byte 0xff becomes U+FFFD.
        // Encoded again, the text names a different path, which does not exist.
        const QString bad = u"@/par\uFFFD"_s;
        // In "l:target>place" the target is relative to the folder of the link, so ../userdata
        // seen from Apps is @/userdata. The destination Apps/My-Tool/assets would then be the
        // support folder itself, and replacing it would take away the source.
        QTest::newRow("deployment folder is a link to the support folder's parent")
            << "My Tool"
            << "@/Apps" << tool << QStringList{u"@/userdata/assets"_s} << true
            << QStringList{u"f:userdata/assets/a.txt"_s, u"f:userdata/notes.txt"_s, u"l:../userdata>Apps/My-Tool"_s}
            << "Support folders must be outside the deployment directory: @/userdata/assets" << none << none;
        QTest::newRow("deployment folder is a link to the home")
            << "My Tool"
            << "@/Apps" << tool << QStringList{u"@/Documents"_s} << true
            << QStringList{u"f:Documents/letter.txt"_s, u"l:..>Apps/My-Tool"_s}
            << "Support folders must be outside the deployment directory: @/Documents" << none << none;
        // The reverse case: here the destination lies inside the source, so a copy would be
        // writing into the folder it is reading.
        QTest::newRow("deployment folder is a link into the support folder")
            << "My Tool"
            << "@/Apps" << tool << QStringList{u"@/data"_s} << false
            << QStringList{u"d:data/sub"_s, u"f:data/file.txt"_s, u"l:../data/sub>Apps/My-Tool"_s}
            << "Support folders must be outside the deployment directory: @/data" << none << none;
        // Neither the texts nor the resolved paths show this one; device and
        // inode do.
        QTest::newRow("deployment folder is a bind mount of the support folder's parent")
            << "My Tool"
            << "@/Apps" << tool << QStringList{u"@/userdata/assets"_s} << true
            << QStringList{u"f:userdata/assets/a.txt"_s, u"d:Apps/My-Tool"_s, u"b:userdata>Apps/My-Tool"_s}
            << "Support folders must be outside the deployment directory: @/userdata/assets" << none << none;
        // The parent is the home and the name is Projects, so the user's existing folder becomes
        // the target. Its data folder gives way to the new one and must turn up in the Trash with
        // thesis.txt in it.
        QTest::newRow("deployment folder is a user folder of the same name")
            << "Projects"
            << "@" << tool << QStringList{u"@/src/data"_s} << true
            << QStringList{u"f:src/data/new.txt"_s, u"f:Projects/data/thesis.txt"_s, u"f:Projects/readme.txt"_s} << ""
            << QStringList{u"data"_s} << none;
        // The link is to be replaced by a regular file. Opened for writing it would lead to
        // notes.txt, which the snapshot of everything outside guards.
        QTest::newRow("link to a user file at the binary's place")
            << "My Tool"
            << "@/Apps" << tool << none << true
            << QStringList{u"f:user/notes.txt"_s, u"l:../../user/notes.txt>Apps/My-Tool/tool"_s} << "" << none << none;
        QTest::newRow("link to a user folder at the binary's place")
            << "My Tool"
            << "@/Apps" << tool << none << true
            << QStringList{u"f:user/notes.txt"_s, u"l:../../user>Apps/My-Tool/tool"_s} << "" << none << none;
        // Overwrite does not cover a change of kind: a folder in the way of a file is refused, and
        // keep.txt stays.
        QTest::newRow("folder at the binary's place")
            << "My Tool"
            << "@/Apps" << tool << none << true << QStringList{u"f:Apps/My-Tool/tool/keep.txt"_s}
            << "Cannot copy the binary over a folder: @/Apps/My-Tool/tool" << none << none;
        // Opening a pipe for writing waits until someone reads from it, so a copy that went ahead
        // could hang instead of failing.
        QTest::newRow("named pipe at the icon's place")
            << "My Tool"
            << "@/Apps" << tool << none << true << QStringList{u"d:Apps/My-Tool"_s, u"p:Apps/My-Tool/icon.png"_s}
            << "Cannot copy the icon over a named pipe: @/Apps/My-Tool/icon.png" << none << none;
        // A plain user could not delete old.txt from the locked folder, so the earlier copy has to
        // reach the Trash without being taken apart.
        QTest::newRow("read-only folder inside the earlier copy")
            << "My Tool"
            << "@/Apps" << tool << QStringList{u"@/src/assets"_s} << true
            << QStringList{u"f:src/assets/new.txt"_s, u"f:Apps/My-Tool/assets/locked/old.txt"_s,
                           u"r:Apps/My-Tool/assets/locked"_s}
            << "" << QStringList{u"assets"_s} << none;
        // The link goes to the Trash as a link; the folder behind it and mine.txt stay where they
        // are.
        QTest::newRow("support destination is a link to a user folder")
            << "My Tool"
            << "@/Apps" << tool << QStringList{u"@/src/assets"_s} << true
            << QStringList{u"f:src/assets/new.txt"_s, u"f:user/mine.txt"_s, u"l:../../user>Apps/My-Tool/assets"_s} << ""
            << QStringList{u"assets"_s} << none;
        QTest::newRow("parent folder not valid UTF-8")
            << "My Tool" << bad << tool << none << false << QStringList{u"u:par"_s}
            << "Parent folder cannot be used: its name is not valid UTF-8: @/par\uFFFD" << none << none;
        QTest::newRow("binary not valid UTF-8")
            << "My Tool"
            << "@/Apps" << bad + u"/tool"_s << none << false << QStringList{u"u:par"_s}
            << "Binary cannot be used: its name is not valid UTF-8: @/par\uFFFD/tool" << none << none;
        QTest::newRow("support folder not valid UTF-8")
            << "My Tool"
            << "@/Apps" << tool << QStringList{bad + u"/assets"_s} << false << QStringList{u"u:par"_s}
            << "Support folder cannot be used: its name is not valid UTF-8: @/par\uFFFD/assets" << none << none;
        // The character itself is valid UTF-8, so its presence in a name is no reason to refuse:
        // what counts is whether the name on disk is really that one.
        QTest::newRow("a name that really holds U+FFFD")
            << "My Tool"
            << "@/ok\uFFFD" << tool << none << false << QStringList{u"d:ok\uFFFD"_s} << "" << none << none;

        const QString launcher = u".local/share/applications/My-Tool.desktop"_s;
        // File names are limited to 255 bytes on common Linux file systems, and ".trashinfo" adds
        // 10. A name of 250 would need 260, so the last row expects it cut to 245.
        const QString long_name = u"n"_s.repeated(250);
        // A link at the launcher's place is replaced by name and goes to the
        // Trash as a link; what it points to is not written.
        QTest::newRow("link to a user file at the launcher's place")
            << "My Tool"
            << "@/Apps" << tool << none << false << QStringList{u"f:notes"_s, u"l:../../../notes>"_s + launcher} << ""
            << QStringList{u"My-Tool.desktop"_s} << none;
        QTest::newRow("absolute link to a user file at the launcher's place")
            << "My Tool"
            << "@/Apps" << tool << none << true << QStringList{u"f:notes"_s, u"l:@/notes>"_s + launcher} << ""
            << QStringList{u"My-Tool.desktop"_s} << none;
        // The overwrite flag does not govern the launcher: with it off, the file in the way still
        // goes to the Trash and the deployment succeeds.
        QTest::newRow("launcher made by hand, without overwrite")
            << "My Tool"
            << "@/Apps" << tool << none << false << QStringList{u"f:"_s + launcher} << ""
            << QStringList{u"My-Tool.desktop"_s} << none;
        QTest::newRow("launcher made by hand, with overwrite")
            << "My Tool"
            << "@/Apps" << tool << none << true << QStringList{u"f:"_s + launcher} << ""
            << QStringList{u"My-Tool.desktop"_s} << none;
        // A larger program on a full disk: the earlier one stays whole and
        // nothing partial is left.
        QTest::newRow("full disk while replacing the program")
            << "My Tool"
            << "@/Apps" << u"@/src/big/tool"_s << none << true
            << QStringList{u"g:src/big/tool"_s, u"t:Apps=size=64k"_s, u"x:Apps/My-Tool/tool"_s,
                           u"f:Apps/My-Tool/icon.png"_s}
            << u"*"_s + testing::system_text(ENOSPC) + u": @/Apps/My-Tool/tool"_s << none << none;
        // Both names share one inode, so writing into the program in place would change notes as
        // well. The new file has to take over the name instead.
        QTest::newRow("hard link to a user file at the binary's place")
            << "My Tool"
            << "@/Apps" << tool << none << true
            << QStringList{u"f:notes"_s, u"d:Apps/My-Tool"_s, u"h:notes>Apps/My-Tool/tool"_s} << "" << none << none;
        // The mode belongs to the inode too: setting 644 on the icon in place would also take the
        // execute permission from notes.
        QTest::newRow("hard link to a user file at the icon's place")
            << "My Tool"
            << "@/Apps" << tool << none << true
            << QStringList{u"x:notes"_s, u"d:Apps/My-Tool"_s, u"h:notes>Apps/My-Tool/icon.png"_s} << "" << none
            << QStringList{u"Apps/My-Tool/icon.png=644"_s};
        // Deployed by root, another user's set-id files become root's and
        // must not keep their set-id bits.
        QTest::newRow("set-user-ID program and set-id support file of another user")
            << "My Tool"
            << "@/Apps" << tool << QStringList{u"@/src/assets"_s} << false
            << QStringList{u"s:4755:src/tool"_s, u"x:src/assets/helper"_s, u"s:6755:src/assets/helper"_s} << "" << none
            << QStringList{u"Apps/My-Tool/tool=755"_s, u"Apps/My-Tool/assets/helper=755"_s};
        // The launcher would start, and the permission repair change, a file
        // outside the deployment.
        QTest::newRow("binary in a support folder, relative link leaving it")
            << "My Tool"
            << "@/Apps" << u"@/pkg/tool"_s << QStringList{u"@/pkg"_s} << false
            << QStringList{u"f:notes"_s, u"f:pkg/data.txt"_s, u"l:../notes>pkg/tool"_s}
            << "Binary @/Apps/My-Tool/pkg/tool would lead outside the deployment folder: the link "
               "@/Apps/My-Tool/pkg/tool points to ../notes"
            << none << none;
        QTest::newRow("binary in a support folder, absolute link")
            << "My Tool"
            << "@/Apps" << u"@/pkg/bin/tool"_s << QStringList{u"@/pkg"_s} << false
            << QStringList{u"f:notes"_s, u"d:pkg/bin"_s, u"l:@/notes>pkg/bin/tool"_s}
            << "Binary @/Apps/My-Tool/pkg/bin/tool would lead outside the deployment folder: the link "
               "@/Apps/My-Tool/pkg/bin/tool points to @/notes"
            << none << none;
        // The text "lib/tool" stays inside the package; it is the folder link lib on the way that
        // leaves it. Each step of the path therefore has to be checked, and the message names lib,
        // not tool.
        QTest::newRow("binary in a support folder, link through a folder link leaving it")
            << "My Tool"
            << "@/Apps" << u"@/pkg/tool"_s << QStringList{u"@/pkg"_s} << false
            << QStringList{u"x:user/bin/tool"_s, u"l:../user/bin>pkg/lib"_s, u"l:lib/tool>pkg/tool"_s}
            << "Binary @/Apps/My-Tool/pkg/tool would lead outside the deployment folder: the link "
               "@/Apps/My-Tool/pkg/lib points to ../user/bin"
            << none << none;
        // Final names must differ, case included; found while planning.
        QTest::newRow("binary and icon of the same name")
            << "My Tool"
            << "@/Apps" << u"@/other/icon.png"_s << none << true << QStringList{u"x:other/icon.png"_s}
            << "Binary @/other/icon.png and icon @/src/icon.png would both be deployed as @/Apps/My-Tool/icon.png."
            << none << none;
        // Overwrite is on and does not help, because the clash is between two sources of the same
        // deployment and not with an earlier one.
        QTest::newRow("binary named like a support folder, with overwrite")
            << "My Tool"
            << "@/Apps" << tool << QStringList{u"@/other/tool"_s} << true << QStringList{u"f:other/tool/a.txt"_s}
            << "Binary @/src/tool and support folder @/other/tool would both be deployed as @/Apps/My-Tool/tool."
            << none << none;
        QTest::newRow("icon named like a support folder")
            << "My Tool"
            << "@/Apps" << tool << QStringList{u"@/other/icon.png"_s} << false
            << QStringList{u"f:other/icon.png/a.txt"_s}
            << "Icon @/src/icon.png and support folder @/other/icon.png would both be deployed as "
               "@/Apps/My-Tool/icon.png."
            << none << none;
        // On a case-sensitive file system "tool" and "Tool" are two entries, so both are deployed
        // and nothing is replaced.
        QTest::newRow("support folder differing from the binary in case only")
            << "My Tool"
            << "@/Apps" << tool << QStringList{u"@/other/Tool"_s} << false << QStringList{u"f:other/Tool/a.txt"_s} << ""
            << none << none;
        // Folders that must never be the deployment folder.
        QTest::newRow("deployment folder is the home")
            << "My Tool"
            << "@/Apps" << tool << none << true << QStringList{u"l:..>Apps/My-Tool"_s}
            << "Cannot deploy into @/Apps/My-Tool: it is the home folder or a folder that holds it." << none << none;
        // The root folder holds the home, so being the same folder cannot be the sole test;
        // folders above it count as well.
        QTest::newRow("deployment folder is above the home")
            << "My Tool"
            << "@/Apps" << tool << none << true << QStringList{u"l:/>Apps/My-Tool"_s}
            << "Cannot deploy into @/Apps/My-Tool: it is the home folder or a folder that holds it." << none << none;
        // No link is needed here: the parent and the name together spell the path of the Trash.
        QTest::newRow("deployment folder is the Trash")
            << "Trash"
            << "@/.local/share" << tool << none << true
            << QStringList{u"f:.local/share/Trash/files/old.txt"_s, u"f:.local/share/Trash/info/old.txt.trashinfo"_s}
            << "Cannot deploy into @/.local/share/Trash: it is the Trash, lies inside it or holds it." << none << none;
        QTest::newRow("deployment folder inside the Trash")
            << "My Tool"
            << "@/.local/share/Trash/files" << tool << none << true
            << QStringList{u"f:.local/share/Trash/files/My-Tool/a"_s}
            << "Cannot deploy into @/.local/share/Trash/files/My-Tool: it is the Trash, lies inside it or holds it."
            << none << none;
        QTest::newRow("deployment folder is the launcher folder")
            << "applications"
            << "@/.local/share" << tool << none << true << QStringList{u"f:"_s + launcher}
            << "Cannot deploy into @/.local/share/applications: it is the launcher folder "
               "@/.local/share/applications, lies inside it or holds it."
            << none << none;
        // Its information file's name would be too long for the Trash.
        QTest::newRow("support folder of 250 bytes replaced")
            << "My Tool"
            << "@/Apps" << tool << QStringList{u"@/src/"_s + long_name} << true
            << QStringList{u"f:src/"_s + long_name + u"/new.txt"_s, u"f:Apps/My-Tool/"_s + long_name + u"/old.txt"_s}
            << "" << QStringList{long_name + u'>' + long_name.left(245)} << none;
    }

    void hostile_layouts()
    {
        QFETCH(QString, name);
        QFETCH(QString, parent);
        QFETCH(QString, binary);
        QFETCH(QStringList, support);
        QFETCH(bool, overwrite);
        QFETCH(QStringList, layout);
        QFETCH(QString, failure);
        QFETCH(QStringList, trashed);
        QFETCH(QStringList, modes);

        const TempHome &home = home_;
        // Declared before the mounts, so it is destroyed after them: the home is emptied once
        // nothing is mounted in it.
        const NativeCleanup cleanup(home.path());
        // Links on the way to the temporary folder are resolved once here, so the paths and
        // messages built from the base do not depend on where the system keeps such folders.
        const QString base = QDir(home.path()).canonicalPath();
        // No row creates this folder, so a program looked up through PATH is not found and the
        // outcome does not depend on what the machine has installed.
        const ScopedEnv path("PATH", QFile::encodeName(base + u"/no-tools"_s));
        // Every row starts from these three entries and may build on them, as the set-id row does
        // when it changes the owner and mode of src/tool.
        QStringList entries = QStringList{u"x:src/tool"_s, u"f:src/icon.png"_s, u"d:Apps"_s};
        for (const QString &entry : layout)
            entries.append(QString(entry).replace(u'@', base));
        // Checked before anything is made, so that a plain user gets a skipped row and not a
        // failed chown or mount.
        if (::geteuid() != 0 && !entries.filter(QRegularExpression(u"^[stb]:"_s)).isEmpty())
            QSKIP("giving files to another user and mounting need root");
        // The entries before a tmpfs are made beneath it, the rest on it.
        std::unique_ptr<testing::TmpfsMount> tmpfs;
        // In the full disk row the tmpfs entry has index 4. The four entries before it are made
        // first, which include the mount point Apps; the two after it, the earlier program and
        // icon, end up on the small disk.
        for (qsizetype i = 0; i < entries.size(); ++i) {
            if (!entries.at(i).startsWith(u"t:"))
                continue;
            QVERIFY(make_layout(base, entries.first(i)));
            // Cut at the first "=" alone: "Apps=size=64k" gives the folder Apps and the option
            // size=64k.
            const QString mount = entries.at(i).mid(2);
            tmpfs = std::make_unique<testing::TmpfsMount>(base + u'/' + mount.section(u'=', 0, 0),
                                                          mount.section(u'=', 1).toUtf8());
            // Being root is not always enough, for instance in a container, so this too skips the
            // row.
            if (!tmpfs->mounted())
                QSKIP(qPrintable(u"cannot mount a tmpfs for this test: "_s + tmpfs->error()));
            entries = entries.mid(i + 1);
            // The list and its indexes have just changed, so the loop must not go on; a row can
            // have one tmpfs.
            break;
        }
        std::unique_ptr<BindMount> bind;
        if (!entries.isEmpty() && entries.last().startsWith(u"b:")) {
            // Taken off the list before the layout is made, as make_layout does not know this tag.
            // Source and mount point must both exist before the mount, which is why it has to be
            // the last entry.
            const QStringList ends = entries.takeLast().mid(2).split(u'>');
            QVERIFY(make_layout(base, entries));
            bind = std::make_unique<BindMount>(base + u'/' + ends.at(0), base + u'/' + ends.at(1));
            if (!bind->mounted())
                QSKIP("a bind mount needs root");
        } else {
            QVERIFY(make_layout(base, entries));
        }

        GeneratorConfig config = testing::my_tool_request(
            QString(binary).replace(u'@', base), base + u"/src/icon.png"_s, QString(parent).replace(u'@', base));
        config.entry.name = name;
        config.overwrite = overwrite;
        for (const QString &folder : support)
            config.support_folders.emplace_back(QString(folder).replace(u'@', base));
        // A leading "*" is left in place, as it selects the checks after the run.
        failure.replace(u'@', base);

        // Replacing blanks is enough for the names in the table. A name with other characters that
        // a slug drops would need the full rule here.
        const QString target = QString(parent).replace(u'@', base) + u'/' + QString(name).replace(u' ', u'-');
        const QString trash = base + u"/.local/share/Trash"_s;
        const QStringList changeable = {target, base + u"/.local/share/applications"_s, trash};
        const QString launchers = base + u"/.local/share/applications"_s;
        // Three views of the same moment: everything but the changeable places, the whole home for
        // refusals, and the deployment folder for failures halfway.
        const auto outside_before = snapshot(base, changeable);
        const auto all_before = snapshot(base);
        const auto target_before = snapshot(target);
        // Where each trashed entry stood: a launcher in the launcher folder,
        // anything else in the deployment folder.
        const auto original_of = [&](const QString &entry) {
            // The part before ">" is the name at the original place, and the last part is the name
            // in the Trash. Without ">" both are the whole entry.
            const QString original = entry.section(u'>', 0, 0);
            return (original.endsWith(u".desktop") ? launchers : target) + u'/' + original;
        };
        // Recorded now, because after the run these entries have left their original places.
        QMap<QString, QMap<QByteArray, QByteArray>> replaced;
        for (const QString &entry : trashed)
            replaced.insert(entry, snapshot(original_of(entry)));

        QStringList lines;
        const QString outcome = run(config, &lines);
        if (failure.startsWith(u'*')) {
            // Failed while deploying: nothing outside changed, and the
            // earlier deployment is as it was, with nothing partial beside it.
            QCOMPARE(outcome, failure.mid(1));
            // Folders created on the way to the changeable places are allowed to remain after a
            // failure.
            QCOMPARE(without_ancestors(snapshot(base, changeable), outside_before, base, changeable), outside_before);
            QCOMPARE(snapshot(target), target_before);
            return;
        }
        // Compared before the branch, so an unexpected error shows its message instead of a
        // difference in some file.
        QCOMPARE(outcome, failure);
        if (!failure.isEmpty()) {
            // Refused before anything was created.
            QCOMPARE(snapshot(base), all_before);
            return;
        }
        QCOMPARE(without_ancestors(snapshot(base, changeable), outside_before, base, changeable), outside_before);
        // lstat and not stat: a link left at this place would pass the content check below while
        // the program still lay elsewhere. A row that succeeds must therefore use a binary named
        // tool, directly in the deployment folder.
        QVERIFY(S_ISREG(testing::lstat_of(target + u"/tool"_s).st_mode));
        QCOMPARE(testing::read_file(target + u"/tool"_s), QByteArray("#!/bin/sh\nexit 0\n"));
        QVERIFY(testing::read_file(launchers + u'/' + QString(name).replace(u' ', u'-') + u".desktop"_s)
                    .startsWith("[Desktop Entry]\n"));
        // The mask 07777 includes the set-id bits, so a program that kept its bit would read
        // "4755" and not match "755".
        for (const QString &entry : modes)
            QCOMPARE(QString::number(testing::lstat_of(base + u'/' + entry.section(u'=', 0, 0)).st_mode & 07777, 8),
                     entry.section(u'=', 1));

        // What was replaced is in the Trash, whole, with the record a Trash
        // view restores it from; nothing else went there.
        QStringList in_trash =
            QDir(trash + u"/files"_s).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
        // The listing needs QDir::System to show links that lead nowhere. The link ../../user, for
        // one, no longer finds its folder once it lies in the Trash.
        QStringList expected;
        for (const QString &entry : trashed)
            expected.append(entry.section(u'>', -1));
        // Both lists are sorted, as a row need not follow the order of the listing. Comparing them
        // whole also catches an entry that should not be there.
        in_trash.sort();
        expected.sort();
        QCOMPARE(in_trash, expected);
        for (const QString &entry : trashed) {
            const QString in_name = entry.section(u'>', -1);
            // Compares the moved entry with its state before the run, under the name it has in the
            // Trash.
            QCOMPARE(snapshot(trash + u"/files/"_s + in_name), replaced.value(entry));
            const QStringList info =
                QString::fromUtf8(testing::read_file(trash + u"/info/"_s + in_name + u".trashinfo"_s)).split(u'\n');
            QCOMPARE(info.value(0), u"[Trash Info]"_s);
            // The record holds the full original path, even when the name in the Trash was cut. It
            // is percent-encoded except for the slashes, so a blank would read %20.
            QCOMPARE(info.value(1), u"Path="_s + QString::fromUtf8(QUrl::toPercentEncoding(original_of(entry), "/")));
            const QString moved = in_name.endsWith(u".desktop") ? u"Moved previous launcher to the Trash: "_s
                                                                : u"Moved previous support folder to the Trash: "_s;
            // The message gives the original name, so the long support folder is reported with its
            // 250 characters and not with the 245 left in the Trash.
            QVERIFY(lines.contains(moved + entry.section(u'>', 0, 0)));
        }
    }

  private:
    // Started and stopped by init() and cleanup(); the test slot just borrows it, so it must not
    // outlive that pair.
    testing::HomeFixture home_;
};

QTEST_GUILESS_MAIN(TestOverwrite)
#include "test_overwrite.moc"
