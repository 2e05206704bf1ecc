/*
 * Turns the bytes of a desktop entry into keys, translations and action groups, and splits Exec
 * values into words. parse_desktop_entry chooses between two readers: the lenient one skips what
 * it cannot use, the strict one throws at the first fault it meets. Both feed an EntryCollector,
 * which needs start_group before the keys of a group and finish once at the end. Values are
 * unescaped before they reach the collector, so the quoting that exec_words resolves is a second,
 * separate layer.
 */
#include "deploy/launcher/desktop_entry.h"

#include "deploy/system/deploy_error.h"

#include <QCoreApplication>
#include <QSet>
#include <QStringDecoder>
#include <QStringTokenizer>

#include <algorithm>
#include <optional>
#include <utility>

namespace launchwright {

namespace {

bool is_ascii_letter(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

bool is_key_character(QChar c)
{
    // Action ids are held to this set as well as keys, so an underscore or an accented letter is
    // refused in both.
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-';
}

// "Key" or "Key[locale]"; the locale's own syntax is not checked further
// than being non-empty and free of brackets.
bool is_key(const QString &key)
{
    // Counts the plain part of the key: "Name[de]" stops at 4 and leaves "[de]" for the check
    // below, while "[de]" alone stops at 0 and is refused.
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
        // A backslash that ends the value has nothing to escape and is kept as text.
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
        // Steps over the second character of the pair, so it cannot begin another escape: two
        // backslashes followed by n give one backslash and an n, not a line break.
        ++k;
    }
    return text;
}

// A key that is present with an empty value gives an empty string, which callers can tell from
// nullopt for a missing key.
std::optional<QString> DesktopEntry::value(const QString &key) const
{
    const auto found = keys.constFind(key);
    if (found == keys.constEnd())
        return std::nullopt;
    return *found;
}

namespace {

const QString main_group = QStringLiteral("Desktop Entry");
const QString action_prefix = QStringLiteral("Desktop Action ");

// An entry may hold more action groups than Actions= lists; at most this
// many are kept while the list may still come.
constexpr qsizetype ACTION_GROUP_LIMIT = 4 * ACTION_LIMIT;

bool is_translated_key(const QString &key)
{
    return key == u"Name" || key == u"GenericName" || key == u"Comment" || key == u"Keywords";
}

// "Name[de]" as "Name" and "de"; nothing for a key without a locale.
std::optional<std::pair<QString, QString>> split_locale(const QString &key)
{
    // A bracket at 0 would leave no name. For "Name[de]" the bracket is at 4 of 8 characters, so
    // the locale is the 8 - 4 - 2 = 2 characters from position 5.
    const qsizetype open = key.indexOf(u'[');
    if (open <= 0 || !key.endsWith(u']'))
        return std::nullopt;
    return std::pair{key.left(open), key.mid(open + 1, key.size() - open - 2)};
}

// What both readers keep of an entry's groups, bounded as they go: the
// main group's keys and translations, and the action groups, of which
// `finish` keeps those that Actions= lists. The first of a group or of a
// key counts.
class EntryCollector final {
  public:
    explicit EntryCollector(EntryReading reading) : reading_(reading) {}

    void start_group(const QString &name)
    {
        // Reset before the name is looked at, so the keys under an unknown, repeated or surplus
        // group are dropped until the next accepted header.
        target_ = Target::none;
        if (name == main_group) {
            if (!main_seen_)
                target_ = Target::main;
            main_seen_ = true;
        } else if (name.startsWith(action_prefix)) {
            const QString id = name.mid(action_prefix.size());
            if (is_action_id(id) && !groups_.contains(id) && groups_.size() < ACTION_GROUP_LIMIT) {
                groups_.insert(id, ActionGroup{.group = {.id = id, .keys = {}, .localized = {}}, .seen = {}});
                action_ = id;
                target_ = Target::action;
            }
        }
    }

    void add(const QString &key, const QString &value)
    {
        if (target_ == Target::main)
            add_main(key, value);
        else if (target_ == Target::action)
            add_action(key, value);
    }

    // Actions come out in the order of Actions=, not in that of their groups in the file. The
    // entry is moved out, so the collector is spent afterwards.
    DesktopEntry finish()
    {
        QSet<QString> listed;
        // A list of a megabyte is walked, not copied item by item.
        const QString list = entry_.keys.value(QStringLiteral("Actions"));
        for (const QStringView item : QStringTokenizer(list, u';')) {
            const QString id = item.trimmed().toString();
            if (entry_.actions.size() == ACTION_LIMIT)
                break;
            // With the list "new;;gone;new;" and groups for new and old, only new is kept: the
            // empty items, gone without a group and the second new are passed over, and old is not
            // listed. None of those skipped uses up the limit.
            if (id.isEmpty() || listed.contains(id) || !groups_.contains(id))
                continue;
            listed.insert(id);
            entry_.actions << groups_.take(id).group;
        }
        return std::move(entry_);
    }

