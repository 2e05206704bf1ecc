/*
 * Trims white space off text and makes control and direction characters visible for display. Both
 * ways of showing text run through shown, which asks is_shown_escaped about each UTF-16 unit; they
 * differ only in whether a line feed survives. Trimming has a character set of its own, so a
 * change to one set does not reach the other.
 */
#include "deploy/system/text.h"

#include <algorithm>

namespace launchwright {

namespace {

QString shown(const QString &text, bool keep_line_feeds)
{
    const auto escaped = [keep_line_feeds](QChar c) {
        return is_shown_escaped(c.unicode()) && !(keep_line_feeds && c == u'\n');
    };
    // The usual text holds none: it is handed back as it is, shared.
    if (std::none_of(text.begin(), text.end(), escaped))
        return text;
    QString result;
    // Sixteen spare units hold five \x escapes, each three longer than what it replaces; with
    // more, the string grows.
    result.reserve(text.size() + 16);
    for (const QChar c : text) {
        if (!escaped(c))
            result += c;
        else if (c.unicode() < 0x100)
            result += QStringLiteral("\\x%1").arg(uint(c.unicode()), 2, 16, QLatin1Char('0'));
        else
            result += QStringLiteral("\\u%1").arg(uint(c.unicode()), 4, 16, QLatin1Char('0'));
    }
    return result;
}

} // namespace

bool is_trim_space(char16_t c) noexcept
{
    switch (c) {
    case u'\t':
    case u'\n':
    case 0x000B:
    case 0x000C:
    case u'\r':
    case 0x001C:
    case 0x001D:
    case 0x001E:
    case 0x001F:
    case u' ':
    case 0x0085:
    case 0x00A0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
        return true;
    default:
        return c >= 0x2000 && c <= 0x200A;
    }
}

QString trim_text(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && is_trim_space(text.at(begin).unicode()))
        ++begin;
    while (end > begin && is_trim_space(text.at(end - 1).unicode()))
        --end;
    // For two spaces, "a b" and a line feed, begin is 2 and end 5, which gives "a b"; all-blank
    // text leaves both equal and gives an empty string.
    return text.mid(begin, end - begin);
}

bool is_shown_escaped(char16_t c) noexcept
{
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
        return true;
    switch (c) {
    case 0x061C: // Arabic letter mark
    case 0x200E: // left-to-right and right-to-left marks
    case 0x200F:
    case 0x2028: // line and paragraph separators
    case 0x2029:
        return true;
    default:
        // Embeddings and overrides U+202A..U+202E, isolates U+2066..U+2069.
        return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
    }
}

QString shown_text(const QString &text)
{
    return shown(text, true);
}

QString shown_line(const QString &text)
{
    // A line feed turns into \x0a here, so the result stays on one line.
    return shown(text, false);
}

} // namespace launchwright
