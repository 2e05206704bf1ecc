#pragma once

class QCoreApplication;

namespace launchwright {

// Installs the translation of the first of the user's languages that
// Launchwright speaks (QLocale::system().uiLanguages(): LANGUAGE, then
// LC_ALL, LC_MESSAGES and LANG), with Qt's own texts in the same language
// (--help's headings, standard dialogs). Nothing is installed, and the
// sources' English texts stand, when English comes first, when no language
// has a translation, or under the C locale (LANG=C, LC_ALL=C.UTF-8), which
// overrides LANGUAGE as it does for every gettext program. Call it right
// after the application object is made, before any text is shown.
void install_translations(QCoreApplication &app);

} // namespace launchwright
