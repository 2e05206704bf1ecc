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
    bool changed = false;
    const auto fill = [&changed](QString &field, const QString &value, bool empty) {
        if (empty && !trim_text(value).isEmpty()) {
            field = value;
            changed = true;
        }
    };
    const auto empty = [](const QString &field) { return trim_text(field).isEmpty(); };
    fill(filled.app_name, profile->name, empty(form.app_name));
    fill(filled.generic_name, profile->generic_name, empty(form.generic_name));
    fill(filled.comment, profile->comment, empty(form.comment));
    // A new form shows the default categories; they stand for "not chosen".
    fill(filled.categories, profile->categories,
         empty(form.categories) || trim_text(form.categories) == QString::fromUtf16(DEFAULT_CATEGORIES));
    fill(filled.keywords, profile->keywords, empty(form.keywords));
    // "No" is where the choice starts, so only a "Yes" from the entry is news.
    if (profile->terminal && form.terminal_index == 0) {
        filled.terminal_index = 1;
        changed = true;
    }
    fill(filled.window_class, profile->window_class, empty(form.window_class));
    // The types come with the field code that passes the documents.
    if (form.mime_types.isEmpty() && !profile->mime_types.isEmpty()) {
        filled.mime_types = profile->mime_types;
        filled.exec_field_code = profile->exec_field_code;
        changed = true;
    }
    if (empty(form.icon) && !profile->icon.isEmpty()) {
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
    try {
        const std::optional<AppImageProfile> profile = read_appimage_profile(*binary);
        return profile ? profile->icon_problem : QString();
    } catch (const DeployError &error) {
        return error.message();
    }
}

} // namespace launchwright
