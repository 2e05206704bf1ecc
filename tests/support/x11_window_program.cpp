// Stands in for a deployed program with a window in the window-class tests:
// it shows one top-level window whose WM_CLASS is "lw-window-test",
// "Org.Example.WindowTest" and whose _NET_WM_PID is its own process, and
// then waits until the X server goes away. The verification launch passes
// no arguments, so its file name picks what it does: a name holding
// "forking" shows the window from a child and lets the parent end at once,
// one holding "windowless" shows none.
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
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

int run(bool window)
{
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection))
        return 1;
    if (window) {
        xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        const xcb_window_t id = xcb_generate_id(connection);
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, id, screen->root, 0, 0, 64, 48, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        static const char window_class[] = "lw-window-test\0Org.Example.WindowTest";
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                            sizeof window_class, window_class);
        const uint32_t pid = static_cast<uint32_t>(getpid());
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, atom(connection, "_NET_WM_PID"), XCB_ATOM_CARDINAL,
                            32, 1, &pid);
        xcb_map_window(connection, id);
    }
    xcb_flush(connection);
    // Until the server ends, which is how the test ends this program.
    while (xcb_generic_event_t *event = xcb_wait_for_event(connection))
        std::free(event);
    xcb_disconnect(connection);
    return 0;
}

} // namespace

int main(int, char **argv)
{
    // Should the server outlive the test, the program still ends.
    alarm(120);
    const char *name = std::strrchr(argv[0], '/');
    name = name ? name + 1 : argv[0];
    if (std::strstr(name, "windowless"))
        return run(false);
    if (std::strstr(name, "forking")) {
        const pid_t child = fork();
        if (child < 0)
            return 1;
        if (child > 0)
            return 0;
    }
    return run(true);
}
