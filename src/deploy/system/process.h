#pragma once

#include "deploy/system/path.h"

#include <QStringList>

#include <chrono>
#include <optional>
#include <stop_token>
#include <vector>

namespace launchwright {

// Finds `name` in the folders of PATH, in order: the first entry that exists,
// is not a folder and may be executed wins. PATH unset means the system's
// default search path; PATH set but empty means nowhere; an empty entry means
// the working directory. This is the one answer to "is this tool installed",
// tests included: QStandardPaths::findExecutable documents neither rule.
std::optional<Path> find_program(const QString &name);

// Every place on PATH that holds `name` by the same rules, in PATH's order:
// the one find_program gives first, then those it hides.
std::vector<Path> find_programs(const QString &name);

struct ProcessResult final {
    // The exit status, or 128 plus the signal number for a program that a
    // signal ended.
    int exit_status = 0;
    QString standard_output;
    QString standard_error;
};

// The line that follows the kept part of a stream that was cut.
QString output_cut_text();

// How long run_captured lets a program run, and how long it still reads the
// program's output once the program has exited: a child it left behind may
// hold the pipes open for as long as it likes.
struct RunLimits final {
    std::chrono::milliseconds time_limit = std::chrono::seconds(30);
    std::chrono::milliseconds output_grace = std::chrono::milliseconds(500);
};

// The text a run ends with when `program` was still running at `limit`.
QString time_limit_text(const Path &program, std::chrono::milliseconds limit);

// Runs a program by argument vector, in a process group of its own, with
// standard input inherited, and returns its output: each stream decoded
// leniently in the locale's encoding (bytes that are not text become
// U+FFFD), with CR LF and lone CR turned into LF, and only its first 64 KiB
// kept, followed by output_cut_text() on a line of its own when there was
// more. Once the program has exited, its output is read for at most
// `limits.output_grace`; then whatever is left in its process group is ended
// and the result returned. When the program is still running at
// `limits.time_limit`, it and its group get SIGTERM, SIGKILL after a short
// grace, and DeployError with time_limit_text() is thrown. When `stop` is
// asked for, before or while the program runs, the same happens with
// stopped_text(). Throws DeployError when the program cannot be started.
ProcessResult run_captured(const Path &program, const QStringList &arguments, const std::stop_token &stop = {},
                           const RunLimits &limits = {});

// Ends the process group of the program that run_captured is running, if
// any, with SIGKILL. Async-signal-safe: for a signal handler that is about to
// end this process and must not leave the program behind.
void kill_running_programs() noexcept;

} // namespace launchwright
