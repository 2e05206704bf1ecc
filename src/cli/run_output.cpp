#include "cli/run_output.h"

#include "cli/command_line.h"
#include "deploy/system/deploy_error.h"
#include "deploy/system/path.h"
#include "deploy/system/text.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace launchwright {

namespace {

constexpr int bar_width = 30;

} // namespace

QString command_line_text(const DeployError &error)
{
    // The engine words its refusals for the window, whose switch is the check
    // box "Overwrite matching files"; on the command line that switch is
    // --overwrite, named in a hint of the command line's own, as is
    // --no-mime-types for the window's Drop beside Opens.
    switch (error.kind()) {
    case DeployError::Kind::deployment_folder_not_empty:
        return error.reason() + u'\n' +
               QCoreApplication::translate("launchwright::RunOutput", "Use --overwrite to replace matching files.");
    case DeployError::Kind::launcher_of_other_folder:
        return error.reason() + u'\n' +
               QCoreApplication::translate("launchwright::RunOutput", "Use --overwrite to replace it.");
    case DeployError::Kind::document_types:
        return error.reason() + u'\n' +
               QCoreApplication::translate("launchwright::RunOutput",
                                           "Use --no-mime-types to deploy without the document types.");
    case DeployError::Kind::failure:
        break;
    }
    return error.message();
}

QJsonObject result_object(const QString &outcome, const QString &message)
{
    return QJsonObject{{QStringLiteral("outcome"), outcome},
                       {QStringLiteral("message"), message},
                       {QStringLiteral("target_directory"), QJsonValue::Null},
                       {QStringLiteral("launcher"), QJsonValue::Null}};
}

void add_locations(QJsonObject &result, const Path &target_directory, const Path &launcher)
{
    result.insert(QStringLiteral("target_directory"), target_directory.text());
    result.insert(QStringLiteral("launcher"), launcher.text());
}

RunOutput::RunOutput(Mode mode) : mode_(mode), bar_(!mode.quiet && ::isatty(STDERR_FILENO) == 1)
{
}

RunOutput::~RunOutput()
{
    _clear_bar();
}

void RunOutput::log(const QString &line)
{
    // Kept as the engine wrote it for --json, which escapes in its own way.
    lines_.append(line);
    print(shown_line(line));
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
    write_stream(stdout, shown_text(line).toUtf8() + '\n');
    if (redraw)
        _draw_bar();
}

void RunOutput::failure(const QString &message)
{
    _clear_bar();
    write_stream(stderr, shown_text(message).toUtf8() + '\n');
}

void RunOutput::finish(QJsonObject result)
{
    _clear_bar();
    bar_ = false;
    if (!mode_.json)
        return;
    result.insert(QStringLiteral("log"), QJsonArray::fromStringList(lines_));
    write_stream(stdout, json_text(QJsonDocument(result)));
}

int RunOutput::finish_failure(const QString &message)
{
    failure(message);
    finish(result_object(QStringLiteral("failure"), message));
    return exit_failure;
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
