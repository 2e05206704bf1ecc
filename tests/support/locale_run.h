#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace launchwright::testing {

// What a program printed and how it ended.
struct LocaleRun final {
    int exit_code = -1;
    QProcess::ExitStatus exit_status = QProcess::CrashExit;
    QByteArray out;
    QByteArray err;
};

// Runs `program` with `arguments` the way a desktop session in some
// language starts it: every locale variable (LANGUAGE, LANG, LC_*) of the
// test's environment is removed, then `locale` ("LANG=de_DE.UTF-8",
// "LANGUAGE=de", ...) is set, and HOME points at `home`. The output is kept
// as bytes, so two runs can be compared byte for byte.
LocaleRun run_in_locale(const QString &program, const QStringList &arguments, const QStringList &locale,
                        const QString &home);

// The English session to compare a run in `locale` with: one in the same
// character set, since Qt warns about a locale that is not UTF-8 and the
// warning's words and presence change between Qt versions. That is no locale
// at all when `locale` leaves the character set ASCII ("LANG=C", a locale
// this system does not have), and "LC_ALL=C.UTF-8" when it is UTF-8.
QStringList english_reference(const QStringList &locale);

} // namespace launchwright::testing
