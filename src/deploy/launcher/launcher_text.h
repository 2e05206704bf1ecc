#pragma once

#include "deploy/launcher/menu_entry.h"
#include "deploy/system/path.h"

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
// "%%" in the program itself. String escapes are applied last. With
// `field_code`, that code follows as the last argument (and the sh form
// hands its arguments on).
QString exec_value(const Path &program, const QString &field_code = QString());

// Whether `code` is one of the field codes that pass files or URLs: %f %F
// %u %U.
bool is_file_field_code(const QString &code);

// Whether `arguments` (as exec_words gives them, "%%" kept) can follow the
// program in an action's Exec: no control characters, a "%" only in "%%"
// or in a field code standing alone (%f %F %u %U %i %c %k), and at most one
// of the codes that pass files or URLs.
bool writable_action_arguments(const QStringList &arguments);

// The Exec value of a desktop action: `program` as exec_value starts it,
// then each argument, quoted when a desktop's parser would split it or give
// it a meaning; a field code stays bare, so that it is expanded.
QString action_exec_value(const Path &program, const QStringList &arguments);

// Whether an action's Icon value can go into the launcher: an icon name of
// the theme (letters, digits, ".", "_", "-", without an image file's
// extension), or a file inside `deployment_folder`. A path elsewhere names
// a file of the system the entry was written for, which this deployment
// does not have.
bool writable_action_icon(const QString &icon, const Path &deployment_folder);

// The field code the launcher's Exec ends with: none without document
// types, else the program's own (when it is a file field code) or "%F".
QString launcher_field_code(const MenuEntry &entry);

// Whether a window class can be a StartupWMClass value: not empty, printable
// ASCII only (a string value may hold nothing else), no blank at either end.
bool writable_window_class(const QString &window_class);

// At most this many document types go into a launcher, in at most this many
// characters with their separators: no program opens more, and a longer
// list only costs every reader of the launcher its time (the validator
// repeats the whole list in each remark it makes on one type).
inline constexpr qsizetype DOCUMENT_TYPE_COUNT_LIMIT = 1000;
inline constexpr qsizetype DOCUMENT_TYPES_LENGTH_LIMIT = 64 * 1024;

// Whether `type` is written as a MIME type: "type/subtype", each part a
// letter or digit followed by letters, digits and !#$&^_.+- (at most 127
// characters each, so 255 in all), so that no ";", backslash or line break
// can reach the list.
bool writable_mime_type(const QString &type);

// The types of a MimeType value as a desktop entry gives it (string escapes
// decoded, "\;" kept), blanks around each trimmed, empty items left out.
QStringList mime_type_list(const QString &value);

// A document type as a sentence or the window names it: shown_line, and one
// longer than any writable type cut to its start, so that a program's 1 MiB
// "type" does not fill the message.
QString shown_document_type(const QString &type);

// Why the document types cannot be written into a launcher, as sentences for
// the user: more than DOCUMENT_TYPE_COUNT_LIMIT of them, the first that is
// not writable_mime_type, named (shown escaped, a long one cut), or more
// than DOCUMENT_TYPES_LENGTH_LIMIT characters in all. Empty when they can.
// Time linear in the list's length.
QString document_types_problem(const QStringList &types);

// Why the window class or a document type of `entry` cannot be written
// into a launcher, as a sentence for the user; empty when they all can.
QString launcher_extras_problem(const MenuEntry &entry);

// The whole desktop-entry text of the launcher: the thirteen lines, then
// "StartupWMClass=" when the window class is known and "MimeType=" when the
// program opens documents, in that order. The caller has checked them with
// launcher_extras_problem. Then the translations of Name, GenericName,
// Comment and Keywords, escaped as their plain values are, and the actions:
// "Actions=" and a group for each, whose Exec starts `program` with the
// action's arguments. A translation or action that cannot be written (a
// locale or ID of other characters, an empty value, a duplicate, arguments
// writable_action_arguments refuses, more than the readers take) is left
// out; so is an action's Icon that writable_action_icon refuses.
QString launcher_text(const MenuEntry &entry, const Path &program, const Path &icon);

} // namespace launchwright
