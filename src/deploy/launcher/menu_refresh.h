#pragma once

#include "deploy/system/path.h"
#include "deploy/system/process.h"

#include <QString>

#include <stop_token>

namespace launchwright {

// How a refresh of the menu database went: `failure` holds the text of a
// refresher that could not start or ran past its time.
struct MenuRefresh final {
    enum class Outcome { refreshed, warned, failed, not_installed };
    Outcome outcome = Outcome::not_installed;
    QString failure;
};

// Runs update-desktop-database on `launcher_dir`, when it is installed,
// within `limits`. Never fails for the refresher's sake: the launchers are
// in place whatever it does. A stop asked for ends the wait at once and
// throws stopped_text().
MenuRefresh refresh_menu(const Path &launcher_dir, const std::stop_token &stop, const RunLimits &limits = {});

} // namespace launchwright
