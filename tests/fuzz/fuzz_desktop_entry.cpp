// The strict desktop-entry reader (a launcher handed to --from-launcher or
// dropped on the window), with the Exec splitter it feeds.
#include "deploy/launcher/desktop_entry.h"
#include "deploy/system/deploy_error.h"

#include <QByteArray>
#include <QString>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace launchwright;
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    try {
        const DesktopEntry entry = parse_desktop_entry(bytes, QStringLiteral("fuzz.desktop"));
        if (const std::optional<QString> exec = entry.value(QStringLiteral("Exec")))
            exec_arguments(*exec);
    } catch (const DeployError &) {
    }
    exec_arguments(QString::fromUtf8(bytes));
    return 0;
}
