#include "cli/command_line.h"

#include "deploy/system/posix.h"

#include <QCoreApplication>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace launchwright {

void usage_error(const QString &text, const QString &hint)
{
    const QString name = QCoreApplication::applicationName();
    QString message = QStringLiteral("%1: %2\n").arg(name, text);
    if (!hint.isEmpty())
        message += hint + u'\n';
    message +=
        QCoreApplication::translate("launchwright::Cli", "Try '%1 --help' for more information.").arg(name) + u'\n';
    std::fputs(qPrintable(message), stderr);
    std::exit(exit_usage);
}

void command_usage_error(const QString &command, const QString &text)
{
    const QString name = QCoreApplication::applicationName();
    const QString hint =
        QCoreApplication::translate("launchwright::CommandLine", "Try '%1 %2 --help' for more information.")
            .arg(name, command);
    std::fputs(qPrintable(QStringLiteral("%1: %2\n%3\n").arg(name, text, hint)), stderr);
    std::exit(exit_usage);
}

namespace {

// The first failure of standard output, as an errno value; 0 while none.
int standard_output_error = 0;

} // namespace

void write_stream(std::FILE *stream, const QByteArray &bytes)
{
    if (std::ferror(stream))
        return;
    errno = 0;
    const std::size_t size = static_cast<std::size_t>(bytes.size());
    const bool written = std::fwrite(bytes.constData(), 1, size, stream) == size && std::fflush(stream) == 0;
    if (!written && stream == stdout && standard_output_error == 0)
        standard_output_error = errno != 0 ? errno : EIO;
}

int finish_standard_output(int status)
{
    if (std::fflush(stdout) != 0 && standard_output_error == 0)
        standard_output_error = errno != 0 ? errno : EIO;
    if (standard_output_error == 0 || standard_output_error == EPIPE)
        return status;
    std::fputs(
        qPrintable(QCoreApplication::translate("launchwright::CommandLine", "%1: cannot write to standard output: %2")
                       .arg(QCoreApplication::applicationName(), error_description(standard_output_error)) +
                   u'\n'),
        stderr);
    return status == exit_success ? exit_failure : status;
}

} // namespace launchwright
