#include "deploy/launcher/launcher_text.h"

#include "deploy/launcher/desktop_entry.h"
#include "deploy/system/text.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <initializer_list>

namespace launchwright {

namespace {

// The escapes of a desktop-entry string value, so that no path can split its
// line or lose a backslash to the reader's unescaping.
QString string_escape(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'\\':
            escaped += QStringLiteral("\\\\");
            break;
        case u'\n':
            escaped += QStringLiteral("\\n");
            break;
        case u'\t':
            escaped += QStringLiteral("\\t");
            break;
        case u'\r':
            escaped += QStringLiteral("\\r");
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

// The characters that a desktop's command-line parser would take as a
// separator or a shell meaning; a carriage return is quoted too, to be safe
// with readers that split on it.
bool needs_quoting(const QString &text)
{
    static const QString reserved = QStringLiteral(" \t\n\r\"'\\><~|&;$*?#()`");
    for (const QChar c : text) {
        if (reserved.contains(c))
            return true;
    }
    return false;
}

// One argument in double quotes; inside them only these four keep a meaning
// and are taken literally after a backslash.
QString quoted_argument(const QString &argument)
{
    QString quoted(u'"');
    for (const QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    quoted += u'"';
    return quoted;
}

} // namespace

QString one_line(const QString &text)
{
    QString line;
    line.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'\n':
        case 0x000B:
        case 0x000C:
        case u'\r':
        case 0x0085:
        case 0x2028:
        case 0x2029:
            line += u' ';
            break;
        default:
            // Any other control character would be taken as part of the
            // value by one reader and refused or cut by another.
            if (c.unicode() >= 0x0020 && c.unicode() != 0x007F)
                line += c;
        }
    }
    return line;
}

QString desktop_escape(const QString &text)
{
    QString escaped = text;
    escaped.replace(u'\\', QStringLiteral("\\\\"));
    escaped.replace(u'\n', u' ');
    return trim_text(escaped);
}

QString text_value(const QString &text)
{
    return desktop_escape(one_line(text));
}

QString normalised_categories(const QString &categories)
{
    QString text = trim_text(one_line(categories));
    if (text.isEmpty())
        return QStringLiteral("Utility;");
    if (!text.endsWith(u';'))
        text += u';';
    return text;
}

QString normalised_keywords(const QString &keywords)
{
    QString text = trim_text(one_line(keywords));
    if (!text.isEmpty() && !text.endsWith(u';'))
        text += u';';
    return text;
}

namespace {

// The command that starts `path` (string escapes not yet applied); with
// `passes_arguments`, the sh form hands on the arguments that follow it.
QString program_command(const QString &path, bool passes_arguments)
{
    if (path.contains(u'%')) {
        // "%%" is the right spelling of a literal "%", but GLib looks for the
        // program under the undecoded name and hides the entry; as an
        // argument it is decoded. env would take a path holding "=" for a
        // variable assignment, so such a path goes through sh instead.
        const QString argument = quoted_argument(QString(path).replace(u'%', QStringLiteral("%%")));
        if (path.contains(u'='))
            return QStringLiteral("sh -c ") +
                   quoted_argument(passes_arguments ? QStringLiteral("exec \"$0\" \"$@\"")
                                                    : QStringLiteral("exec \"$0\"")) +
                   u' ' + argument;
        return QStringLiteral("env ") + argument;
    }
    if (needs_quoting(path))
        return quoted_argument(path);
    return path;
}

bool is_field_code(const QString &argument)
{
    return is_file_field_code(argument) || argument == u"%i" || argument == u"%c" || argument == u"%k";
}

} // namespace

QString exec_value(const Path &program, const QString &field_code)
{
    QString command = program_command(program.text(), !field_code.isEmpty());
    if (!field_code.isEmpty())
        command += u' ' + field_code;
    return string_escape(command);
}

bool writable_action_arguments(const QStringList &arguments)
{
    int file_codes = 0;
    for (const QString &argument : arguments) {
        if (is_field_code(argument)) {
            file_codes += is_file_field_code(argument) ? 1 : 0;
            continue;
        }
        for (qsizetype k = 0; k < argument.size(); ++k) {
            const char16_t c = argument.at(k).unicode();
            if (c < 0x20 || c == 0x7F)
                return false;
            // Any other code inside an argument is either deprecated or
            // expanded differently by each desktop.
            if (c == u'%') {
                if (k + 1 == argument.size() || argument.at(k + 1) != u'%')
                    return false;
                ++k;
            }
        }
    }
    return file_codes <= 1;
}

QString action_exec_value(const Path &program, const QStringList &arguments)
{
    QString command = program_command(program.text(), !arguments.isEmpty());
    for (const QString &argument : arguments) {
        command += u' ';
        if (is_field_code(argument))
            command += argument;
        else if (argument.isEmpty() || needs_quoting(argument))
            command += quoted_argument(argument);
        else
            command += argument;
    }
    return string_escape(command);
}

bool writable_action_icon(const QString &icon, const Path &deployment_folder)
{
    if (icon.size() > ENTRY_VALUE_LIMIT)
        return false;
    if (icon.startsWith(u'/')) {
        const Path path(icon);
        return path.text() == icon && !path.components().contains(QStringLiteral("..")) && path != deployment_folder &&
               is_same_or_inside(path, deployment_folder);
    }
    // The validator refuses a name with an image file's extension.
    static const QRegularExpression name(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_-][A-Za-z0-9._-]{0,254}")));
    static const QRegularExpression image(QStringLiteral("\\.(png|svg|svgz|xpm)$"),
                                          QRegularExpression::CaseInsensitiveOption);
    return name.match(icon).hasMatch() && !image.match(icon).hasMatch();
}

bool is_file_field_code(const QString &code)
{
    return code == u"%f" || code == u"%F" || code == u"%u" || code == u"%U";
}

QString launcher_field_code(const MenuEntry &entry)
{
    if (entry.mime_types.isEmpty())
        return QString();
    return is_file_field_code(entry.exec_field_code) ? entry.exec_field_code : QStringLiteral("%F");
}

bool writable_window_class(const QString &window_class)
{
    if (window_class.isEmpty() || window_class.front() == u' ' || window_class.back() == u' ')
        return false;
    return std::all_of(window_class.begin(), window_class.end(),
                       [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7F; });
}

bool writable_mime_type(const QString &type)
{
    const auto part_ok = [](QStringView part) {
        static const QString marks = QStringLiteral("!#$&^_.+-");
        const auto alphanumeric = [](QChar c) {
            return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
        };
        if (part.isEmpty() || part.size() > 127 || !alphanumeric(part.front()))
            return false;
        return std::all_of(part.begin(), part.end(), [&](QChar c) { return alphanumeric(c) || marks.contains(c); });
    };
    const qsizetype slash = type.indexOf(u'/');
    return slash > 0 && part_ok(QStringView(type).left(slash)) && part_ok(QStringView(type).mid(slash + 1));
}

QStringList mime_type_list(const QString &value)
{
    QStringList types;
    for (const QString &item : value.split(u';')) {
        const QString type = trim_text(item);
        if (!type.isEmpty())
            types << type;
    }
    return types;
}

QString shown_document_type(const QString &type)
{
    // Two parts of at most 127 and the slash.
    constexpr qsizetype longest_writable = 255;
    constexpr qsizetype shown_start = 80;
    return shown_line(type.size() > longest_writable ? type.left(shown_start) + QChar(0x2026) : type);
}

QString document_types_problem(const QStringList &types)
{
    if (types.size() > DOCUMENT_TYPE_COUNT_LIMIT)
        return QCoreApplication::translate("launchwright::LauncherText",
                                           "Too many document types for the launcher: %1; it takes at most %2.")
            .arg(types.size())
            .arg(DOCUMENT_TYPE_COUNT_LIMIT);
    qsizetype length = 0;
    for (const QString &type : types) {
        length += type.size() + 1;
        if (writable_mime_type(type))
            continue;
        return QCoreApplication::translate("launchwright::LauncherText",
                                           "Document type cannot be written into the launcher: %1\n"
                                           "A type is written as type/subtype, each part at most 127 ASCII letters, "
                                           "digits and !#$&^_.+-, starting with a letter or digit.")
            .arg(shown_document_type(type));
    }
    if (length > DOCUMENT_TYPES_LENGTH_LIMIT)
        return QCoreApplication::translate("launchwright::LauncherText",
                                           "The document types are too long for the launcher: %1 characters; it "
                                           "takes at most %2.")
            .arg(length)
            .arg(DOCUMENT_TYPES_LENGTH_LIMIT);
    return QString();
}

QString launcher_extras_problem(const MenuEntry &entry)
{
    if (!entry.window_class.isEmpty() && !writable_window_class(entry.window_class))
        return QCoreApplication::translate("launchwright::LauncherText",
                                           "Window class cannot be written into the launcher: %1\n"
                                           "It may hold only printable ASCII characters.")
            .arg(shown_line(entry.window_class));
    return document_types_problem(entry.mime_types);
}

namespace {

// A value as the launcher's readers take it back: no longer than they keep.
bool fits_readers(const QString &written)
{
    return !written.isEmpty() && unescape(written).size() <= ENTRY_VALUE_LIMIT;
}

// The lines of the translations of `keys` ("Name[de]=…"), each key once,
// escaped as the plain value of its key is.
QStringList translation_lines(const QList<LocalizedValue> &translations, std::initializer_list<QStringView> keys)
{
    QStringList lines;
    QSet<QString> seen;
    for (const auto &[key, value] : translations) {
        if (lines.size() == TRANSLATION_LIMIT)
            break;
        const qsizetype open = key.indexOf(u'[');
        if (open <= 0 || !key.endsWith(u']') || seen.contains(key))
            continue;
        const QStringView base = QStringView(key).left(open);
        if (std::find(keys.begin(), keys.end(), base) == keys.end() ||
            !is_locale(QStringView(key).mid(open + 1, key.size() - open - 2)))
            continue;
        const auto write = [&base](const QString &text) {
            return base == u"Keywords" ? normalised_keywords(text) : text_value(text);
        };
        // Keywords keep their backslashes as typed, for a list's "\;": a
        // value that the reader's unescaping would change is left out, so
        // that the launcher reads back as written.
        const QString written = write(value);
        if (!fits_readers(written) || write(unescape(written)) != written)
            continue;
        seen.insert(key);
        lines << key + u'=' + written;
    }
    return lines;
}

// "Actions=" and a group for each action that can be written, at most as
// many as the readers take.
void append_actions(QStringList &lines, const QList<MenuAction> &actions, const Path &program,
                    const Path &deployment_folder)
{
    QStringList ids;
    QStringList groups;
    QSet<QString> seen;
    for (const MenuAction &action : actions) {
        if (ids.size() == ACTION_LIMIT)
            break;
        const QString name = text_value(action.name);
        const QString exec = action_exec_value(program, action.arguments);
        if (!is_action_id(action.id) || seen.contains(action.id) || !fits_readers(name) || !fits_readers(exec) ||
            !writable_action_arguments(action.arguments))
            continue;
        seen.insert(action.id);
        ids << action.id;
        groups << QString() << QStringLiteral("[Desktop Action ") + action.id + u']' << QStringLiteral("Name=") + name;
        groups << translation_lines(action.translations, {u"Name"});
        if (writable_action_icon(action.icon, deployment_folder))
            groups << QStringLiteral("Icon=") + string_escape(action.icon);
        groups << QStringLiteral("Exec=") + exec;
    }
    if (ids.isEmpty())
        return;
    lines << QStringLiteral("Actions=") + ids.join(u';') + u';';
    lines << groups;
}

} // namespace

QString launcher_text(const MenuEntry &entry, const Path &program, const Path &icon)
{
    const QString field_code = launcher_field_code(entry);
    QStringList lines{
        QStringLiteral("[Desktop Entry]"),
        QStringLiteral("Version=1.0"),
        QStringLiteral("Name=") + text_value(entry.name),
        QStringLiteral("GenericName=") + text_value(entry.generic_name),
        QStringLiteral("Comment=") + text_value(entry.comment),
        QStringLiteral("Exec=") + exec_value(program, field_code),
        QStringLiteral("TryExec=") + string_escape(program.text()),
        QStringLiteral("Icon=") + string_escape(icon.text()),
        QStringLiteral("Terminal=") + (entry.terminal ? QStringLiteral("true") : QStringLiteral("false")),
        QStringLiteral("Type=Application"),
        QStringLiteral("Categories=") + normalised_categories(entry.categories),
        QStringLiteral("Keywords=") + normalised_keywords(entry.keywords),
        QStringLiteral("StartupNotify=true"),
    };
    // Only after the thirteen lines, so a launcher without them keeps the
    // layout that every earlier version wrote.
    if (!entry.window_class.isEmpty())
        lines << QStringLiteral("StartupWMClass=") + string_escape(entry.window_class);
    if (!entry.mime_types.isEmpty()) {
        // A type given twice is written once; the set keeps this linear.
        QStringList types;
        QSet<QString> seen;
        for (const QString &type : entry.mime_types) {
            if (!seen.contains(type)) {
                seen.insert(type);
                types << type;
            }
        }
        lines << QStringLiteral("MimeType=") + types.join(u';') + u';';
    }
    lines << translation_lines(entry.translations, {u"Name", u"GenericName", u"Comment", u"Keywords"});
    append_actions(lines, entry.actions, program, icon.parent());
    return lines.join(u'\n') + u'\n';
}

} // namespace launchwright
