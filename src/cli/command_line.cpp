#include "cli/command_line.h"

#include "deploy/system/posix.h"
#include "deploy/system/text.h"

#include <QCoreApplication>
#include <QJsonDocument>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace launchwright {

void usage_error(const QString &text, const QString &hint)
{
    const QString name = QCoreApplication::applicationName();
    // The text may name what was typed or read: a path, an unknown option.
    QString message = QStringLiteral("%1: %2\n").arg(name, shown_text(text));
    if (!hint.isEmpty())
        message += shown_text(hint) + u'\n';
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
    std::fputs(qPrintable(QStringLiteral("%1: %2\n%3\n").arg(name, shown_text(text), hint)), stderr);
    std::exit(exit_usage);
}

QByteArray json_text(const QJsonDocument &document)
{
    const QByteArray json = document.toJson(QJsonDocument::Indented);
    // Outside strings JSON holds only ASCII, and Qt has escaped every
    // control below U+0020 inside them: what is left to escape is above
    // ASCII's printable range, inside a string.
    if (std::none_of(json.begin(), json.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x7F; }))
        return json;
    const QString text = QString::fromUtf8(json);
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        if (c.unicode() >= 0x7F && is_shown_escaped(c.unicode()))
            escaped += QStringLiteral("\\u%1").arg(uint(c.unicode()), 4, 16, QLatin1Char('0'));
        else
            escaped += c;
    }
    return escaped.toUtf8();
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
