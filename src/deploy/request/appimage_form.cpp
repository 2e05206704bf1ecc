/*
 * Fills a form's empty fields from the AppImage its Binary names, and separately tells why that
 * AppImage gave no icon. Both jobs find the file through binary_path and read its profile anew.
 * Filling works on a copy that replaces the form only at the end, so an error on the way leaves
 * the form untouched.
 */
#include "deploy/request/appimage_form.h"

#include "deploy/appimage/appimage_profile.h"
#include "deploy/system/deploy_error.h"
#include "deploy/system/text.h"

namespace launchwright {

namespace {

std::optional<Path> binary_path(const FormValues &form)
{
    // A Binary that cannot be expanded is reported by the request's checks.
    try {
        const QString text = trim_text(form.binary);
        if (text.isEmpty())
            return std::nullopt;
        return expand_home(Path(text));
    } catch (const DeployError &) {
        return std::nullopt;
    }
}

} // namespace

bool fill_form_from_appimage(FormValues &form, IconCaching caching)
{
    const std::optional<Path> binary = binary_path(form);
    if (!binary)
        return false;
    const std::optional<AppImageProfile> profile = read_appimage_profile(*binary);
    if (!profile)
        return false;

    FormValues filled = form;
    bool changed = fill_menu_entry(filled.entry, profile->entry);
    // An icon field of blanks alone counts as empty, and a profile without icon bytes leaves it as
    // it is.
    if (trim_text(form.icon).isEmpty() && !profile->icon.isEmpty()) {
        if (caching == IconCaching::write) {
            filled.icon = cache_appimage_icon(*profile).text();
        } else {
            filled.icon = appimage_icon_cache_path(*profile).text();
            filled.pending_icon = profile->icon;
        }
        changed = true;
    }
    if (!changed)
        return false;
    filled.filled_from_appimage = true;
    form = std::move(filled);
    return true;
}

QString appimage_icon_problem(const FormValues &form)
{
    const std::optional<Path> binary = binary_path(form);
    if (!binary)
        return QString();
    // Unlike filling, a failed read does not throw here: its message becomes the answer.
    try {
        const std::optional<AppImageProfile> profile = read_appimage_profile(*binary);
        return profile ? profile->icon_problem : QString();
    } catch (const DeployError &error) {
        return error.message();
    }
}

} // namespace launchwright
