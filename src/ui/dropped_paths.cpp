#include "ui/dropped_paths.h"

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
        if (!url.isLocalFile())
            return {};
        const QString path = url.toLocalFile();
        const QFileInfo info(path);
        if (!info.exists() || info.isDir() != (target != DropTarget::File))
            return {};
        paths << path;
    }
    return paths;
}

QString dropped_launcher(const QMimeData *mime)
{
    const QStringList paths = dropped_paths(mime, DropTarget::File);
    if (paths.size() != 1 || !paths.first().endsWith(u".desktop"))
        return QString();
    return paths.first();
}

} // namespace launchwright
