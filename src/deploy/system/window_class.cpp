#include "deploy/system/window_class.h"

#if LAUNCHWRIGHT_XCB
#include "deploy/system/deploy_error.h"
#include "deploy/system/posix.h"
#include "deploy/system/small_file.h"

#include <QByteArray>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <thread>
#include <vector>
#include <xcb/xcb.h>
#endif

namespace launchwright {

#if LAUNCHWRIGHT_XCB

namespace {

// What a process's /proc/PID/stat says of where it belongs.
struct ProcessLinks final {
    pid_t parent = 0;
    pid_t session = 0;
};

std::optional<ProcessLinks> process_links(pid_t pid)
{
    QByteArray stat;
    try {
        // A stat line is a few hundred bytes; the command name in it is at
        // most sixteen.
        stat = read_small_file(Path(QStringLiteral("/proc/%1/stat").arg(pid)), 4096);
    } catch (const DeployError &) {
        return std::nullopt;
    }
    // The command name is in parentheses and may hold blanks and ")", so the
    // fields are counted from the last ")": state, parent, group, session.
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return std::nullopt;
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    if (fields.size() < 4)
        return std::nullopt;
    bool parent_ok = false;
    bool session_ok = false;
    const ProcessLinks links{static_cast<pid_t>(fields.at(1).toInt(&parent_ok)),
                             static_cast<pid_t>(fields.at(3).toInt(&session_ok))};
    if (!parent_ok || !session_ok)
        return std::nullopt;
    return links;
}

// Whether `candidate` is `program` or was started by it: one of its
// descendants, or a process of the session it leads (start_detached makes
// it a session leader), which also finds a child whose parent has already
// ended and left it to init.
bool belongs_to(pid_t candidate, pid_t program)
{
    // Bounded: a chain of parents ends at init, well before this many.
    for (int depth = 0; depth < 256 && candidate > 1; ++depth) {
        if (candidate == program)
            return true;
        const auto links = process_links(candidate);
        if (!links)
            return false;
        if (links->session == program)
            return true;
        candidate = links->parent;
    }
    return false;
}

// Whether any process of the program's session is left; nothing can show
// its window once none is.
bool session_alive(pid_t program)
{
    if (process_links(program))
        return true;
    UniqueFd fd;
    if (open_at(AT_FDCWD, "/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC, fd) != 0)
        return true;
    OpenFolder listing;
    if (list_folder(std::move(fd), listing) != 0)
        return true;
    for (const FolderEntry &entry : listing.entries) {
        bool number = false;
        const pid_t pid = QByteArray::fromStdString(entry.name).toInt(&number);
        if (!number)
            continue;
        if (const auto links = process_links(pid); links && links->session == program)
            return true;
    }
    return false;
}

// Replies are malloc'ed by libxcb and freed by their owner.
struct FreeDeleter final {
    void operator()(void *p) const { std::free(p); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeDeleter>;

struct ConnectionDeleter final {
    void operator()(xcb_connection_t *c) const { xcb_disconnect(c); }
};

// At most this many windows are looked at in one look, and a property is
// read up to this many 32-bit units: a hostile client cannot make the wait
// hold much.
constexpr std::size_t WINDOW_LIMIT = 4096;
constexpr uint32_t PROPERTY_LIMIT = 256;

xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

std::vector<xcb_window_t> children_of(xcb_connection_t *connection, const std::vector<xcb_window_t> &parents)
{
    std::vector<xcb_query_tree_cookie_t> cookies;
    cookies.reserve(parents.size());
    for (const xcb_window_t parent : parents)
        cookies.push_back(xcb_query_tree(connection, parent));
    std::vector<xcb_window_t> children;
    for (const xcb_query_tree_cookie_t cookie : cookies) {
        const Reply<xcb_query_tree_reply_t> reply(xcb_query_tree_reply(connection, cookie, nullptr));
        if (!reply)
            continue;
        const xcb_window_t *list = xcb_query_tree_children(reply.get());
        const int count = xcb_query_tree_children_length(reply.get());
        for (int k = 0; k < count && children.size() < WINDOW_LIMIT; ++k)
            children.push_back(list[k]);
    }
    return children;
}

// The top-level windows: those the window manager lists, the root's
// children (no window manager) and their children (a reparenting window
// manager puts each client inside a frame).
std::vector<xcb_window_t> top_level_windows(xcb_connection_t *connection, xcb_atom_t client_list)
{
    std::vector<xcb_window_t> roots;
    for (xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection)); it.rem; xcb_screen_next(&it))
        roots.push_back(it.data->root);
    std::vector<xcb_window_t> windows;
    if (client_list != XCB_ATOM_NONE) {
        for (const xcb_window_t root : roots) {
            const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
                connection, xcb_get_property(connection, 0, root, client_list, XCB_ATOM_WINDOW, 0, WINDOW_LIMIT),
                nullptr));
            if (!reply || reply->format != 32)
                continue;
            const auto *list = static_cast<const xcb_window_t *>(xcb_get_property_value(reply.get()));
            const int count = xcb_get_property_value_length(reply.get()) / 4;
            for (int k = 0; k < count && windows.size() < WINDOW_LIMIT; ++k)
                windows.push_back(list[k]);
        }
    }
    const std::vector<xcb_window_t> first = children_of(connection, roots);
    const std::vector<xcb_window_t> second = children_of(connection, first);
    for (const std::vector<xcb_window_t> *level : {&first, &second}) {
        for (const xcb_window_t window : *level) {
            if (windows.size() < WINDOW_LIMIT)
                windows.push_back(window);
        }
    }
    return windows;
}

struct WindowLook final {
    xcb_get_window_attributes_cookie_t attributes;
    xcb_get_property_cookie_t pid;
    xcb_get_property_cookie_t window_class;
};

// The class of the first window of the program among `windows`, or nothing.
std::optional<QString> program_window_class(xcb_connection_t *connection, const std::vector<xcb_window_t> &windows,
                                            xcb_atom_t pid_atom, pid_t program)
{
    // All requests first, then the replies: one round trip for the lot.
    std::vector<WindowLook> looks;
    looks.reserve(windows.size());
    for (const xcb_window_t window : windows)
        looks.push_back(
            {xcb_get_window_attributes(connection, window),
             xcb_get_property(connection, 0, window, pid_atom, XCB_ATOM_CARDINAL, 0, 1),
             xcb_get_property(connection, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, PROPERTY_LIMIT)});
    std::optional<QString> found;
    for (const WindowLook &look : looks) {
        // Every reply is taken, so none is left queued on the connection.
        const Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(connection, look.attributes, nullptr));
        const Reply<xcb_get_property_reply_t> pid(xcb_get_property_reply(connection, look.pid, nullptr));
        const Reply<xcb_get_property_reply_t> window_class(
            xcb_get_property_reply(connection, look.window_class, nullptr));
        if (found || !attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE || !pid || pid->format != 32 ||
            xcb_get_property_value_length(pid.get()) != 4 || !window_class || window_class->format != 8)
            continue;
        uint32_t window_pid = 0;
        std::memcpy(&window_pid, xcb_get_property_value(pid.get()), sizeof window_pid);
        if (!belongs_to(static_cast<pid_t>(window_pid), program))
            continue;
        // WM_CLASS is two strings, each ended by a NUL: instance, then class.
        const QByteArray value(static_cast<const char *>(xcb_get_property_value(window_class.get())),
                               xcb_get_property_value_length(window_class.get()));
        const QList<QByteArray> parts = value.split('\0');
        if (parts.size() >= 2 && !parts.at(1).isEmpty())
            found = QString::fromLatin1(parts.at(1));
    }
    return found;
}

} // namespace

