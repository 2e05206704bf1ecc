// The ELF reader that finds where an AppImage's runtime ends: any bytes give
// an extent inside the file or a DeployError, never a read past the end.
#include "deploy/appimage/elf_extent.h"
#include "deploy/system/deploy_error.h"
#include "fuzz_input_file.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace launchwright;
    if (size >= ELF_IDENT_SIZE)
        has_appimage_type2_mark(data);
    const fuzzing::InputFile file(data, size);
    if (file.fd() < 0)
        return 0;
    try {
        if (elf_extent(file.fd(), size) > size)
            std::abort();
    } catch (const DeployError &) {
    }
    return 0;
}
