// Copies one folder tree with the engine's copy_tree, as the deployment does
// for a support folder:
//   launchwright_tree_copy_bench [--threads N] SOURCE DESTINATION
// Without --threads, the pool has its default size.
#include "deploy/copy/tree_copy.h"
#include "deploy/system/deploy_error.h"

#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char **argv)
{
    launchwright::TreeCopyOptions options;
    int first = 1;
    if (argc == 5 && std::strcmp(argv[1], "--threads") == 0) {
        options.threads = static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10));
        first = 3;
    }
    if (argc - first != 2 || (first == 3 && options.threads == 0)) {
        std::fprintf(stderr, "usage: %s [--threads N] SOURCE DESTINATION\n", argv[0]);
        return 2;
    }
    try {
        launchwright::copy_tree(launchwright::Path(QFile::decodeName(argv[first])),
                                launchwright::Path(QFile::decodeName(argv[first + 1])), options);
    } catch (const launchwright::DeployError &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
