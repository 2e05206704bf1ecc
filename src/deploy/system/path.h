#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace launchwright {

// A file-system path held as normalised text: repeated "/" collapsed (a path
// that begins with exactly two "/" keeps both, as POSIX allows them a meaning
// of their own), "." components dropped, ".." kept, no trailing "/", and the
// empty path spelt ".". Nothing here touches the file system.
class Path final {
  public:
    Path() = default;
    explicit Path(const QString &text);

    const QString &text() const noexcept { return text_; }
    // The file-system encoding of the text, for system calls.
    QByteArray native() const;

    bool is_absolute() const noexcept { return text_.startsWith(u'/'); }
    // "", "/" or "//".
    QString root() const;
    // The components after the root; empty for ".", "/" and "//".
    QStringList components() const;

    // This path followed by `name` (which may itself hold several components).
    // An absolute `name` replaces the path, as in a shell.
    Path joined(const QString &name) const;
    Path parent() const;

    // The last component; empty for "/" and ".".
    QString final_name() const;
    // From the last "." of the final name on, when that dot is neither its
    // first nor its last character; else empty.
    QString suffix() const;
    QString stem() const;

    friend bool operator==(const Path &, const Path &) = default;

  private:
    QString text_ = QStringLiteral(".");
};

// True when `inner` is `outer` or lies inside it, decided component by
// component on the texts alone.
bool is_same_or_inside(const Path &inner, const Path &outer);

// The user's home directory: HOME when set (an empty value meaning "/"), else
// the current user's entry in the user database. Throws DeployError when
// neither gives one.
Path home_directory();

// Replaces a leading "~" or "~user" component of a relative path by that
// home directory; every other path comes back unchanged. Throws DeployError
// when the home directory cannot be determined.
Path expand_home(const Path &path);

// Makes the path absolute against the working directory and replaces every
// symbolic link on the way by its target, left to right, so that ".." after a
// link leads to the parent of the link's target. Missing components stay as
// written. Throws DeployError on a loop of links or a vanished working
// directory.
Path resolve(const Path &path);

} // namespace launchwright
