/*
 * Builds small AppImage-shaped files for tests out of a folder, mksquashfs and a ready-made ELF
 * program. A test asks appimage_tests_unavailable() first, fills a folder with make_app_folder()
 * and hands it to make_appimage(), which packs it and joins the two parts. The functions share no
 * state but the files on disk, and failures come back as a text or as false.
 */
#include "appimage_fixture.h"

#include "deploy/appimage/appimage_profile.h"

#include "test_support.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

namespace launchwright::testing {

bool mksquashfs_available()
{
    // Given folders, findExecutable() looks in these alone and not in PATH. make_appimage() has to
    // search the same list, or this answer would not hold for it.
    return !QStandardPaths::findExecutable(
                QStringLiteral("mksquashfs"),
                {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin"), QStringLiteral("/sbin")})
                .isEmpty();
}

QString marker_runtime()
{
    return QStringLiteral(LAUNCHWRIGHT_MARKER_RUNTIME);
}

QString make_appimage(const QString &path, const QString &folder, bool mark, const QStringList &options)
{
    const QString mksquashfs = QStandardPaths::findExecutable(
        QStringLiteral("mksquashfs"),
        {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin"), QStringLiteral("/sbin")});
    if (mksquashfs.isEmpty())
        return QStringLiteral("mksquashfs not found");
    QByteArray runtime = read_file(marker_runtime());
    // Bytes 8 to 10 are overwritten below, so a runtime shorter than the 16 identification bytes
    // of an ELF file is refused.
    if (runtime.size() < 16)
        return QStringLiteral("cannot read %1").arg(marker_runtime());
    if (mark) {
        runtime[8] = 'A';
        runtime[9] = 'I';
        runtime[10] = 2;
    }
    const QString image = path + QStringLiteral(".sqfs");
    QProcess process;
    // With -noappend an image left at this path is replaced; mksquashfs would otherwise add to it.
    const QStringList usual{folder,
                            image,
                            QStringLiteral("-noappend"),
                            QStringLiteral("-all-root"),
                            QStringLiteral("-no-xattrs"),
                            QStringLiteral("-quiet"),
                            QStringLiteral("-no-progress"),
                            QStringLiteral("-processors"),
                            QStringLiteral("1")};
    process.start(mksquashfs, usual + options);
    // waitForFinished() is also false when the program could not start; the exit code means
    // something only after a normal exit.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QStringLiteral("mksquashfs failed: ") + QString::fromLocal8Bit(process.readAllStandardError());
    const QByteArray squashfs = read_file(image);
    QFile::remove(image);
    if (squashfs.isEmpty())
        return QStringLiteral("mksquashfs wrote nothing");
    // No padding goes between the parts: after a runtime of 9000 bytes the SquashFS image starts
    // at offset 9000.
    if (!write_file(path, runtime + squashfs, 0755))
        return QStringLiteral("cannot write %1").arg(path);
    return QString();
}

QByteArray my_tool_entry()
{
    // The file holds "Picture\sViewer", where \s is the entry format's escape for a space. A
    // reader that ignores group headers would meet a second Name, "Other".
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=My Tool\n"
           "Name[de]=Mein Werkzeug\n"
           "GenericName=Picture\\sViewer\n"
           "Comment=Shows pictures\n"
           "Exec=my-tool %F\n"
           "Icon=my-tool\n"
           "Categories=Graphics;Viewer;\n"
           "Keywords=image;photo;\n"
           "Terminal=false\n"
           "\n"
           "[Desktop Action New]\n"
           "Name=Other\n";
}

bool make_app_folder(const QString &folder)
{
    // The link's target is relative, so it still resolves once the folder is packed. QFile::link()
    // replaces nothing, so a second call on the same folder gives false.
    return write_file(folder + QStringLiteral("/my-tool.desktop"), my_tool_entry()) &&
           write_file(folder + QStringLiteral("/my-tool.png"), tiny_png()) &&
           write_file(folder + QStringLiteral("/AppRun"), MARKER_APPRUN, 0755) &&
           QFile::link(QStringLiteral("my-tool.png"), folder + QStringLiteral("/.DirIcon"));
}

QByteArray tiny_png()
{
    return QByteArray::fromBase64(
        "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==");
}

QByteArray tiny_svg()
{
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\"><rect width=\"16\" "
           "height=\"16\" fill=\"teal\"/></svg>\n";
}

QString appimage_tests_unavailable()
{
    if (!appimage_reading_available())
        return QStringLiteral("this build reads no AppImages (libsquashfs was not found)");
    if (!mksquashfs_available())
        return QStringLiteral("mksquashfs (squashfs-tools) is needed to build the test AppImages");
    return {};
}

} // namespace launchwright::testing
