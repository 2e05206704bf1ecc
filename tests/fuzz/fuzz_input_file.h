#pragma once

#include <cstddef>
#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

namespace launchwright::fuzzing {

// The fuzzer's input as an open file, for the readers that take a
// descriptor: a memory file, so that a run writes nothing to disk.
class InputFile final {
  public:
    InputFile(const std::uint8_t *data, std::size_t size)
    {
        fd_ = ::memfd_create("fuzz-input", MFD_CLOEXEC);
        std::size_t done = 0;
        while (fd_ >= 0 && done < size) {
            const ssize_t wrote = ::write(fd_, data + done, size - done);
            if (wrote <= 0) {
                ::close(fd_);
                fd_ = -1;
                break;
            }
            done += static_cast<std::size_t>(wrote);
        }
    }
    ~InputFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    InputFile(const InputFile &) = delete;
    InputFile &operator=(const InputFile &) = delete;

    // -1 when the memory file could not be made.
    int fd() const { return fd_; }

  private:
    int fd_ = -1;
};

} // namespace launchwright::fuzzing
