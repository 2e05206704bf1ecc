#include "deploy/launcher/desktop_entry.h"

#include "deploy/system/deploy_error.h"

#include <QCoreApplication>
#include <QSet>
#include <QStringDecoder>

namespace launchwright {

namespace {

bool is_key_character(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-';
}

// "Key" or "Key[locale]"; the locale's own syntax is not checked further
// than being non-empty and free of brackets.
bool is_key(const QString &key)
{
    qsizetype end = 0;
    while (end < key.size() && is_key_character(key.at(end)))
        ++end;
    if (end == 0)
        return false;
    if (end == key.size())
        return true;
    const QString locale = key.mid(end);
    return locale.size() > 2 && locale.startsWith(u'[') && locale.endsWith(u']') &&
           !locale.mid(1, locale.size() - 2).contains(u'[') && !locale.mid(1, locale.size() - 2).contains(u']');
}

} // namespace

QString unescape(const QString &value)
{
    QString text;
    text.reserve(value.size());
    for (qsizetype k = 0; k < value.size(); ++k) {
        const QChar c = value.at(k);
        if (c != u'\\' || k + 1 == value.size()) {
            text += c;
            continue;
        }
        const QChar next = value.at(k + 1);
        switch (next.unicode()) {
        case u's':
            text += u' ';
            break;
        case u'n':
            text += u'\n';
            break;
        case u't':
            text += u'\t';
            break;
        case u'r':
            text += u'\r';
            break;
        case u'\\':
            text += u'\\';
            break;
        default:
            // A list's "\;" and anything else belong to the value's own type.
            text += c;
            text += next;
        }
        ++k;
    }
    return text;
}

std::optional<QString> DesktopEntry::value(const QString &key) const
{
    const auto found = keys.constFind(key);
    if (found == keys.constEnd())
        return std::nullopt;
    return *found;
}

namespace {

DesktopEntry parse_lenient(const QByteArray &bytes)
{
    DesktopEntry entry;
    bool inside = false;
    bool seen = false;
    for (const QByteArray &raw : bytes.split('\n')) {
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
        if (key.contains(u'[') || entry.keys.contains(key))
            continue;
        entry.keys.insert(key, unescape(line.mid(equals + 1).trimmed()));
    }
    return entry;
}

} // namespace

DesktopEntry parse_desktop_entry(const QByteArray &bytes, const QString &origin, EntryReading reading)
{
    if (reading == EntryReading::lenient)
        return parse_lenient(bytes);

    const auto refuse = [&origin](const QString &reason) {
        throw DeployError(QCoreApplication::translate("launchwright::DesktopEntry", "Not a desktop entry: %1\n%2")
                              .arg(origin, reason));
    };
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError() || bytes.startsWith("\xEF\xBB\xBF"))
        refuse(QCoreApplication::translate("launchwright::DesktopEntry", "It is not plain UTF-8 text."));

    DesktopEntry entry;
    QSet<QString> groups;
    QSet<QString> group_keys;
    QString group;
    const QStringList lines = text.split(u'\n');
    for (qsizetype number = 0; number < lines.size(); ++number) {
        const QString &line = lines.at(number);
        // Each reason is one sentence with the line's number, so that a
        // translation can put the number where its grammar wants it.
        const QString line_number = QString::number(number + 1);
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            if (!line.endsWith(u']') || line.size() < 3)
                refuse(QCoreApplication::translate("launchwright::DesktopEntry",
                                                   "Line %1: a group header must be \"[Name]\".")
                           .arg(line_number));
            group = line.mid(1, line.size() - 2);
            if (group.contains(u'[') || group.contains(u']'))
                refuse(QCoreApplication::translate("launchwright::DesktopEntry",
                                                   "Line %1: a group name may not hold brackets.")
                           .arg(line_number));
            if (groups.isEmpty() && group != u"Desktop Entry")
                refuse(QCoreApplication::translate("launchwright::DesktopEntry",
                                                   "Line %1: the first group must be [Desktop Entry].")
                           .arg(line_number));
            if (groups.contains(group))
                refuse(
                    QCoreApplication::translate("launchwright::DesktopEntry", "Line %1: the group [%2] appears twice.")
                        .arg(line_number, group));
            groups.insert(group);
            group_keys.clear();
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0)
            refuse(QCoreApplication::translate("launchwright::DesktopEntry",
                                               "Line %1: it is neither a key, a group header nor a comment.")
                       .arg(line_number));
        if (group.isEmpty())
            refuse(QCoreApplication::translate("launchwright::DesktopEntry",
                                               "Line %1: a key comes before the [Desktop Entry] group.")
                       .arg(line_number));
        // Blanks around "=" are allowed and not part of the key or value.
        QString key = line.left(equals);
        while (key.endsWith(u' ') || key.endsWith(u'\t'))
            key.chop(1);
        qsizetype start = equals + 1;
        while (start < line.size() && (line.at(start) == u' ' || line.at(start) == u'\t'))
            ++start;
        if (!is_key(key))
            refuse(QCoreApplication::translate("launchwright::DesktopEntry", "Line %1: \"%2\" is not a valid key.")
                       .arg(line_number, key));
        if (group_keys.contains(key))
            refuse(
                QCoreApplication::translate("launchwright::DesktopEntry", "Line %1: the key %2 appears twice in [%3].")
                    .arg(line_number, key, group));
        group_keys.insert(key);
        if (group == u"Desktop Entry")
            entry.keys.insert(key, unescape(line.mid(start)));
    }
    if (groups.isEmpty())
        refuse(QCoreApplication::translate("launchwright::DesktopEntry", "It has no [Desktop Entry] group."));
    return entry;
}

QStringList exec_arguments(const QString &exec)
{
    static const QString reserved = QStringLiteral("\t\n\"'\\><~|&;$*?#()`");
    QStringList arguments;
    QString current;
    bool in_argument = false;
    for (qsizetype k = 0; k < exec.size(); ++k) {
        const QChar c = exec.at(k);
        if (c == u' ') {
            if (in_argument)
                arguments << current;
            current.clear();
            in_argument = false;
        } else if (c == u'"') {
            in_argument = true;
            for (++k;; ++k) {
                if (k == exec.size())
                    return {};
                const QChar inner = exec.at(k);
                if (inner == u'"')
                    break;
                if (inner == u'\\') {
                    if (k + 1 == exec.size())
                        return {};
                    const QChar next = exec.at(k + 1);
                    if (next != u'"' && next != u'`' && next != u'$' && next != u'\\')
                        return {};
                    current += next;
                    ++k;
                } else if (inner == u'`' || inner == u'$') {
                    return {};
                } else {
                    current += inner;
                }
            }
        } else if (reserved.contains(c)) {
            return {};
        } else {
            in_argument = true;
            current += c;
        }
    }
    if (in_argument)
        arguments << current;
    for (QString &argument : arguments)
        argument.replace(QStringLiteral("%%"), QStringLiteral("%"));
    return arguments;
}

} // namespace launchwright
