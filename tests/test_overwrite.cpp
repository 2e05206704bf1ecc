#include "deploy/deploy_error.h"
#include "deploy/deployment.h"
#include "test_support.h"

#include <QCryptographicHash>
#include <QDir>
#include <QMap>
#include <QTest>
#include <QUrl>

#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace launchwright;
using namespace Qt::StringLiterals;
using launchwright::testing::ScopedEnv;
using launchwright::testing::TempHome;

namespace {

// What one entry is, as far as a user would notice a change: its kind and
// mode, and for a file its content and times, for a link its target.
QByteArray describe(const QByteArray &path, const struct stat &st)
{
    QByteArray text = QByteArray::number(st.st_mode, 8);
    if (S_ISREG(st.st_mode)) {
        // Read by the bytes of the name: a name that is not valid UTF-8 does
        // not survive decoding into a QString.
        QByteArray content;
        const int fd = ::open(path.constData(), O_RDONLY | O_NOATIME | O_CLOEXEC);
        char buffer[4096];
        for (ssize_t n; fd >= 0 && (n = ::read(fd, buffer, sizeof buffer)) > 0;)
            content.append(buffer, n);
        if (fd >= 0)
            ::close(fd);
        text += ' ' + QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex() + ' ' +
                QByteArray::number(testing::nanoseconds(st.st_mtim)) + ' ' +
                QByteArray::number(testing::nanoseconds(st.st_atim));
    } else if (S_ISLNK(st.st_mode)) {
        char target[4096];
        const ssize_t n = ::readlink(path.constData(), target, sizeof target);
        text += ' ' + QByteArray(target, n > 0 ? static_cast<int>(n) : 0) + ' ' +
                QByteArray::number(testing::nanoseconds(st.st_mtim));
    }
    return text;
}

// Every entry under `root` by its bytes relative to `root`, links not
// followed, leaving out the subtrees in `skip`.
void walk(const QByteArray &root, const QByteArray &relative, const QList<QByteArray> &skip,
          QMap<QByteArray, QByteArray> &entries)
{
    const QByteArray folder = relative.isEmpty() ? root : root + '/' + relative;
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return;
    QList<QByteArray> names;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.append(name);
    }
    ::closedir(dir);
    for (const QByteArray &name : names) {
        const QByteArray inner = relative.isEmpty() ? name : relative + '/' + name;
        if (skip.contains(root + '/' + inner))
            continue;
        struct stat st {};
        if (::lstat((root + '/' + inner).constData(), &st) != 0)
            continue;
        entries.insert(inner, describe(root + '/' + inner, st));
        if (S_ISDIR(st.st_mode))
            walk(root, inner, skip, entries);
    }
}

QMap<QByteArray, QByteArray> snapshot(const QString &root, const QStringList &skip = {})
{
    QList<QByteArray> skipped;
    for (const QString &path : skip)
        skipped.append(QFile::encodeName(path));
    QMap<QByteArray, QByteArray> entries;
    // The root itself too, so that a link moved away is seen to stay a link.
    struct stat st {};
    if (::lstat(QFile::encodeName(root).constData(), &st) != 0 || S_ISLNK(st.st_mode)) {
        entries.insert(".", describe(QFile::encodeName(root), st));
        return entries;
    }
    entries.insert(".", describe(QFile::encodeName(root), st));
    walk(QFile::encodeName(root), {}, skipped, entries);
    return entries;
}

// Builds a layout under `base`: the entries of testing::make_entries, plus
// "p:path" a named pipe, "r:path" a folder made read-only (0555), and
// "u:name" a folder whose name is `name` followed by the byte 0xff, which
// is not valid UTF-8, holding an executable "tool" and a folder "assets".
bool make_layout(const QString &base, const QStringList &entries)
{
    for (const QString &entry : entries) {
        const QByteArray path = QFile::encodeName(base + u'/' + entry.mid(2));
        if (entry.startsWith(u"p:")) {
            if (::mkfifo(path.constData(), 0644) != 0)
                return false;
        } else if (entry.startsWith(u"r:")) {
            if (::chmod(path.constData(), 0555) != 0)
                return false;
        } else if (entry.startsWith(u"u:")) {
            const QByteArray folder = path + '\xff';
            const QByteArray script = "#!/bin/sh\nexit 0\n";
            if (::mkdir(folder.constData(), 0755) != 0 || ::mkdir((folder + "/assets").constData(), 0755) != 0)
                return false;
            const int fd = ::open((folder + "/tool").constData(), O_WRONLY | O_CREAT | O_EXCL, 0755);
            if (fd < 0)
                return false;
            const bool written = ::write(fd, script.constData(), script.size()) == script.size();
            ::close(fd);
            if (!written)
                return false;
        } else if (!testing::make_entries(base, {entry})) {
            return false;
        }
    }
    return true;
}

