/*
 * Translates between a mode's format bits, a listing's d_type and the words shown in messages. One
 * table of special kinds serves the three functions, so a row added there reaches all of them.
 * Regular files, folders and links are not in the table, and each function deals with them in its
 * own way.
 */
#include "deploy/system/file_kinds.h"

#include <QCoreApplication>

#include <dirent.h>
#include <sys/stat.h>

namespace launchwright {

namespace {

struct SpecialKind final {
    mode_t format;
    unsigned char type;
    const char *text;
};

// Everything that is neither a regular file, a folder nor a link: never read,
// written or copied.
constexpr SpecialKind special_kinds[] = {
    {S_IFIFO, DT_FIFO, QT_TRANSLATE_NOOP("launchwright::FileKinds", "a named pipe")},
    {S_IFSOCK, DT_SOCK, QT_TRANSLATE_NOOP("launchwright::FileKinds", "a socket")},
    {S_IFCHR, DT_CHR, QT_TRANSLATE_NOOP("launchwright::FileKinds", "a character device")},
    {S_IFBLK, DT_BLK, QT_TRANSLATE_NOOP("launchwright::FileKinds", "a block device")},
};

} // namespace

unsigned char type_of_mode(mode_t mode)
{
    switch (mode & S_IFMT) {
    case S_IFREG:
        return DT_REG;
    case S_IFDIR:
        return DT_DIR;
    case S_IFLNK:
        return DT_LNK;
    default:
        for (const SpecialKind &kind : special_kinds) {
            if ((mode & S_IFMT) == kind.format)
                return kind.type;
        }
        return DT_UNKNOWN;
    }
}

QString kind_of_mode(unsigned int mode)
{
    // The whole masked field is compared because formats share bits: S_IFBLK (060000) contains
    // both S_IFDIR (040000) and S_IFCHR (020000), so a plain bit test would confuse them.
    if ((mode & S_IFMT) == S_IFDIR)
        return QCoreApplication::translate("launchwright::FileKinds", "a folder");
    for (const SpecialKind &kind : special_kinds) {
        if ((mode & S_IFMT) == kind.format)
            return QCoreApplication::translate("launchwright::FileKinds", kind.text);
    }
    // A link ends here too, having no row in the table.
    return QCoreApplication::translate("launchwright::FileKinds", "a special file");
}

std::optional<QString> special_kind_of_type(unsigned char type)
{
    for (const SpecialKind &kind : special_kinds) {
        if (type == kind.type)
            return QCoreApplication::translate("launchwright::FileKinds", kind.text);
    }
    return std::nullopt;
}

} // namespace launchwright
