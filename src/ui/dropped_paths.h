#pragma once

#include <QStringList>

class QMimeData;

namespace launchwright {

// What a field takes when files are dropped on it from a file manager.
enum class DropTarget {
    // One local file that is not a folder: the Binary and Icon fields.
    File,
    // One local folder: the Parent Directory field.
    Folder,
    // One or more local folders or archives: the support-folder list.
    Folders,
    // One local file or folder: the Binary field, which also takes a
    // program's folder.
    Program,
};

// The local paths that a drag carries, in its order, when all of them suit
// the target; empty when the drag is to be refused (a remote URL, a file
// where a folder belongs or the other way round, several where one belongs,
// a path that no longer exists).
QStringList dropped_paths(const QMimeData *mime, DropTarget target);

// The local path of a desktop launcher that a drag carries: exactly one
// local file, not a folder, whose name ends in ".desktop"; empty for any
// other drag. Whether it reads as a launcher is found out on the drop.
QString dropped_launcher(const QMimeData *mime);

// The local path of a program download that a drag carries: exactly one
// folder, or one file named like an archive; empty for any other drag.
QString dropped_download(const QMimeData *mime);

} // namespace launchwright
