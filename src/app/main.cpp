#include "app_info.h"
#include "translation/translations.h"
#include "ui/main_window.h"

#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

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

// Why the window cannot open, or empty when it can as far as the environment
// tells. Without a display, Qt aborts with advice to reinstall the program,
// which misleads; this names the variable instead. A platform that needs no
// display (offscreen, minimal, a framebuffer) or one this program does not
// know is left to Qt.
std::string missing_display(int argc, char *argv[])
{
    const bool x11 = is_set("DISPLAY");
    const bool wayland = is_set("WAYLAND_DISPLAY");
    const std::string platforms = requested_platforms(argc, argv);
    if (platforms.empty())
        return x11 || wayland ? std::string() : "neither DISPLAY nor WAYLAND_DISPLAY is set";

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
            return std::string();
        start = end + 1;
    }
    if ((wants_x11 && x11) || (wants_wayland && wayland) || (!wants_x11 && !wants_wayland))
        return std::string();
    if (wants_x11 && wants_wayland)
        return "neither DISPLAY nor WAYLAND_DISPLAY is set";
    return (wants_x11 ? "DISPLAY is not set (Qt platform '" : "WAYLAND_DISPLAY is not set (Qt platform '") + platforms +
           "')";
}

void print_help()
{
    std::fputs("Usage: launchwright [Qt options]\n"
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
               "See man launchwright.\n",
               stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    // These two are answered before the toolkit starts, so that they work
    // without a display; every other argument is Qt's.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            print_help();
            return EXIT_SUCCESS;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("launchwright %s\n", qPrintable(launchwright::APP_VERSION));
            return EXIT_SUCCESS;
        }
    }
    if (const std::string missing = missing_display(argc, argv); !missing.empty()) {
        std::fprintf(stderr,
                     "launchwright: no display to open the window on: %s. Log into a desktop session, "
                     "or use launchwright-cli in a terminal.\n",
                     missing.c_str());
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