// Removes, by the bytes of its names, a tree that QTemporaryDir cannot: it
// decodes names, and one that is not valid UTF-8 no longer names the file.
void remove_native_tree(const QByteArray &path)
{
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0)
        return;
    if (S_ISDIR(st.st_mode)) {
        ::chmod(path.constData(), 0700);
        if (DIR *dir = ::opendir(path.constData())) {
            QList<QByteArray> names;
            while (const dirent *entry = ::readdir(dir)) {
                const QByteArray name(entry->d_name);
                if (name != "." && name != "..")
                    names.append(name);
            }
            ::closedir(dir);
            for (const QByteArray &name : names)
                remove_native_tree(path + '/' + name);
        }
        ::rmdir(path.constData());
    } else {
        ::unlink(path.constData());
    }
}

// Empties `folder` by the bytes of its names when the test ends.
class NativeCleanup final {
  public:
    explicit NativeCleanup(QString folder) : folder_(QFile::encodeName(folder)) {}
    ~NativeCleanup()
    {
        remove_native_tree(folder_);
        ::mkdir(folder_.constData(), 0700);
    }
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
    for (const QString &place : changeable) {
        QString relative = QDir(base).relativeFilePath(place);
        while (relative.contains(u'/')) {
            relative = relative.section(u'/', 0, -2);
            const QByteArray key = QFile::encodeName(relative);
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
    BindMount(const QString &source, const QString &target) : target_(QFile::encodeName(target))
    {
        mounted_ = ::mount(QFile::encodeName(source).constData(), target_.constData(), nullptr, MS_BIND, nullptr) == 0;
    }
    ~BindMount()
    {
        if (mounted_)
            ::umount2(target_.constData(), MNT_DETACH);
    }
    BindMount(const BindMount &) = delete;
    BindMount &operator=(const BindMount &) = delete;

    bool mounted() const { return mounted_; }

  private:
    QByteArray target_;
    bool mounted_ = false;
};

QString run(const GeneratorConfig &config, QStringList *lines)
{
    testing::RecordingReporter recorder;
    QString failure;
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

class TestOverwrite : public QObject {
    Q_OBJECT

  private slots:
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
        QTest::addColumn<QStringList>("layout"); // make_layout entries; a last "b:from>to" bind-mounts from at to
        QTest::addColumn<QString>("failure");    // "" for success; "@" stands for the home
        QTest::addColumn<QStringList>("trashed");

        const QString tool = u"@/src/tool"_s;
        const QStringList none;
        const QString bad = u"@/par\uFFFD"_s;
        QTest::newRow("deployment folder is a link to the support folder's parent")
            << "My Tool"
            << "@/Apps" << tool << QStringList{u"@/userdata/assets"_s} << true
            << QStringList{u"f:userdata/assets/a.txt"_s, u"f:userdata/notes.txt"_s, u"l:../userdata>Apps/My-Tool"_s}
            << "Support folders must be outside the deployment directory: @/userdata/assets" << none;
        QTest::newRow("deployment folder is a link to the home")
            << "My Tool"
            << "@/Apps" << tool << QStringList{u"@/Documents"_s} << true
            << QStringList{u"f:Documents/letter.txt"_s, u"l:..>Apps/My-Tool"_s}
            << "Support folders must be outside the deployment directory: @/Documents" << none;
        QTest::newRow("deployment folder is a link into the support folder")
            << "My Tool"
            << "@/Apps" << tool << QStringList{u"@/data"_s} << false
            << QStringList{u"d:data/sub"_s, u"f:data/file.txt"_s, u"l:../data/sub>Apps/My-Tool"_s}
            << "Support folders must be outside the deployment directory: @/data" << none;
        // Neither the texts nor the resolved paths show this one; device and
        // inode do.
        QTest::newRow("deployment folder is a bind mount of the support folder's parent")
            << "My Tool"
            << "@/Apps" << tool << QStringList{u"@/userdata/assets"_s} << true
            << QStringList{u"f:userdata/assets/a.txt"_s, u"d:Apps/My-Tool"_s, u"b:userdata>Apps/My-Tool"_s}
            << "Support folders must be outside the deployment directory: @/userdata/assets" << none;
        QTest::newRow("deployment folder is a user folder of the same name")
            << "Projects"
            << "@" << tool << QStringList{u"@/src/data"_s} << true
            << QStringList{u"f:src/data/new.txt"_s, u"f:Projects/data/thesis.txt"_s, u"f:Projects/readme.txt"_s} << ""
            << QStringList{u"data"_s};
        QTest::newRow("link to a user file at the binary's place")
            << "My Tool"
            << "@/Apps" << tool << none << true
            << QStringList{u"f:user/notes.txt"_s, u"l:../../user/notes.txt>Apps/My-Tool/tool"_s} << "" << none;
        QTest::newRow("link to a user folder at the binary's place")
            << "My Tool"
            << "@/Apps" << tool << none << true
            << QStringList{u"f:user/notes.txt"_s, u"l:../../user>Apps/My-Tool/tool"_s} << "" << none;
        QTest::newRow("folder at the binary's place")
            << "My Tool"
            << "@/Apps" << tool << none << true << QStringList{u"f:Apps/My-Tool/tool/keep.txt"_s}
            << "Cannot copy the binary over a folder: @/Apps/My-Tool/tool" << none;
        QTest::newRow("named pipe at the icon's place")
            << "My Tool"
            << "@/Apps" << tool << none << true << QStringList{u"d:Apps/My-Tool"_s, u"p:Apps/My-Tool/icon.png"_s}
            << "Cannot copy the icon over a named pipe: @/Apps/My-Tool/icon.png" << none;
        QTest::newRow("read-only folder inside the earlier copy")
            << "My Tool"
            << "@/Apps" << tool << QStringList{u"@/src/assets"_s} << true
            << QStringList{u"f:src/assets/new.txt"_s, u"f:Apps/My-Tool/assets/locked/old.txt"_s,
                           u"r:Apps/My-Tool/assets/locked"_s}
            << "" << QStringList{u"assets"_s};
        QTest::newRow("support destination is a link to a user folder")
            << "My Tool"
            << "@/Apps" << tool << QStringList{u"@/src/assets"_s} << true
            << QStringList{u"f:src/assets/new.txt"_s, u"f:user/mine.txt"_s, u"l:../../user>Apps/My-Tool/assets"_s} << ""
            << QStringList{u"assets"_s};
        QTest::newRow("parent folder not valid UTF-8")
            << "My Tool" << bad << tool << none << false << QStringList{u"u:par"_s}
            << "Parent folder cannot be used: its name is not valid UTF-8: @/par\uFFFD" << none;
        QTest::newRow("binary not valid UTF-8")
            << "My Tool"
            << "@/Apps" << bad + u"/tool"_s << none << false << QStringList{u"u:par"_s}
            << "Binary cannot be used: its name is not valid UTF-8: @/par\uFFFD/tool" << none;
        QTest::newRow("support folder not valid UTF-8")
            << "My Tool"
            << "@/Apps" << tool << QStringList{bad + u"/assets"_s} << false << QStringList{u"u:par"_s}
            << "Support folder cannot be used: its name is not valid UTF-8: @/par\uFFFD/assets" << none;
        QTest::newRow("a name that really holds U+FFFD")
            << "My Tool"
            << "@/ok\uFFFD" << tool << none << false << QStringList{u"d:ok\uFFFD"_s} << "" << none;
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

        TempHome home;
        QVERIFY2(home.isValid(), "temporary home");
        const NativeCleanup cleanup(home.path());
        const QString base = QDir(home.path()).canonicalPath();
        const ScopedEnv path("PATH", QFile::encodeName(base + u"/no-tools"_s));
        QStringList entries = QStringList{u"x:src/tool"_s, u"f:src/icon.png"_s, u"d:Apps"_s} + layout;
        std::unique_ptr<BindMount> bind;
        if (!entries.isEmpty() && entries.last().startsWith(u"b:")) {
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
        config.app_name = name;
        config.overwrite = overwrite;
        for (const QString &folder : support)
            config.support_folders.emplace_back(QString(folder).replace(u'@', base));
        failure.replace(u'@', base);

        const QString target = QString(parent).replace(u'@', base) + u'/' + QString(name).replace(u' ', u'-');
        const QString trash = base + u"/.local/share/Trash"_s;
        const QStringList changeable = {target, base + u"/.local/share/applications"_s, trash};
        const auto outside_before = snapshot(base, changeable);
        const auto all_before = snapshot(base);
        QMap<QString, QMap<QByteArray, QByteArray>> replaced;
        for (const QString &entry : trashed)
            replaced.insert(entry, snapshot(target + u'/' + entry));

        QStringList lines;
        QCOMPARE(run(config, &lines), failure);
        if (!failure.isEmpty()) {
            // Refused before anything was created.
            QCOMPARE(snapshot(base), all_before);
            return;
        }
        QCOMPARE(without_ancestors(snapshot(base, changeable), outside_before, base, changeable), outside_before);
        QVERIFY(S_ISREG(testing::lstat_of(target + u"/tool"_s).st_mode));
        QCOMPARE(testing::read_file(target + u"/tool"_s), QByteArray("#!/bin/sh\nexit 0\n"));

        // What was replaced is in the Trash, whole, with the record a Trash
        // view restores it from; nothing else went there.
        const QStringList in_trash =
            QDir(trash + u"/files"_s).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
        QCOMPARE(in_trash, trashed);
        for (const QString &entry : trashed) {
            QCOMPARE(snapshot(trash + u"/files/"_s + entry), replaced.value(entry));
            const QStringList info =
                QString::fromUtf8(testing::read_file(trash + u"/info/"_s + entry + u".trashinfo"_s)).split(u'\n');
            QCOMPARE(info.value(0), u"[Trash Info]"_s);
            QCOMPARE(info.value(1),
                     u"Path="_s + QString::fromUtf8(QUrl::toPercentEncoding(target + u'/' + entry, "/")));
            QVERIFY(lines.contains(u"Moved previous support folder to the Trash: "_s + entry));
        }
    }
};

QTEST_GUILESS_MAIN(TestOverwrite)
#include "test_overwrite.moc"
