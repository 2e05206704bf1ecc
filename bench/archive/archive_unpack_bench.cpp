// Unpacks one archive with the engine's unpack_archive, as the deployment
// does for a program download:
//   launchwright_archive_unpack_bench ARCHIVE DESTINATION [TOP_FOLDER]
#include "deploy/archive/archive_unpack.h"
#include "deploy/system/deploy_error.h"

#include <QFile>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: %s ARCHIVE DESTINATION [TOP_FOLDER]\n", argv[0]);
        return 2;
    }
    launchwright::UnpackOptions options;
    if (argc == 4)
        options.top_folder = QFile::decodeName(argv[3]);
    try {
        launchwright::unpack_archive(launchwright::Path(QFile::decodeName(argv[1])),
                                     launchwright::Path(QFile::decodeName(argv[2])), options);
    } catch (const launchwright::DeployError &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
