#pragma once

#include <QByteArray>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace launchwright {

// A SquashFS image read in place from inside a larger file, through
// libsquashfs: listing its top folder and reading small files, following
// links only as long as they stay inside the image. Nothing is mounted,
// extracted or run. Every failure of the image itself (bad super block,
// damaged tables or compression, a loop of links) throws DeployError with
// the reason, not naming the file; so does an image whose tables claim more
// than the file holds or than a fixed ceiling allows, before the library
// allocates for them.
class SquashfsImage final {
  public:
    enum class Outcome {
        Found,
        // No such entry, or one that is not a regular file.
        Missing,
        // Larger than the limit asked for: not read.
        TooLarge,
        // A link on the way points out of the image (absolute, or above
        // its top): never followed.
        LeavesImage,
    };
    struct FileRead final {
        Outcome outcome = Outcome::Missing;
        QByteArray bytes;
    };

    // The image starts `offset` bytes into the file open as `fd`, which is
    // `file_size` bytes long and stays open while the image is used.
    SquashfsImage(int fd, std::uint64_t offset, std::uint64_t file_size);
    ~SquashfsImage();
    SquashfsImage(const SquashfsImage &) = delete;
    SquashfsImage &operator=(const SquashfsImage &) = delete;

    // The names in the image's top folder, in the image's order.
    std::vector<std::string> top_names();

    // The file at `path` (components separated by '/', from the top folder)
    // when it is a regular file of at most `limit` bytes.
    FileRead read_file(const std::string &path, std::uint64_t limit);

  private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace launchwright
