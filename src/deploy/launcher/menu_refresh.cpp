#include "deploy/launcher/menu_refresh.h"

#include "deploy/system/deploy_error.h"

namespace launchwright {

MenuRefresh refresh_menu(const Path &launcher_dir, const std::stop_token &stop, const RunLimits &limits)
{
    const auto refresher = find_program(QStringLiteral("update-desktop-database"));
    if (!refresher)
        return {MenuRefresh::Outcome::not_installed, {}};
    try {
        if (run_captured(*refresher, {launcher_dir.text()}, stop, limits).exit_status == 0)
            return {MenuRefresh::Outcome::refreshed, {}};
        return {MenuRefresh::Outcome::warned, {}};
    } catch (const DeployError &error) {
        // A stop ends the wait at once and is the run's to report.
        if (stop.stop_requested())
            throw;
        return {MenuRefresh::Outcome::failed, error.message()};
    }
}

} // namespace launchwright
