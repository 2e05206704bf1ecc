#pragma once

#include "deploy/request/request_form.h"

namespace launchwright {

// When the form's Binary is an AppImage, fills each empty field of the form
// from the AppImage's own desktop entry: name, generic name, description,
// categories (the default categories count as empty), keywords, Terminal
// when the entry asks for one, the window class, the document types with
// the field code of its Exec, and the icon, cached under the user's cache
// folder. Fields already filled keep their text. Sets `filled_from_appimage`
// and returns true when anything was filled; false and nothing changed when
// the Binary is no AppImage (or this build reads none). Throws DeployError
// when the AppImage is damaged or its icon cannot be cached; the form is
// then unchanged.
// With IconCaching::plan_only (a dry run) the cache is not written: the
// icon field names where the icon would be cached, and `pending_icon`
// holds its bytes.
enum class IconCaching { write, plan_only };
bool fill_form_from_appimage(FormValues &form, IconCaching caching = IconCaching::write);

// Why the AppImage in the form's Binary gave no icon, or empty: for the
// command line, which needs one when --icon is left out.
QString appimage_icon_problem(const FormValues &form);

} // namespace launchwright
