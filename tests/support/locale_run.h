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

} // namespace launchwright::testing
