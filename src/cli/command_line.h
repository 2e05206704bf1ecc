#pragma once

#include <QByteArray>
#include <QString>

class QJsonDocument;

#include <cstdio>

namespace launchwright {

// The program's exit statuses, for every command; --help lists them.
inline constexpr int exit_success = 0;
// Refused or failed; the message is on standard error.
inline constexpr int exit_failure = 1;
// The command line was wrong.
inline constexpr int exit_usage = 2;

// Stopped at a safe point by a signal: 130 for SIGINT (Ctrl+C), 129 for
// SIGHUP (the terminal was closed), 143 for SIGTERM, as shells report them.
constexpr int exit_after_signal(int signal_number)
{
    return 128 + signal_number;
}

// Prints a wrong command line's text on standard error, then `hint` (an
// optional line of its own) and the pointer to --help, and ends the program
// with exit_usage. Usage errors are sentences, capitalised and ending in a
// full stop, like the parser's own ("Unknown option 'x'.").
[[noreturn]] void usage_error(const QString &text, const QString &hint = QString());

// The same for a command with its own --help: the pointer names it.
[[noreturn]] void command_usage_error(const QString &command, const QString &text);

// The document as --json prints it, indented. Qt writes the controls below
// U+0020 inside strings as JSON escapes; the other characters a terminal or
// a reader's display takes as commands (DEL, C1, the bidirectional
// overrides, see is_shown_escaped) become "\u009b" escapes too, so that the
// output is safe on a terminal and decodes to the same values.
QByteArray json_text(const QJsonDocument &document);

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
