#include "app_info.h"
#include "translation/translations.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QCoreApplication>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace launchwright {

namespace {

using namespace Qt::StringLiterals;

// The texts for people that the program prints itself, before the window.
struct Main final {
    Q_DECLARE_TR_FUNCTIONS(launchwright::Main)
};

bool is_set(const char *name)
{
    const char *value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// The platforms Qt is asked for: -platform on the command line, else
// QT_QPA_PLATFORM, which may list fallbacks separated by ';'. Empty when
// neither names one.
std::string requested_platforms(int argc, char *argv[])
{
    for (int i = 1; i + 1 < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "-platform" || argument == "--platform")
            return argv[i + 1];
    }
    const char *variable = std::getenv("QT_QPA_PLATFORM");
    return variable != nullptr ? variable : std::string();
}

// Which display the window lacks: none, or the one the chosen platforms need.
enum class MissingDisplay { None, Any, X11, Wayland };

struct DisplayCheck final {
    MissingDisplay missing = MissingDisplay::None;
    std::string platforms;
};

// Whether the window can open, as far as the environment tells. Without a
// display, Qt aborts with advice to reinstall the program, which misleads;
// this names the variable instead. A platform that needs no display
// (offscreen, minimal, a framebuffer) or one this program does not know is
// left to Qt.
DisplayCheck check_display(int argc, char *argv[])
{
    const bool x11 = is_set("DISPLAY");
    const bool wayland = is_set("WAYLAND_DISPLAY");
    const std::string platforms = requested_platforms(argc, argv);
    if (platforms.empty())
        return {x11 || wayland ? MissingDisplay::None : MissingDisplay::Any, platforms};

    // Each entry may carry options after a colon, as in "offscreen:size=...".
    bool wants_x11 = false;
    bool wants_wayland = false;
    std::size_t start = 0;
    while (start <= platforms.size()) {
        const std::size_t end = std::min(platforms.find(';', start), platforms.size());
        const std::string entry = platforms.substr(start, end - start);
        const std::string name = entry.substr(0, entry.find(':'));
        if (name == "xcb")
            wants_x11 = true;
        else if (name.starts_with("wayland"))
            wants_wayland = true;
        else if (!name.empty())
            return {MissingDisplay::None, platforms};
        start = end + 1;
    }
    if ((wants_x11 && x11) || (wants_wayland && wayland) || (!wants_x11 && !wants_wayland))
        return {MissingDisplay::None, platforms};
    if (wants_x11 && wants_wayland)
        return {MissingDisplay::Any, platforms};
    return {wants_x11 ? MissingDisplay::X11 : MissingDisplay::Wayland, platforms};
}

// Why the window cannot open, in a sentence that follows "no display to
// open the window on: ".
QString missing_display_text(const DisplayCheck &check)
{
    const QString platforms = QString::fromLocal8Bit(check.platforms);
    switch (check.missing) {
    case MissingDisplay::X11:
        return Main::tr("DISPLAY is not set (Qt platform '%1')").arg(platforms);
    case MissingDisplay::Wayland:
        return Main::tr("WAYLAND_DISPLAY is not set (Qt platform '%1')").arg(platforms);
    case MissingDisplay::Any:
    case MissingDisplay::None:
        break;
    }
    return Main::tr("neither DISPLAY nor WAYLAND_DISPLAY is set");
}

void print_help()
{
    std::fputs(Main::tr("Usage: launchwright [Qt options]\n"
                        "Opens the Launchwright window, which deploys a program into a folder named after it\n"
                        "and adds it to the application menu.\n"
                        "\n"
                        "  --help     Show this text and exit.\n"
                        "  --version  Show the version and exit.\n"
                        "\n"
                        "Every other argument goes to Qt, for example -platform offscreen or -style Fusion.\n"
                        "The window needs a graphical session (DISPLAY or WAYLAND_DISPLAY); in a terminal or a\n"
                        "script, launchwright-cli does the same deployment without one.\n"
                        "\n"
                        "See man launchwright.\n")
                   .toUtf8()
                   .constData(),
               stdout);
}

void print_missing_display(const DisplayCheck &check)
{
    const QString line = u"launchwright: "_s + Main::tr("no display to open the window on: %1. Log into a desktop "
                                                        "session, or use launchwright-cli in a terminal.\n")
                                                   .arg(missing_display_text(check));
    std::fputs(line.toUtf8().constData(), stderr);
}

} // namespace

} // namespace launchwright

int main(int argc, char *argv[])
{
    // These two are answered before the toolkit starts, so that they work
    // without a display; every other argument is Qt's.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            // A core application object installs the translation and needs
            // no display.
            QCoreApplication core(argc, argv);
            launchwright::install_translations(core);
            launchwright::print_help();
            return EXIT_SUCCESS;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("launchwright %s\n", qPrintable(launchwright::APP_VERSION));
            return EXIT_SUCCESS;
        }
    }
    if (const launchwright::DisplayCheck check = launchwright::check_display(argc, argv);
        check.missing != launchwright::MissingDisplay::None) {
        QCoreApplication core(argc, argv);
        launchwright::install_translations(core);
        launchwright::print_missing_display(check);
        return EXIT_FAILURE;
    }

    QApplication app(argc, argv);
    launchwright::install_translations(app);
    // The window's title is made from these two.
    QApplication::setApplicationName(launchwright::APP_NAME);
    QApplication::setApplicationVersion(launchwright::APP_VERSION);
    // Lets the desktop (Wayland in particular) match the window to the
    // installed menu entry and its icon.
    QGuiApplication::setDesktopFileName(launchwright::APP_ID);
    launchwright::MainWindow window;
    window.show();
    return QApplication::exec();
}
