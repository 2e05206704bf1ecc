#include "deploy/appimage/desktop_entry_values.h"

#include "deploy/launcher/desktop_entry.h"

#include <QList>

namespace launchwright {

QHash<QString, QString> desktop_entry_values(const QByteArray &text)
{
    QHash<QString, QString> values;
    bool inside = false;
    bool seen = false;
    for (const QByteArray &raw : text.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            // Only the first group of that name counts; a second one is a
            // damaged file, and its values must not replace the first's.
            inside = !seen && line == u"[Desktop Entry]";
            seen = seen || inside;
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (!inside || equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed();
        if (key.contains(u'[') || values.contains(key))
            continue;
        values.insert(key, unescape(line.mid(equals + 1).trimmed()));
    }
    return values;
}

} // namespace launchwright
