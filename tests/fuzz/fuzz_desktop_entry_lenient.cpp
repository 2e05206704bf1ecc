// The lenient desktop-entry reader that takes an AppImage's or a download's
// own entry; it never throws, whatever the bytes.
#include "deploy/launcher/desktop_entry.h"

#include <QByteArray>
#include <QString>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace launchwright;
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    parse_desktop_entry(bytes, QStringLiteral("fuzz.desktop"), EntryReading::lenient);
    return 0;
}
