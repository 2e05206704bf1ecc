#pragma once

#include "deploy/system/path.h"

#include <QStringList>

#include <optional>
#include <stop_token>

namespace launchwright {

// Finds `name` in the folders of PATH, in order: the first entry that exists,
// is not a folder and may be executed wins. PATH unset means the system's
// default search path; PATH set but empty means nowhere; an empty entry means
// the working directory. This is the one answer to "is this tool installed",
// tests included: QStandardPaths::findExecutable documents neither rule.
std::optional<Path> find_program(const QString &name);

struct ProcessResult final {
    // The exit status, or 128 plus the signal number for a program that a
    // signal ended.
    int exit_status = 0;
    QString standard_output;
    QString standard_error;
};

// The line that follows the kept part of a stream that was cut.
QString output_cut_text();

// Runs a program by argument vector, in a process group of its own, with
// standard input inherited, waits for it without a time limit and returns
// its output: each stream decoded leniently in the locale's encoding (bytes
// that are not text become U+FFFD), with CR LF and lone CR turned into LF,
// and only its first 64 KiB kept, followed by output_cut_text() on a line
// of its own when there was more. When `stop` is asked for, before or while
// the program runs, the program and its group get SIGTERM, SIGKILL after a
// short grace, and DeployError with stopped_text() is thrown. Throws
// DeployError when the program cannot be started.
ProcessResult run_captured(const Path &program, const QStringList &arguments, const std::stop_token &stop = {});

} // namespace launchwright
