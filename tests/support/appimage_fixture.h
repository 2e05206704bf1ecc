#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace launchwright::testing {

// AppImage-shaped files built in the test, never downloaded: a small ELF
// program with the type 2 mark in its identification bytes, followed by a
// SquashFS image that mksquashfs makes from a folder.

// Whether mksquashfs (squashfs-tools) is installed.
bool mksquashfs_available();

// Why the AppImage tests cannot run here (this build reads no AppImages, or
// mksquashfs is missing), or an empty text when they can.
QString appimage_tests_unavailable();

// The ELF standing in for the runtime: run, it appends a line to the file
// named by LW_MARKER.
QString marker_runtime();

// What an AppImage's AppRun would be: a script that also writes the marker.
inline constexpr char MARKER_APPRUN[] = "#!/bin/sh\necho apprun >> \"$LW_MARKER\"\n";

// Writes `path`: a copy of marker_runtime() with bytes 8-10 set to 'A', 'I', 2
// (left alone when `mark` is false), then the SquashFS image of `folder`,
// made with mksquashfs's `options` besides the usual ones.
// Empty on success, else what failed.
QString make_appimage(const QString &path, const QString &folder, bool mark = true, const QStringList &options = {});

// A complete application folder in `folder`: my-tool.desktop naming the icon
// "my-tool", my-tool.png, .DirIcon as a link to it, and AppRun.
bool make_app_folder(const QString &folder);

// The desktop entry make_app_folder() writes.
QByteArray my_tool_entry();

// A valid one-pixel PNG, and a small SVG.
QByteArray tiny_png();
QByteArray tiny_svg();

} // namespace launchwright::testing
