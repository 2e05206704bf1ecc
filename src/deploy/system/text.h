#pragma once

#include <QString>

namespace launchwright {

// True for the characters that trimming removes: the C0 white space, the
// information separators U+001C..U+001F, space and the Unicode spaces and
// line/paragraph separators. QString::trimmed() uses a different set.
bool is_trim_space(char16_t c) noexcept;

// Removes every trim-space character from both ends of `text`.
QString trim_text(const QString &text);

} // namespace launchwright
