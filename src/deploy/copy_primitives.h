#pragma once

#include <sys/stat.h>

namespace launchwright {

// What one copy run learns and reuses: whether reflinks work on the
// destination, and one bounded buffer for the read/write fallback, so that
// memory does not grow with file size and a failed clone is tried only once.
class CopyContext final {
public:
    CopyContext();
    ~CopyContext();
    CopyContext(const CopyContext &) = delete;
    CopyContext &operator=(const CopyContext &) = delete;

    // Copies the content of `in` (of `size` bytes) to `out`. Returns 0 or an
    // errno value.
    int copy_content(int in, int out, off_t size);

    // The process's file-creation mask, read once.
    mode_t umask_bits();

private:
    int read_write(int in, int out);

    bool try_clone_ = true;
    bool try_copy_range_ = true;
    int umask_ = -1;
    char *buffer_ = nullptr;
};

// Copies the extended attributes of `in` onto `out`; one the system refuses
// to set is skipped. Returns 0 or an errno value from reading them.
int copy_xattrs(int in, int out);

// Copies the content, then the times, the extended attributes and, when
// `set_mode`, all twelve permission bits of the open file `in` (whose status
// is `source`) onto the open file `out`. Returns 0 or an errno value, with
// `at_source` telling which side it concerns.
int copy_open_file(CopyContext &context, int in, const struct stat &source, int out, bool set_mode, bool &at_source);

// Gives `out` the access and modification times of `source`. Returns 0 or an errno value.
int copy_times(int out, const struct stat &source);

} // namespace launchwright
