#pragma once

#include <QString>

namespace launchwright {

inline constexpr int exit_success = 0;
inline constexpr int exit_failure = 1;
inline constexpr int exit_usage = 2;

// Prints a wrong command line's text, with the pointer to the command's
// --help, on standard error and ends the program with exit_usage.
[[noreturn]] void command_usage_error(const QString &command, const QString &text);

} // namespace launchwright
