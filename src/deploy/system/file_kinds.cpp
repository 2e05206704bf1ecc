#include "deploy/system/file_kinds.h"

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
    {S_IFIFO, DT_FIFO, "a named pipe"},
    {S_IFSOCK, DT_SOCK, "a socket"},
    {S_IFCHR, DT_CHR, "a character device"},
    {S_IFBLK, DT_BLK, "a block device"},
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
    if ((mode & S_IFMT) == S_IFDIR)
        return QStringLiteral("a folder");
    for (const SpecialKind &kind : special_kinds) {
        if ((mode & S_IFMT) == kind.format)
            return QString::fromLatin1(kind.text);
    }
    return QStringLiteral("a special file");
}

std::optional<QString> special_kind_of_type(unsigned char type)
{
    for (const SpecialKind &kind : special_kinds) {
        if (type == kind.type)
            return QString::fromLatin1(kind.text);
    }
    return std::nullopt;
}

} // namespace launchwright
