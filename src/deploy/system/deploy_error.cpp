/*
 * Turns error numbers and stop requests into the DeployError texts that end a run. Both
 * throw_system_error forms meet in system_error_text, so they word a failure alike.
 */
#include "deploy/system/deploy_error.h"

#include "deploy/system/posix.h"
#include "deploy/system/system_failure.h"

#include <QCoreApplication>

namespace launchwright {

QString system_error_text(int error, const QString &path)
{
    return QStringLiteral("%1: %2").arg(error_description(error), path);
}

void throw_system_error(int error, const QString &path)
{
    throw DeployError(system_error_text(error, path));
}

void throw_system_error(const SystemFailure &failure)
{
    throw_system_error(failure.error, failure.path.text());
}

QString stopped_text()
{
    return QCoreApplication::translate("launchwright::DeployError", "Deployment stopped before it finished.");
}

void stop_point(const std::stop_token &stop)
{
    // A default-constructed token never reports a stop, so work without a stop source passes.
    if (stop.stop_requested())
        throw DeployError(stopped_text());
}

} // namespace launchwright
