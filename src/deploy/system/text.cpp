#include "deploy/system/text.h"

namespace launchwright {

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
    return text.mid(begin, end - begin);
}

} // namespace launchwright
