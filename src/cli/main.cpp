// launchwright-cli: the window's deployment, and the list and removal of what
// it deployed, from a terminal or a script. main only sets the program up and
// hands the command line to its command.

#include "app_info.h"
#include "cli/command_line.h"
#include "cli/commands.h"
#include "translation/translations.h"

#include <QCoreApplication>

#include <csignal>

using namespace launchwright;

namespace {

// The command word: the first argument that is not an option. Only deploy
// has options that take a value, so before another command's word there can
// be none.
QString command_word(const QStringList &arguments)
{
    for (qsizetype k = 1; k < arguments.size(); ++k) {
        if (!arguments.at(k).startsWith(u'-'))
            return arguments.at(k);
        if (arguments.at(k) == u"--")
            return arguments.value(k + 1);
    }
    return QString();
}

} // namespace

int main(int argc, char *argv[])
{
    // A reader that went away (`| head -1`) must not end the program halfway
    // through a deployment: writes then fail with EPIPE, output stops, and the
    // deployment finishes. The tools it starts get the default back.
    std::signal(SIGPIPE, SIG_IGN);
    QCoreApplication app(argc, argv);
    install_translations(app);
    QCoreApplication::setApplicationName(QStringLiteral("launchwright-cli"));
    QCoreApplication::setApplicationVersion(APP_VERSION);

    const QStringList arguments = QCoreApplication::arguments();
    // Without a command word, or with one that is no command, deploy reads
    // the line: it is the default, and it words the usage error.
    const CliCommand *command = find_cli_command(command_word(arguments));
    return finish_standard_output(command ? command->run(arguments) : deploy_command(arguments));
}
