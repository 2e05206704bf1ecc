#include "deploy_error.h"

#include "reporter.h"

#include <cstring>

namespace launchwright {

QString system_error_text(int error, const QString &path)
{
    char buffer[256];
    // GNU strerror_r returns the text, which may or may not live in buffer.
    const char *text = strerror_r(error, buffer, sizeof buffer);
    return QStringLiteral("%1: %2").arg(QString::fromLocal8Bit(text), path);
}

void throw_system_error(int error, const QString &path)
{
    throw DeployError(system_error_text(error, path));
}

void stop_point(const std::stop_token &stop)
{
    if (stop.stop_requested())
        throw DeployError(stopped_text());
}

} // namespace launchwright
