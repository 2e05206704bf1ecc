#include "deploy/system/replacement_file.h"

#include "deploy/deploy_error.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>

namespace launchwright {

namespace {

// A hidden name that does not depend on the destination's, so that it fits
// in a folder entry however long the destination's name is.
QByteArray temporary_name()
{
    return ".launchwright-" + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
}

} // namespace

ReplacementFile::ReplacementFile(Path destination, mode_t mode) : destination_(std::move(destination))
{
    // O_PATH: only the folder's search permission is needed, as for any
    // path inside it.
    if (const int error =
            open_at(AT_FDCWD, destination_.parent().native().constData(), O_PATH | O_DIRECTORY | O_CLOEXEC, folder_))
        throw_system_error(error, destination_.text());
    for (;;) {
        name_ = temporary_name();
        const int error = open_at(folder_.get(), name_.constData(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, file_, mode);
        if (error == 0)
            return;
        if (error != EEXIST)
            throw_system_error(error, destination_.text());
    }
}

ReplacementFile::~ReplacementFile()
{
    if (!committed_ && !name_.isEmpty())
        ::unlinkat(folder_.get(), name_.constData(), 0);
}

void ReplacementFile::commit()
{
    if (const int error = file_.close())
        throw_system_error(error, destination_.text());
    const QByteArray final_name = QFile::encodeName(destination_.final_name());
    if (const int error = rename_at(folder_.get(), name_.constData(), folder_.get(), final_name.constData()))
        throw_system_error(error, destination_.text());
    committed_ = true;
}

} // namespace launchwright
