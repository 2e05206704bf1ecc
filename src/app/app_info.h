/*
 * Supplies the name and version for the window's title and --version.
 */
#pragma once

#include <QString>

namespace launchwright {

inline const QString APP_NAME = QStringLiteral("Corvanta Launchwright");
inline const QString APP_VERSION = QStringLiteral("0.2.1");

} // namespace launchwright
