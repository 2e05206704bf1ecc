/*
 * Implements Path as pure text, and beside it the functions that ask the system: home_directory,
 * expand_home and resolve. Each Path passes through normalise() when built from text, and the
 * other members rely on that form when they split or compare. resolve() first makes the text
 * absolute, then hands it to a Resolver, which walks it component by component and calls itself
 * for each link target.
 */
#include "deploy/system/path.h"

#include "deploy/system/deploy_error.h"
#include "deploy/system/posix.h"

#include <QCoreApplication>

#include <QFile>
#include <QHash>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace launchwright {

namespace {

qsizetype leading_slashes(const QString &text)
{
    qsizetype n = 0;
    while (n < text.size() && text.at(n) == u'/')
        ++n;
    return n;
}

QString normalise(const QString &text)
{
    const qsizetype slashes = leading_slashes(text);
    // Exactly two slashes stay, three or more become one: "//srv" keeps its root, "///srv" becomes
    // "/srv".
    const QString root = slashes == 0 ? QString() : slashes == 2 ? QStringLiteral("//") : QStringLiteral("/");
    QStringList parts;
    for (const QStringView part : QStringView(text).mid(slashes).split(u'/', Qt::SkipEmptyParts)) {
        if (part != u".")
            parts.append(part.toString());
    }
    // Nothing but slashes and dots was given: "" and "./" become ".", "/." becomes "/".
    if (parts.isEmpty())
        return root.isEmpty() ? QStringLiteral(".") : root;
    return root + parts.join(u'/');
}

// Looks a user up in the user database: by name, or the current user when
// `name` is empty.
std::optional<QString> user_home(const QString &name)
{
    // sysconf gives -1 when there is no fixed limit; the buffer then starts at 16384 bytes.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd *found = nullptr;
    for (;;) {
        const QByteArray native = QFile::encodeName(name);
        const int rc = name.isEmpty() ? getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found)
                                      : getpwnam_r(native.constData(), &entry, buffer.data(), buffer.size(), &found);
        // ERANGE means that the entry did not fit. The buffer doubles until it has reached 1 MiB;
        // an ERANGE after that counts as no entry.
        if (rc == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        // A user who does not exist is reported as rc 0 with `found` null, so both must be
        // checked.
        if (rc != 0 || found == nullptr || entry.pw_dir == nullptr)
            return std::nullopt;
        return QFile::decodeName(entry.pw_dir);
    }
}

QString joined_text(const QString &base, const QString &name)
{
    // Only a root ends in "/", and a second slash after "/" would turn it into the distinct root
    // "//".
    return base.endsWith(u'/') ? base + name : base + u'/' + name;
}

QString parent_text(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    // The parent of "/a" and of "/" is "/", so ".." cannot climb above the root.
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

// Follows links depth first and remembers each link's result, so that a link met twice is read
// once. The table is shared by all levels of the recursion and also reveals loops, so one object
// serves one resolve() call; a longer-lived one would miss links changed since.
class Resolver final {
  public:
    // Resolves `rest` (a link target or the whole path) on top of the already
    // resolved absolute `base`.
    QString join_real(QString base, const QString &rest)
    {
        // An absolute link target discards the folder the link was found in.
        if (rest.startsWith(u'/'))
            base = QStringLiteral("/");
        for (const QString &name : rest.split(u'/', Qt::SkipEmptyParts)) {
            if (name == u".")
                continue;
            if (name == u"..") {
                base = parent_text(base);
                continue;
            }
            const QString candidate = joined_text(base, name);
            struct stat st = {};
            // Whatever cannot be examined is kept as written, which is how missing components
            // survive; the components after it are still walked.
            if (status_at(AT_FDCWD, QFile::encodeName(candidate).constData(), st, false) != 0 || !S_ISLNK(st.st_mode)) {
                base = candidate;
                continue;
            }
            const auto known = seen_.constFind(candidate);
            if (known != seen_.constEnd()) {
                // The link is met again while its own target is being resolved. With a -> b and b
                // -> a, the walk enters a, then b, then finds a unfinished.
                if (!known->has_value())
                    throw_system_error(ELOOP, candidate);
                base = **known;
                continue;
            }
            // The mark must be set before the recursion, or a loop of links would recurse without
            // end.
            seen_.insert(candidate, std::nullopt);
            // `base` is still the folder that holds the link, which a relative target starts from:
            // for /a/l -> ../b it is "/a", and the result is "/b".
            base = join_real(base, read_link(candidate));
            seen_.insert(candidate, base);
        }
        return base;
    }

  private:
    static QString read_link(const QString &link)
    {
        std::string target;
        if (const int error = read_link_at(AT_FDCWD, QFile::encodeName(link).constData(), target))
            throw_system_error(error, link);
        return QFile::decodeName(QByteArray(target.data(), static_cast<qsizetype>(target.size())));
    }

    // Links being resolved map to nullopt, finished ones to their result.
    QHash<QString, std::optional<QString>> seen_;
};

} // namespace

Path::Path(const QString &text) : text_(normalise(text))
{
}

QByteArray Path::native() const
{
    return QFile::encodeName(text_);
}

QString Path::root() const
{
    const qsizetype slashes = leading_slashes(text_);
    return text_.left(slashes);
}

QStringList Path::components() const
{
    // normalise() drops "." components, so "." remains only as the spelling of the empty path.
    if (text_ == u".")
        return {};
    return text_.split(u'/', Qt::SkipEmptyParts);
}

Path Path::joined(const QString &name) const
{
    // Joining to "." yields the name alone, not "./name".
    if (name.startsWith(u'/') || text_ == u".")
        return Path(name);
    return Path(joined_text(text_, name));
}

Path Path::parent() const
{
    const QStringList parts = components();
    // ".", "/" and "//" are their own parents.
    if (parts.isEmpty())
        return *this;
    // For a single relative component the prefix is empty, which Path spells ".".
    const QString prefix = root() + parts.mid(0, parts.size() - 1).join(u'/');
    return Path(prefix);
}

QString Path::final_name() const
{
    const QStringList parts = components();
    return parts.isEmpty() ? QString() : parts.last();
}

QString Path::suffix() const
{
    const QString name = final_name();
    const qsizetype dot = name.lastIndexOf(u'.');
    // A dot at 0 marks a hidden name, and -1 means no dot: ".profile" and "name." have no suffix,
    // while "a.tar.gz" has ".gz".
    if (dot <= 0 || dot == name.size() - 1)
        return {};
    return name.mid(dot);
}

QString Path::stem() const
{
    const QString name = final_name();
    // Stem and suffix together give back the final name: "a.tar.gz" splits into "a.tar" and ".gz".
    return name.left(name.size() - suffix().size());
}

bool is_same_or_inside(const Path &inner, const Path &outer)
{
    if (inner.root() != outer.root())
        return false;
    const QStringList a = inner.components();
    const QStringList b = outer.components();
    if (b.size() > a.size())
        return false;
    // Whole components are compared, so "/a/bc" does not count as inside "/a/b", as a comparison
    // of text prefixes would have it.
    for (qsizetype i = 0; i < b.size(); ++i) {
        if (a.at(i) != b.at(i))
            return false;
    }
    return true;
}

Path home_directory()
{
    if (const char *home = std::getenv("HOME"))
        return Path(*home ? QFile::decodeName(home) : QStringLiteral("/"));
    if (auto home = user_home(QString()))
        return Path(*home);
    throw DeployError(QCoreApplication::translate(
        "launchwright::Path", "Could not determine the home directory: HOME is not set and the current user has "
                              "no entry in the user database."));
}

Path expand_home(const Path &path)
{
    if (path.is_absolute())
        return path;
    QStringList parts = path.components();
    // Only the first component can name a home: "a/~" comes back unchanged.
    if (parts.isEmpty() || !parts.first().startsWith(u'~'))
        return path;
    // takeFirst also shortens `parts`: "~user/docs" leaves "docs" to be joined to that user's
    // home.
    const QString user = parts.takeFirst().mid(1);
    Path home;
    if (user.isEmpty()) {
        home = home_directory();
    } else {
        const auto found = user_home(user);
        if (!found)
            throw DeployError(QCoreApplication::translate("launchwright::Path",
                                                          "Could not determine the home directory of user \"%1\".")
                                  .arg(user));
        home = Path(*found);
    }
    return parts.isEmpty() ? home : home.joined(parts.join(u'/'));
}

Path resolve(const Path &path)
{
    QString absolute = path.text();
    if (!path.is_absolute()) {
        std::string folder;
        if (const int error = current_folder(folder))
            throw DeployError(
                QCoreApplication::translate("launchwright::Path",
                                            "Cannot resolve %1: the current working directory is not available (%2).")
                    .arg(path.text(), system_error_text(error, QStringLiteral("."))));
        absolute = joined_text(QFile::decodeName(folder.c_str()), path.text());
    }
    Resolver resolver;
    // The walk starts at "/", so a path with the root "//" comes out with a single slash.
    return Path(resolver.join_real(QStringLiteral("/"), absolute));
}

} // namespace launchwright
