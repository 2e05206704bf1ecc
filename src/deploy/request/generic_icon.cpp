/*
 * Supplies a built-in SVG as the icon of last resort: its bytes are stored under one fixed cache
 * path, and that same path later serves to recognise it, so no separate flag has to travel with
 * the icon.
 */
#include "deploy/request/generic_icon.h"

#include "deploy/system/deploy_error.h"
#include "deploy/system/file_system.h"
#include "deploy/system/posix.h"
#include "deploy/system/replacement_file.h"
#include "deploy/system/xdg_folders.h"

#include <QCoreApplication>

namespace launchwright {

namespace {

// A window with a title bar and a prompt: a program, of no one in
// particular, readable at 16 pixels as at 256.
constexpr char GENERIC_ICON[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="128" height="128" viewBox="0 0 128 128">
  <rect x="10" y="18" width="108" height="92" rx="12" fill="#eef1f5" stroke="#4a5563" stroke-width="6"/>
  <path d="M13 40 H115" stroke="#4a5563" stroke-width="6"/>
  <circle cx="26" cy="29" r="4" fill="#4a5563"/>
  <circle cx="40" cy="29" r="4" fill="#4a5563"/>
  <path d="M32 60 L50 74 L32 88" fill="none" stroke="#2f6fb3" stroke-width="8" stroke-linecap="round"
        stroke-linejoin="round"/>
  <path d="M60 88 H92" stroke="#2f6fb3" stroke-width="8" stroke-linecap="round"/>
</svg>
)";

} // namespace

QByteArray generic_icon_bytes()
{
    // The array ends in a NUL that is no part of the SVG; the - 1 keeps it out of the stored file.
    return QByteArray(GENERIC_ICON, sizeof GENERIC_ICON - 1);
}

Path generic_icon_path()
{
    return user_cache_folder()
        .joined(QStringLiteral("launchwright"))
        .joined(QStringLiteral("launchwright-program.svg"));
}

Path cache_generic_icon()
{
    const Path icon = generic_icon_path();
    try {
        make_directories(icon.parent());
        // Renamed over the name, never written through a link standing there.
        ReplacementFile out(icon, 0644);
        // A non-zero result throws before commit(), so a half-written icon never takes the name.
        if (const int error = write_all(out.fd(), generic_icon_bytes()))
            throw_system_error(error, icon.text());
        out.commit();
    } catch (const DeployError &error) {
        // Both texts go into one arg() call: chained calls would replace a "%2" occurring in the
        // folder's name.
        throw DeployError(
            QCoreApplication::translate("launchwright::GenericIcon", "Cannot store the generic program icon in %1: %2")
                .arg(icon.parent().text(), error.message()));
    }
    return icon;
}

bool is_generic_icon(const Path &icon)
{
    // Compares paths only, so it holds whether or not the icon has been written.
    return icon == generic_icon_path();
}

} // namespace launchwright
