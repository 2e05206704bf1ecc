#include "deploy/archive/download_rules.h"

#include "deploy/launcher/desktop_entry.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringList>

namespace launchwright {

namespace {

// Words that name a folder's kind or its platform, never a program.
const QSet<QString> &kind_words()
{
    static const QSet<QString> words{
        QStringLiteral("usr"),      QStringLiteral("opt"),       QStringLiteral("bin"),
        QStringLiteral("sbin"),     QStringLiteral("app"),       QStringLiteral("apps"),
        QStringLiteral("package"),  QStringLiteral("packages"),  QStringLiteral("pkg"),
        QStringLiteral("dist"),     QStringLiteral("build"),     QStringLiteral("release"),
        QStringLiteral("out"),      QStringLiteral("output"),    QStringLiteral("lib"),
        QStringLiteral("share"),    QStringLiteral("local"),     QStringLiteral("data"),
        QStringLiteral("files"),    QStringLiteral("root"),      QStringLiteral("squashfs"),
        QStringLiteral("unpacked"), QStringLiteral("program"),   QStringLiteral("programs"),
        QStringLiteral("install"),  QStringLiteral("installer"), QStringLiteral("portable"),
        QStringLiteral("download"), QStringLiteral("downloads"), QStringLiteral("contents"),
        QStringLiteral("payload"),  QStringLiteral("linux"),     QStringLiteral("x64"),
        QStringLiteral("x86"),      QStringLiteral("x86_64"),    QStringLiteral("amd64"),
        QStringLiteral("arm64"),    QStringLiteral("aarch64"),   QStringLiteral("i386"),
        QStringLiteral("i686"),     QStringLiteral("64bit"),     QStringLiteral("32bit"),
        QStringLiteral("linux64"),  QStringLiteral("linux32"),   QStringLiteral("static"),
        QStringLiteral("stable"),   QStringLiteral("glibc"),     QStringLiteral("musl"),
        QStringLiteral("gnu"),      QStringLiteral("unknown"),   QStringLiteral("application"),
        QStringLiteral("software"), QStringLiteral("target"),    QStringLiteral("bundle"),
    };
    return words;
}

// The parts of a name that say what kind of helper a program is.
const QStringList &helper_parts()
{
    // These are searched for anywhere inside a name, so "update" also catches "autoupdater"; a
    // short or common part added here would turn real programs into helpers.
    static const QStringList parts{
        QStringLiteral("crash"),     QStringLiteral("minidump"),  QStringLiteral("update"),
        QStringLiteral("sandbox"),   QStringLiteral("plugin"),    QStringLiteral("plug-in"),
        QStringLiteral("thumbnail"), QStringLiteral("helper"),    QStringLiteral("sender"),
        QStringLiteral("reporter"),  QStringLiteral("uninstall"), QStringLiteral("installer"),
        QStringLiteral("telemetry"),
    };
    return parts;
}

// Folders whose programs serve the program rather than being it.
const QSet<QString> &helper_folders()
{
    // Compared with whole folder names, unlike helper_parts: "tools" matches, "mytools" does not.
    static const QSet<QString> folders{
        QStringLiteral("lib"),           QStringLiteral("lib64"),   QStringLiteral("libexec"),
        QStringLiteral("plugins"),       QStringLiteral("helpers"), QStringLiteral("node_modules"),
        QStringLiteral("modules"),       QStringLiteral("tests"),   QStringLiteral("test"),
        QStringLiteral("examples"),      QStringLiteral("scripts"), QStringLiteral("tools"),
        QStringLiteral("crashreporter"),
    };
    return folders;
}

// The last part of the path in lower case, less one known suffix: "bin/Setup.sh" gives "setup".
// Without a slash lastIndexOf gives -1, so the whole name is taken.
QString lower_stem(const QString &path)
{
    QString name = path.mid(path.lastIndexOf(u'/') + 1).toLower();
    static const QRegularExpression suffix(QStringLiteral("\\.(sh|py|pl|bin|run|exe|png|svg|xpm)$"));
    name.remove(suffix);
    return name;
}

} // namespace

// Fails at the first word that is neither a version nor a kind word: "tool-1.2" splits into
// "tool", "1" and "2" and stops at "tool". A name that is empty or all separators has no words and
// gives true, so shown_name tests for empty itself.
bool is_kind_name(const QString &name)
{
    static const QRegularExpression separators(QStringLiteral("[-_ .+]"));
    // Only the start of a word is tested, so "v2" and "64bit" both pass as versions. "_" separates
    // too, so "x86_64" arrives as "x86" and "64".
    static const QRegularExpression version(QStringLiteral("^v?\\d"), QRegularExpression::CaseInsensitiveOption);
    const QStringList words = name.toLower().split(separators, Qt::SkipEmptyParts);
    for (const QString &word : words) {
        if (version.match(word).hasMatch())
            continue;
        if (!kind_words().contains(word))
            return false;
    }
    return true;
}

bool is_helper_program(const QString &path)
{
    // The number of slashes is the number of parts before the last, which leaves out the program's
    // own name: "lib/tool" tests "lib", a bare "tool" tests no folder.
    const QStringList folders = path.toLower().split(u'/').mid(0, path.count(u'/'));
    for (const QString &folder : folders) {
        if (helper_folders().contains(folder))
            return true;
    }
    // The stem has already lost a ".bin" suffix, so that one is looked for in the path itself.
    const QString stem = lower_stem(path);
    // "tool-bin" is what the script "tool" starts after setting it up.
    if (stem.endsWith(u"-bin") || stem.endsWith(u"_bin") || path.toLower().endsWith(u".bin"))
        return true;
    // These count only at the start: "setup-tool" is a helper, "tool-setup" is not by this test.
    if (stem.startsWith(u"xdg-") || stem.startsWith(u"install") || stem.startsWith(u"setup"))
        return true;
    // Probes a program runs on its own to test the graphics ("glxtest").
    if (stem.endsWith(u"test") || stem.endsWith(u"tests"))
        return true;
    for (const QString &part : helper_parts()) {
        if (stem.contains(part))
            return true;
    }
    return false;
}

// choose_icon asks this only after its matches by path and by name, so an icon the desktop entry
// names is taken even when its name contains a helper part.
bool is_helper_icon(const QString &stem)
{
    const QString name = stem.toLower();
    for (const QString &part : helper_parts()) {
        if (name.contains(part))
            return true;
    }
    return false;
}

bool is_settings_entry(const QHash<QString, QString> &keys, const QString &file_name)
{
    const QStringList categories = keys.value(QStringLiteral("Categories")).split(u';', Qt::SkipEmptyParts);
    if (categories.contains(QStringLiteral("Settings")))
        return true;
    // Anchored at both ends: "--settings" counts, an option that merely begins so, such as
    // "--settings-dir", does not.
    static const QRegularExpression settings_option(
        QStringLiteral("^--?(preferences|prefs|settings|options|config|configure|setup)$"),
        QRegularExpression::CaseInsensitiveOption);
    const QStringList words = exec_arguments(keys.value(QStringLiteral("Exec")));
    // Word 0 is the program itself, so the options start at 1.
    for (qsizetype k = 1; k < words.size(); ++k) {
        if (settings_option.match(words.at(k)).hasMatch())
            return true;
    }
    // The length of ".desktop" is cut without looking, so the file name must end with it;
    // bundled_entries passes only such names.
    QString stem = file_name.mid(file_name.lastIndexOf(u'/') + 1).toLower();
    stem.chop(QStringLiteral(".desktop").size());
    return stem.endsWith(u"-settings") || stem.endsWith(u"-preferences") || stem.endsWith(u"_settings");
}

bool is_stand_in_entry(const QHash<QString, QString> &keys)
{
    if (keys.value(QStringLiteral("NoDisplay")) == u"true" || keys.value(QStringLiteral("Hidden")) == u"true")
        return true;
    // An entry that only hands URLs of a scheme to the program.
    const QStringList types = keys.value(QStringLiteral("MimeType")).split(u';', Qt::SkipEmptyParts);
    return !types.isEmpty() && std::all_of(types.begin(), types.end(), [](const QString &type) {
        return type.trimmed().startsWith(u"x-scheme-handler/");
    });
}

// "tool2" passes; "7zip" fails on its first character and "left-pad" on the hyphen. shown_name
// relies on true meaning not empty, as it then writes to index 0.
bool is_lower_case_word(const QString &name)
{
    if (name.isEmpty() || !name.at(0).isLetter())
        return false;
    return std::all_of(name.begin(), name.end(), [](QChar c) { return c.isLower() || c.isDigit(); });
}

} // namespace launchwright
