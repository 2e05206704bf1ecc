#include "cli/command_line.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

namespace launchwright {

void command_usage_error(const QString &command, const QString &text)
{
    const QString name = QCoreApplication::applicationName();
    std::fputs(
        qPrintable(QStringLiteral("%1: %2\nTry '%1 %3 --help' for more information.\n").arg(name, text, command)),
        stderr);
    std::exit(exit_usage);
}

} // namespace launchwright
