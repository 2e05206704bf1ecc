// The SquashFS reader: any image is listed and its top entries read (as the
// profile reader reads the desktop entry and the icon), or refused with a
// DeployError, within the fuzzer's memory and time limits.
#include "deploy/appimage/squashfs_image.h"
#include "deploy/system/deploy_error.h"
#include "fuzz_input_file.h"

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace launchwright;
    const fuzzing::InputFile file(data, size);
    if (file.fd() < 0)
        return 0;
    try {
        SquashfsImage image(file.fd(), 0, size);
        std::vector<std::string> names = image.top_names();
        names.push_back(".DirIcon");
        names.push_back("usr/../.DirIcon");
        for (const std::string &name : names)
            image.read_file(name, 1u << 20);
    } catch (const DeployError &) {
    }
    return 0;
}
