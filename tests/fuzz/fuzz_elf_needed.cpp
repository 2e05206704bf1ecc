// The reader of the libraries an ELF program links: any bytes give a bounded
// list of names or none, never a read past the end.
#include "deploy/appimage/elf_needed.h"
#include "fuzz_input_file.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace launchwright;
    const fuzzing::InputFile file(data, size);
    if (file.fd() < 0)
        return 0;
    if (const auto names = elf_needed(file.fd(), size)) {
        if (names->size() > NEEDED_LIMIT)
            std::abort();
        for (const QByteArray &name : *names) {
            if (name.isEmpty() || static_cast<std::size_t>(name.size()) > NEEDED_NAME_LIMIT || name.contains('\0'))
                std::abort();
        }
    }
    // The same reading from memory, as a program read out of an archive.
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    if (const auto links = elf_links(bytes)) {
        if (links->needed.size() > NEEDED_LIMIT || (links->linked_statically && !links->needed.empty()))
            std::abort();
    }
    return 0;
}
