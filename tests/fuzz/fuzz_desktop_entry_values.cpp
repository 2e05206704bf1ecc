// The lenient desktop-entry reader that takes an AppImage's own entry.
#include "deploy/appimage/desktop_entry_values.h"

#include <QByteArray>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    launchwright::desktop_entry_values(QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)));
    return 0;
}
