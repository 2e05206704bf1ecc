#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace launchwright {

class DeployError;
class Path;

// A failure's text as the command line shows it: a refusal that overwrite
// would lift names --overwrite rather than the window's check box.
QString command_line_text(const DeployError &error);

// The JSON object every command but list ends with under --json: the outcome
// word (success, stopped or failure), the message, and where the deployment
// and its launcher are, null until add_locations fills them.
QJsonObject result_object(const QString &outcome, const QString &message);
void add_locations(QJsonObject &result, const Path &target_directory, const Path &launcher);

// Where a run's reports go on a terminal or in a script: log lines on
// standard output, one a line; a one-line progress bar redrawn in place on
// standard error when that is a terminal; or, for --json, nothing until one
// JSON object at the end. Lines are written as they come, so a caller that
// reads standard output sees the run progress. Every text passes
// shown_text on its way out (a log line shown_line), and the JSON
// json_text: what a download or an entry names cannot drive the terminal.
class RunOutput final {
  public:
    struct Mode {
        bool json = false;
        // No log lines and no progress bar; failures still reach stderr.
        bool quiet = false;
    };

    explicit RunOutput(Mode mode);
    ~RunOutput();
    RunOutput(const RunOutput &) = delete;
    RunOutput &operator=(const RunOutput &) = delete;

    void log(const QString &line);
    void progress(int percent);
    // Writes `line` to standard output unless the output is JSON or quiet,
    // keeping the progress bar below it.
    void print(const QString &line);
    // Removes the progress bar, then writes the failure text to standard
    // error, where a script expects it, whatever the mode.
    void failure(const QString &message);
    // Removes the progress bar and, for --json, writes `result` with the
    // collected log lines added as "log".
    void finish(QJsonObject result);
    // Ends a command that failed before it located anything: the failure
    // text, then the result with its outcome "failure". Returns exit_failure.
    int finish_failure(const QString &message);

    const QStringList &lines() const noexcept { return lines_; }
    bool json() const noexcept { return mode_.json; }

  private:
    void _clear_bar();
    void _draw_bar();

    Mode mode_;
    bool bar_ = false;
    bool bar_shown_ = false;
    int percent_ = 0;
    QStringList lines_;
};

} // namespace launchwright
