#include "cli/command_line.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

namespace launchwright {

void command_usage_error(const QString &command, const QString &text)
{
    const QString name = QCoreApplication::applicationName();
    const QString hint =
        QCoreApplication::translate("launchwright::CommandLine", "Try '%1 %2 --help' for more information.")
            .arg(name, command);
    std::fputs(qPrintable(QStringLiteral("%1: %2\n%3\n").arg(name, text, hint)), stderr);
    std::exit(exit_usage);
}

} // namespace launchwright
