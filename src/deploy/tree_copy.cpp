#include "tree_copy.h"

#include "deploy_error.h"

namespace launchwright {

void copy_tree(const Path &, const Path &destination)
{
    throw DeployError(QStringLiteral("Folder copy is not available yet: %1").arg(destination.text()));
}

void remove_tree(const Path &folder)
{
    throw DeployError(QStringLiteral("Folder removal is not available yet: %1").arg(folder.text()));
}

} // namespace launchwright
