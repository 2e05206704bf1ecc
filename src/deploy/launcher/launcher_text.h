#pragma once

#include "deploy/generator_config.h"

#include <QString>

namespace launchwright {

// The launcher's text, composed and escaped; nothing here touches the file
// system.

// Makes a text safe for one desktop-entry line: backslashes doubled, line
// feeds turned into spaces, then trimmed.
QString desktop_escape(const QString &text);

// `text` on one line: each line break (LF, CR, VT, FF, NEL, U+2028, U+2029)
// becomes a space, so that no typed or pasted value can start a key of its
// own, and the other C0 control characters and DEL are dropped.
QString one_line(const QString &text);

// A Name, GenericName or Comment value: one_line, then desktop_escape.
QString text_value(const QString &text);

// Both one_line before their trimming.
QString normalised_categories(const QString &categories);
QString normalised_keywords(const QString &keywords);

// The value of the Exec key that starts `program` with no arguments, as a
// desktop reads it back: the bare path when nothing in it needs quoting,
// otherwise one quoted argument with "%" doubled; a path holding "%" is
// started through env (or sh, when it also holds "=") because GLib refuses
// "%%" in the program itself. String escapes are applied last.
QString exec_value(const Path &program);

// The whole desktop-entry text of the launcher, thirteen lines.
QString launcher_text(const GeneratorConfig &config, const Path &binary_target, const Path &icon_target);

} // namespace launchwright
