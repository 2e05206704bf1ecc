/*
 * Turns a drag's URLs into local paths, or into an empty result that means refusal. The two
 * single-path functions run the general check first, then narrow its answer by name or kind. No
 * state is kept, so each call looks at the disk afresh.
 */
#include "ui/dropped_paths.h"

#include "deploy/archive/archive_listing.h"

#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

namespace launchwright {

QStringList dropped_paths(const QMimeData *mime, DropTarget target)
{
    if (mime == nullptr || !mime->hasUrls())
        return {};
    const QList<QUrl> urls = mime->urls();
    if (urls.isEmpty() || (target != DropTarget::Folders && urls.size() != 1))
        return {};
    QStringList paths;
    for (const QUrl &url : urls) {
        // One unsuitable URL refuses the whole drag: two folders and a web link give an empty
        // list, not two paths.
        if (!url.isLocalFile())
            return {};
        const QString path = url.toLocalFile();
        const QFileInfo info(path);
        // QFileInfo follows symbolic links, so a dangling link counts as missing.
        if (!info.exists())
            return {};
        // An archive stands for the folder it unpacks to.
        const bool folder_like = info.isDir() || (info.isFile() && has_archive_name(Path(path)));
        if (target == DropTarget::File && info.isDir())
            return {};
        if (target == DropTarget::Folder && !info.isDir())
            return {};
        if (target == DropTarget::Folders && !folder_like)
            return {};
        paths << path;
    }
    return paths;
}

QString dropped_launcher(const QMimeData *mime)
{
    const QStringList paths = dropped_paths(mime, DropTarget::File);
    // The suffix match is case-sensitive: "a.DESKTOP" gives an empty string.
    if (paths.size() != 1 || !paths.first().endsWith(u".desktop"))
        return QString();
    return paths.first();
}

QString dropped_download(const QMimeData *mime)
{
    const QStringList paths = dropped_paths(mime, DropTarget::Program);
    if (paths.isEmpty())
        return QString();
    const QFileInfo info(paths.first());
    return info.isDir() || opens_as_archive(Path(paths.first())) ? paths.first() : QString();
}

} // namespace launchwright
