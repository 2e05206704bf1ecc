#pragma once

#include <QFile>
#include <QString>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>

namespace launchwright::testing {

// A small tmpfs mounted over a folder for one test, so a full disk and a
// read-only destination happen for root too. Unmounted when the test ends.
class TmpfsMount final {
  public:
    TmpfsMount(const QString &folder, const QByteArray &options) : folder_(QFile::encodeName(folder))
    {
        mounted_ = ::mount("tmpfs", folder_.constData(), "tmpfs", 0, options.constData()) == 0;
        error_ = mounted_ ? QString() : QString::fromLocal8Bit(std::strerror(errno));
    }
    ~TmpfsMount()
    {
        if (mounted_)
            ::umount2(folder_.constData(), MNT_DETACH);
    }
    TmpfsMount(const TmpfsMount &) = delete;
    TmpfsMount &operator=(const TmpfsMount &) = delete;

    bool mounted() const { return mounted_; }
    QString error() const { return error_; }
    bool make_read_only() const
    {
        return ::mount(nullptr, folder_.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

  private:
    QByteArray folder_;
    bool mounted_ = false;
    QString error_;
};

} // namespace launchwright::testing
