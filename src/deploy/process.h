#pragma once

#include "path.h"

#include <QStringList>

#include <optional>

namespace launchwright {

// Finds `name` in the folders of PATH, in order: the first entry that exists,
// is not a folder and may be executed wins. PATH unset means the system's
// default search path; PATH set but empty means nowhere; an empty entry means
// the working directory.
std::optional<Path> find_program(const QString &name);

struct ProcessResult final {
    // The exit status, or 128 plus the signal number for a program that a
    // signal ended.
    int exit_status = 0;
    QString standard_output;
    QString standard_error;
};

// Runs a program by argument vector with standard input inherited, waits for
// it without a time limit and returns its output, decoded strictly in the
// locale's encoding with CR LF and lone CR turned into LF. Throws DeployError
// when the program cannot be started or its output is not valid text.
ProcessResult run_captured(const Path &program, const QStringList &arguments);

} // namespace launchwright
