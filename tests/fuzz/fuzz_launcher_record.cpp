// The record of Launchwright's own launchers: any text at a launcher's
// place is recognised as one of ours or not, never misread.
#include "deploy/launcher/launcher_record.h"

#include <QByteArray>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace launchwright;
    const QByteArray text(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    recognise_launcher(Path(QStringLiteral("/nonexistent-home/.local/share/applications/my-tool.desktop")), text);
    return 0;
}
