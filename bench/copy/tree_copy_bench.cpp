// Copies one folder tree with the engine's copy_tree, as the deployment does
// for a support folder:  launchwright_tree_copy_bench SOURCE DESTINATION
#include "deploy_error.h"
#include "tree_copy.h"

#include <QFile>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s SOURCE DESTINATION\n", argv[0]);
        return 2;
    }
    try {
        launchwright::copy_tree(launchwright::Path(QFile::decodeName(argv[1])),
                                launchwright::Path(QFile::decodeName(argv[2])));
    } catch (const launchwright::DeployError &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
