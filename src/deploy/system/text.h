#pragma once

#include <QString>

namespace launchwright {

// True for the characters that trimming removes: the C0 white space, the
// information separators U+001C..U+001F, space and the Unicode spaces and
// line/paragraph separators. QString::trimmed() uses a different set.
bool is_trim_space(char16_t c) noexcept;

// Removes every trim-space character from both ends of `text`.
QString trim_text(const QString &text);

// True for the characters that are shown escaped: the C0 controls, DEL, the
// C1 controls, the bidirectional marks, embeddings, overrides and isolates,
// and the line and paragraph separators U+2028 and U+2029.
bool is_shown_escaped(char16_t c) noexcept;

// `text` as a terminal or the window may show it: each character of
// is_shown_escaped but the line feed is written as "\x1b" (below U+0100) or
// "\u202e", so that a name from a download, an AppImage or a desktop entry
// can neither drive the terminal (retitle, recolour, move the cursor) nor
// turn what follows it around. A backslash stays as it is: the escapes are
// for reading, never decoded back, and a path that holds one is shown as it
// always was. Line feeds stay, for the messages that span lines.
QString shown_text(const QString &text);

// The same for a text that is one line (a log line, a name in a column):
// its line feeds are escaped too, so that no value can start a line of its
// own.
QString shown_line(const QString &text);

} // namespace launchwright
