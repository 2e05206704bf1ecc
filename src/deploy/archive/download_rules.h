#pragma once

#include <QHash>
#include <QString>

namespace launchwright {

// The rules by which a download's own files are told apart, as a person
// would tell them: which folder names say only what kind of folder they
// are, which programs are helpers of the real one, which desktop entries
// are not the program's main one. Each rule is about the kind of name, never
// a list of products; CONTRIBUTING.md states them.

// Whether the folder or archive name says only what kind of folder it is
// ("usr", "opt", "bin", "package", "dist", "build", "linux-x64",
// "squashfs-root"), never which program it holds: such a name is no
// program's name.
bool is_kind_name(const QString &name);

// Whether the program at `path` (relative to the download) is a helper of
// the real program, by its name or the folder it lies in: a crash reporter,
// an updater, a sandbox or plug-in host, a thumbnailer, a probe ("...test"),
// a sender of reports, an installer, a "-bin" program behind a wrapper, an
// "xdg-" script, or anything in a folder of libraries, plug-ins, helpers or
// modules.
bool is_helper_program(const QString &path);

// Whether an image named so is a helper's icon rather than the program's
// (an updater's, a crash reporter's).
bool is_helper_icon(const QString &stem);

// Whether a download's desktop entry is a settings dialog's (the category
// Settings, an Exec that asks for preferences or settings, or a file name
// ending "-settings"): never the program's main entry.
bool is_settings_entry(const QHash<QString, QString> &keys, const QString &file_name);

// Whether a download's desktop entry is hidden (NoDisplay or Hidden) or only
// hands URLs of a scheme to the program: it stands in for the main entry
// only when the download has no other.
bool is_stand_in_entry(const QHash<QString, QString> &keys);

// Whether the name is written as one word in lower case ("firefox"), which
// a menu shows capitalised.
bool is_lower_case_word(const QString &name);

} // namespace launchwright
