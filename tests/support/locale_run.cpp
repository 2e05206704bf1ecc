/*
 * Starts a program in a chosen locale and picks the locale of the English run to set beside it.
 * run_in_locale rebuilds the environment from the test's own, and order matters there: old locale
 * variables go before the new ones are added. english_reference reads the same kind of settings
 * and asks the system which character set they lead to.
 */
#include "locale_run.h"

#include <QProcessEnvironment>

#include <clocale>
#include <langinfo.h>
#include <locale.h>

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
    // Either of these could lead the program out of `home`.
    env.remove(QStringLiteral("XDG_CONFIG_HOME"));
    env.remove(QStringLiteral("XDG_DATA_HOME"));

    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(home);
    process.start(program, arguments);
    LocaleRun run;
    // Covers a program that did not start as well as one that ran over a minute; both return the
    // default LocaleRun, with exit code -1 and CrashExit.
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

QStringList english_reference(const QStringList &locale)
{
    // The character set comes from LC_ALL, else LC_CTYPE, else LANG.
    QString name;
    for (const char *variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const QString prefix = QString::fromLatin1(variable) + u'=';
        for (const QString &setting : locale) {
            // An empty value counts as unset, and of two settings for one variable the last wins.
            if (setting.startsWith(prefix) && setting.size() > prefix.size())
                name = setting.mid(prefix.size());
        }
        if (!name.isEmpty())
            break;
    }
    if (name.isEmpty())
        return {};
    const locale_t found = ::newlocale(LC_CTYPE_MASK, name.toLocal8Bit().constData(), locale_t(nullptr));
    if (found == locale_t(nullptr))
        return {};
    const bool utf8 = QByteArray(::nl_langinfo_l(CODESET, found)) == "UTF-8";
    ::freelocale(found);
    return utf8 ? QStringList{QStringLiteral("LC_ALL=C.UTF-8")} : QStringList();
}

} // namespace launchwright::testing
