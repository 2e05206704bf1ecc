// The lenient desktop-entry reader that takes an AppImage's or a download's
// own entry; it never throws, whatever the bytes. What it gives, written as
// a launcher, is a launcher the strict reader takes, which gives back the
// same translations and actions.
#include "deploy/launcher/desktop_entry.h"
#include "deploy/launcher/launcher_text.h"
#include "deploy/launcher/menu_entry.h"
#include "deploy/system/deploy_error.h"

#include <QByteArray>
#include <QString>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace launchwright;
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const MenuEntry entry =
        menu_entry_of(parse_desktop_entry(bytes, QStringLiteral("fuzz.desktop"), EntryReading::lenient));
    if (!launcher_extras_problem(entry).isEmpty())
        return 0;
    const Path program(QStringLiteral("/home/u/Apps/Tool/tool"));
    const Path icon(QStringLiteral("/home/u/Apps/Tool/tool.png"));
    const QString text = launcher_text(entry, program, icon);
    try {
        const MenuEntry back = menu_entry_of(parse_desktop_entry(text.toUtf8(), QStringLiteral("Tool.desktop")));
        MenuEntry again = entry;
        again.translations = back.translations;
        again.actions = back.actions;
        if (launcher_text(again, program, icon) != text)
            std::abort();
    } catch (const DeployError &) {
        std::abort();
    }
    return 0;
}
