// Stands in for a deployed program with a window in the window-class tests:
// it shows one top-level window whose WM_CLASS is "lw-window-test",
// "Org.Example.WindowTest" and whose _NET_WM_PID is its own process, and
// then waits until the X server goes away. The verification launch passes
// no arguments, so its file name picks what it does: a name holding
// "forking" shows the window from a child and lets the parent end at once,
// one holding "windowless" shows none, one holding "long-class" gives a
// class of 10000 bytes. Started as `PROGRAM --claim PID` it is another
// client that claims to be process PID: its window says _NET_WM_PID PID and
// has the class "Org.Example.Claimed" (PID 0 claims its own process), and
// it prints "mapped" once the server has it.
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t value = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(reply);
    return value;
}

// Shows nothing when `window_class` (instance, NUL, class) is empty.
int run(const std::string &window_class, pid_t claimed)
{
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection))
        return 1;
    if (!window_class.empty()) {
        xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        const xcb_window_t id = xcb_generate_id(connection);
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, id, screen->root, 0, 0, 64, 48, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                            static_cast<uint32_t>(window_class.size() + 1), window_class.c_str());
        const auto pid = static_cast<uint32_t>(claimed);
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, atom(connection, "_NET_WM_PID"), XCB_ATOM_CARDINAL,
                            32, 1, &pid);
        xcb_map_window(connection, id);
        // A round trip: the server has done all of the above once it answers.
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
        std::puts("mapped");
        std::fflush(stdout);
    }
    xcb_flush(connection);
    // Until the server ends, which is how the test ends this program.
    while (xcb_generic_event_t *event = xcb_wait_for_event(connection))
        std::free(event);
    xcb_disconnect(connection);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Should the server outlive the test, the program still ends.
    alarm(120);
    const std::string window_class("lw-window-test\0Org.Example.WindowTest", 37);
    if (argc == 3 && std::strcmp(argv[1], "--claim") == 0) {
        const auto claimed = static_cast<pid_t>(std::atoi(argv[2]));
        return run(std::string("lw-claimed\0Org.Example.Claimed", 30), claimed > 0 ? claimed : getpid());
    }
    const char *name = std::strrchr(argv[0], '/');
    name = name ? name + 1 : argv[0];
    if (std::strstr(name, "windowless"))
        return run(std::string(), getpid());
    if (std::strstr(name, "long-class"))
        return run("lw-long" + std::string(1, '\0') + std::string(10000, 'L'), getpid());
    if (std::strstr(name, "forking")) {
        const pid_t child = fork();
        if (child < 0)
            return 1;
        if (child > 0)
            return 0;
    }
    return run(window_class, getpid());
}
