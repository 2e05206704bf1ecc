#pragma once

#include "deploy/system/path.h"
#include "deploy/system/process.h"
#include "deploy/system/reporter.h"

#include <QString>

namespace launchwright {

// The validator's verdict on a launcher it refused, as the run's failure:
// "Desktop launcher validation failed:" and what it said.
[[noreturn]] void validation_failed(const QString &details);

// Validates the launcher's text before anything is made, when
// desktop-file-validate is installed: the text goes to a file of the
// launcher's name in a private temporary folder, and a text the validator
// refuses fails with the same message as the written launcher would, naming
// the launcher's path. Logs nothing.
void check_launcher_text(const QString &text, const Path &launcher_path, const Reporter &reporter,
                         const RunLimits &limits = {});

} // namespace launchwright