  private:
    // Says where add sends the keys that follow; with none they are dropped.
    enum class Target { none, main, action };

    // A group with the keys of its translations, each kept once.
    struct ActionGroup final {
        DesktopActionGroup group;
        QSet<QString> seen;
    };

    // A translation is kept when its locale is one and the group has room.
    static bool add_translation(QList<LocalizedValue> &localized, QSet<QString> &seen, const QString &key,
                                const QString &locale, const QString &value)
    {
        // A translation refused here is not entered in seen, so when a lenient reading meets an
        // oversized value first, a later one under the same key that fits is still taken.
        if (!is_locale(locale) || value.size() > ENTRY_VALUE_LIMIT || localized.size() == TRANSLATION_LIMIT ||
            seen.contains(key))
            return false;
        seen.insert(key);
        localized << LocalizedValue{key, value};
        return true;
    }

    void add_main(const QString &key, const QString &value)
    {
        const bool has_locale = key.contains(u'[');
        // A valid "Name[de]" goes into both localized and keys in a strict reading, but only into
        // localized in a lenient one. "Icon[de]" goes into keys in a strict reading and is dropped
        // in a lenient one.
        if (has_locale) {
            if (const auto localized = split_locale(key); localized && is_translated_key(localized->first))
                add_translation(entry_.localized, localized_seen_, key, localized->second, value);
        }
        // A program's own entry gives its plain values only; a launcher's
        // keys are all there to be looked up.
        if ((!has_locale || reading_ == EntryReading::strict) && !entry_.keys.contains(key))
            entry_.keys.insert(key, value);
    }

    void add_action(const QString &key, const QString &value)
    {
        // start_group inserted this id before it set the target to action, so the lookup finds the
        // group and does not create an empty one.
        ActionGroup &action = groups_[action_];
        // The comparison is with the bare names, so "Icon[de]" falls through to the translations,
        // where only Name is accepted.
        if (key == u"Name" || key == u"Icon" || key == u"Exec") {
            if (value.size() <= ENTRY_VALUE_LIMIT && !action.group.keys.contains(key))
                action.group.keys.insert(key, value);
            return;
        }
        if (const auto localized = split_locale(key); localized && localized->first == u"Name")
            add_translation(action.group.localized, action.seen, key, localized->second, value);
    }

