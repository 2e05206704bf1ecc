#include "process.h"

#include "deploy_error.h"

namespace launchwright {

std::optional<Path> find_program(const QString &) { return std::nullopt; }

ProcessResult run_captured(const Path &program, const QStringList &)
{
    throw DeployError(QStringLiteral("Running tools is not available yet: %1").arg(program.text()));
}

} // namespace launchwright
