#include "file_copy.h"

#include "deploy_error.h"

namespace launchwright {

Path copy_file(const Path &, const Path &destination)
{
    throw DeployError(QStringLiteral("File copy is not available yet: %1").arg(destination.text()));
}

} // namespace launchwright