#endif

bool window_class_reading_available()
{
    return LAUNCHWRIGHT_XCB != 0;
}

WindowClassSighting wait_for_window_class(pid_t program, std::chrono::milliseconds limit, const std::stop_token &stop)
{
#if LAUNCHWRIGHT_XCB
    // DISPLAY decides: unset on a native Wayland session, set where X11 (or
    // XWayland, for the program's X11 windows) answers.
    const std::unique_ptr<xcb_connection_t, ConnectionDeleter> connection(xcb_connect(nullptr, nullptr));
    if (!connection || xcb_connection_has_error(connection.get()))
        return {WindowClassOutcome::no_display, QString()};
    const xcb_atom_t pid_atom = atom(connection.get(), "_NET_WM_PID");
    const xcb_atom_t client_list = atom(connection.get(), "_NET_CLIENT_LIST");
    if (pid_atom == XCB_ATOM_NONE)
        return {WindowClassOutcome::no_display, QString()};
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (stop.stop_requested())
            return {WindowClassOutcome::stopped, QString()};
        if (const auto found = program_window_class(connection.get(), top_level_windows(connection.get(), client_list),
                                                    pid_atom, program))
            return {WindowClassOutcome::found, *found};
        if (xcb_connection_has_error(connection.get()) || std::chrono::steady_clock::now() >= deadline ||
            !session_alive(program))
            return {WindowClassOutcome::no_window, QString()};
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
#else
    (void)program;
    (void)limit;
    (void)stop;
    return {WindowClassOutcome::unsupported, QString()};
#endif
}

} // namespace launchwright
