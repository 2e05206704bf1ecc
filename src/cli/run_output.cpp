#include "cli/run_output.h"

#include "cli/command_line.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace launchwright {

namespace {

constexpr int bar_width = 30;

// The engine words its refusals for the window, whose switch is the check
// box "Overwrite matching files"; on the command line that switch is
// --overwrite. The engine's hints are lines of their own, translated apart,
// so they are found in any language.
QString for_command_line(QString message)
{
    message.replace(
        QCoreApplication::translate("launchwright::DeploymentPlan", "Enable overwrite to replace matching files."),
        QCoreApplication::translate("launchwright::RunOutput", "Use --overwrite to replace matching files."));
    message.replace(QCoreApplication::translate("launchwright::Deployment", "Enable overwrite to replace it."),
                    QCoreApplication::translate("launchwright::RunOutput", "Use --overwrite to replace it."));
    return message;
}

} // namespace

RunOutput::RunOutput(Mode mode) : mode_(mode), bar_(!mode.quiet && ::isatty(STDERR_FILENO) == 1)
{
}

RunOutput::~RunOutput()
{
    _clear_bar();
}

void RunOutput::log(const QString &line)
{
    lines_.append(line);
    print(line);
}

void RunOutput::progress(int percent)
{
    percent_ = std::clamp(percent, 0, 100);
    _draw_bar();
}

void RunOutput::print(const QString &line)
{
    if (mode_.json || mode_.quiet)
        return;
    // On a shared terminal the line would land after the bar; take the bar
    // away, write the line and draw the bar again underneath.
    const bool redraw = bar_shown_;
    _clear_bar();
    write_stream(stdout, line.toUtf8() + '\n');
    if (redraw)
        _draw_bar();
}

void RunOutput::failure(const QString &message)
{
    _clear_bar();
    write_stream(stderr, for_command_line(message).toUtf8() + '\n');
}

void RunOutput::finish(QJsonObject result)
{
    _clear_bar();
    bar_ = false;
    if (!mode_.json)
        return;
    if (const QJsonValue message = result.value(QStringLiteral("message")); message.isString())
        result.insert(QStringLiteral("message"), for_command_line(message.toString()));
    result.insert(QStringLiteral("log"), QJsonArray::fromStringList(lines_));
    write_stream(stdout, QJsonDocument(result).toJson(QJsonDocument::Indented));
}

void RunOutput::_clear_bar()
{
    if (!bar_shown_)
        return;
    // Carriage return, then erase to the end of the line.
    write_stream(stderr, "\r\x1b[K");
    bar_shown_ = false;
}

void RunOutput::_draw_bar()
{
    if (!bar_)
        return;
    const int filled = percent_ * bar_width / 100;
    QByteArray text = "\r[";
    text += QByteArray(filled, '#');
    text += QByteArray(bar_width - filled, '-');
    text += "] ";
    text += QByteArray::number(percent_).rightJustified(3, ' ');
    text += "%\x1b[K";
    write_stream(stderr, text);
    bar_shown_ = true;
}

} // namespace launchwright
