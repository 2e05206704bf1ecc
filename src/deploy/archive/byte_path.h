#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace launchwright {

// A path inside an archive or a program folder is kept as the bytes it was
// stored with, so that a name that is not valid in the locale's encoding
// still reaches the file system unchanged; these take it apart and show it.

// The path as text, for messages and names shown to people.
inline QString text_of(const QByteArray &path)
{
    return QFile::decodeName(path);
}

// The last part of the path, after its last "/".
inline QByteArray final_part(const QByteArray &path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

// The folder the path's last part is in; empty for a name at the top.
inline QByteArray folder_part(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash < 0 ? QByteArray() : path.left(slash);
}

} // namespace launchwright
