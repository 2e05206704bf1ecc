#include "locale_run.h"

#include <QProcessEnvironment>

namespace launchwright::testing {

LocaleRun run_in_locale(const QString &program, const QStringList &arguments, const QStringList &locale,
                        const QString &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The test runner sets LC_ALL, a developer's shell may set LANGUAGE or
    // any LC_ category: none of them may decide the language of this run.
    for (const QString &name : env.keys()) {
        if (name == u"LANGUAGE" || name == u"LANG" || name.startsWith(u"LC_"))
            env.remove(name);
    }
    for (const QString &setting : locale) {
        const qsizetype equals = setting.indexOf(u'=');
        env.insert(setting.left(equals), setting.mid(equals + 1));
    }
    env.insert(QStringLiteral("HOME"), home);
    env.remove(QStringLiteral("XDG_CONFIG_HOME"));
    env.remove(QStringLiteral("XDG_DATA_HOME"));

    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(home);
    process.start(program, arguments);
    LocaleRun run;
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exit_code = process.exitCode();
    run.exit_status = process.exitStatus();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

} // namespace launchwright::testing