    EntryReading reading_;
    Target target_ = Target::none;
    // Stays true after the first main group, so the keys of a second one are ignored and not
    // merged into the first.
    bool main_seen_ = false;
    DesktopEntry entry_;
    QSet<QString> localized_seen_;
    QHash<QString, ActionGroup> groups_;
    // Meaningful only while target_ is Target::action; it keeps the last accepted id after that.
    QString action_;
};

// No malformed line stops this reader: one without "=" or with nothing before it is skipped, and
// invalid UTF-8 turns into replacement characters.
DesktopEntry parse_lenient(const QByteArray &bytes)
{
    EntryCollector collector(EntryReading::lenient);
    for (const QByteArray &raw : bytes.split('\n')) {
        // Trimming also removes a carriage return, so files with CRLF line ends can be read. The
        // strict reader does not trim lines and refuses a header that ends in one.
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        // An unclosed header is passed on as an empty name, which matches no group. The keys below
        // it are thus dropped instead of being added to the group before.
        if (line.startsWith(u'[')) {
            // Only the first group of a name counts; a second one is a
            // damaged file, and its values must not replace the first's.
            collector.start_group(line.endsWith(u']') ? line.mid(1, line.size() - 2) : QString());
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (equals <= 0)
            continue;
        // The value is trimmed before it is unescaped, so a blank written as \s at either end
        // survives.
        collector.add(line.left(equals).trimmed(), unescape(line.mid(equals + 1).trimmed()));
    }
    return collector.finish();
}

} // namespace

DesktopEntry parse_desktop_entry(const QByteArray &bytes, const QString &origin, EntryReading reading)
{
    // Only the strict reading uses origin, to name the entry in its errors.
    if (reading == EntryReading::lenient)
        return parse_lenient(bytes);

    const auto refuse = [&origin](const QString &reason) {
        throw DeployError(QCoreApplication::translate("launchwright::DesktopEntry", "Not a desktop entry: %1\n%2")
                              .arg(origin, reason));
    };
    // Stateless makes a character cut off at the end of the bytes an error; otherwise the decoder
    // would hold it back and wait for more input.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    // The decoder drops a leading byte order mark, so it has to be looked for in the raw bytes.
    if (decoder.hasError() || bytes.startsWith("\xEF\xBB\xBF"))
        refuse(QCoreApplication::translate("launchwright::DesktopEntry", "It is not plain UTF-8 text."));

    EntryCollector collector(EntryReading::strict);
    // The collector passes over repeats silently. This set and group_keys are kept beside it so
    // that a repeat can be refused with its line.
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
            // Keys have to be unique within their group only: Name may stand in the main group and
            // again in each action.
            group_keys.clear();
            collector.start_group(group);
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0)
            refuse(QCoreApplication::translate("launchwright::DesktopEntry",
                                               "Line %1: it is neither a key, a group header nor a comment.")
                       .arg(line_number));
        // A header shorter than three characters has been refused above, so an empty name here can
        // only mean that no header has come yet.
        if (group.isEmpty())
            refuse(QCoreApplication::translate("launchwright::DesktopEntry",
                                               "Line %1: a key comes before the [Desktop Entry] group.")
                       .arg(line_number));
        // Blanks around "=" are allowed and not part of the key or value.
        QString key = line.left(equals);
        // Only spaces and tabs next to "=" are cut. "Name = a " gives the key "Name" and the value
        // "a " with its last blank, which the lenient reader would trim. A blank before the key
        // stays and makes it invalid.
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
        collector.add(key, unescape(line.mid(start)));
    }
    // Only an empty text or one made of blank lines and comments gets here without a group, since
    // any other first line is refused in the loop.
    if (groups.isEmpty())
        refuse(QCoreApplication::translate("launchwright::DesktopEntry", "It has no [Desktop Entry] group."));
    return collector.finish();
}

// Accepts forms such as "de", "pt_BR" and "sr@latin". The first character must be a letter, so
// "_BR" fails, and so do an empty locale and one above the limit.
bool is_locale(QStringView locale)
{
    if (locale.isEmpty() || locale.size() > LOCALE_LIMIT || !is_ascii_letter(locale.front()))
        return false;
    return std::all_of(locale.begin(), locale.end(), [](QChar c) {
        return is_ascii_letter(c) || (c >= u'0' && c <= u'9') || c == u'_' || c == u'@' || c == u'.' || c == u'-';
    });
}

bool is_action_id(QStringView id)
{
    constexpr qsizetype longest = 64;
    return !id.isEmpty() && id.size() <= longest && std::all_of(id.begin(), id.end(), is_key_character);
}

// Splits a value at spaces, following the quoting of the Exec key. An empty list means either that
// there are no words or that the whole value was refused, for an unclosed quote, a wrong escape or
// a reserved character; no partial result is returned. Field codes such as %f stay in the words as
// written.
QStringList exec_words(const QString &exec)
{
    // Tab and newline are in this list, so outside quotes they are refused and do not separate
    // words.
    static const QString reserved = QStringLiteral("\t\n\"'\\><~|&;$*?#()`");
    QStringList arguments;
    QString current;
    // Tells an empty argument from none: a pair of quotes with nothing inside sets it and adds an
    // empty word, while the second of two spaces finds it false and adds nothing.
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
            // Ends with k on the closing quote, which the outer loop then steps past. The word
            // stays open, so a"b c"d becomes the single word ab cd.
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
    // The last word has no space after it to close it, so it is added here.
    if (in_argument)
        arguments << current;
    return arguments;
}

// "100%%" becomes "100%", while field codes are left alone. Afterwards a literal "%f" written as
// "%%f" looks just like the code, so whoever must tell them apart needs the result of exec_words.
QStringList exec_arguments(const QString &exec)
{
    QStringList arguments = exec_words(exec);
    for (QString &argument : arguments)
        argument.replace(QStringLiteral("%%"), QStringLiteral("%"));
    return arguments;
}

// Gives the position of the word that names the real program behind an env or sh wrapper, or -1
// when there are no words or env is given nothing to run.
qsizetype exec_program_index(const QStringList &words)
{
    if (words.isEmpty())
        return -1;
    const QString &first = words.first();
    if (first == u"env" || first.endsWith(u"/env")) {
        qsizetype k = 1;
        // For the words env, LANG=C and /opt/app/run, k passes the assignment at 1 and stops at 2.
        while (k < words.size() && (words.at(k).contains(u'=') || words.at(k).startsWith(u'-')))
            ++k;
        return k < words.size() ? k : -1;
    }
    // After -c and its script, sh takes the next word as $0, so the program is word 3, which the
    // size check ensures is there. With any other script the answer is 0, sh itself.
    if (first == u"sh" && words.size() > 3 && words.at(1) == u"-c" &&
        (words.at(2) == u"exec \"$0\"" || words.at(2) == u"exec \"$0\" \"$@\""))
        return 3;
    return 0;
}

} // namespace launchwright
