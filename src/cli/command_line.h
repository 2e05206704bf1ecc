#pragma once

#include <QByteArray>
#include <QString>

#include <cstdio>

namespace launchwright {

inline constexpr int exit_success = 0;
inline constexpr int exit_failure = 1;
inline constexpr int exit_usage = 2;

// Prints a wrong command line's text, with the pointer to the command's
// --help, on standard error and ends the program with exit_usage.
[[noreturn]] void command_usage_error(const QString &command, const QString &text);

// Writes `bytes` to `stream` and flushes it. Once a stream has failed (its
// reader went away: EPIPE, as SIGPIPE is ignored; a full disk; a closed
// terminal), nothing more is written to it, and the work goes on.
void write_stream(std::FILE *stream, const QByteArray &bytes);

// The exit status to end with once the output is written: `status`, or
// exit_failure with a message on standard error when standard output could
// not take everything (a full disk, an I/O error), as cp and ls do. A reader
// that went away (`| head -1`) took what it wanted and is no failure.
int finish_standard_output(int status);

} // namespace launchwright
