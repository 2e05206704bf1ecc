#include "deploy/system/window_class.h"

#if LAUNCHWRIGHT_XCB
#include "deploy/system/deploy_error.h"
#include "deploy/system/posix.h"
#include "deploy/system/small_file.h"

#include <QByteArray>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <optional>
#include <string>
#include <sys/un.h>
#include <thread>
#include <vector>
#include <xcb/xcb.h>
#if LAUNCHWRIGHT_XCB_RES
#include <xcb/res.h>
#endif
#if LAUNCHWRIGHT_XAU
#include <X11/Xauth.h>
#endif
#endif

namespace launchwright {

#if LAUNCHWRIGHT_XCB

namespace {

using Clock = std::chrono::steady_clock;

// What a process's /proc/PID/stat says of where it belongs.
struct ProcessLinks final {
    pid_t parent = 0;
    pid_t session = 0;
    // A zombie, ended and waiting for its parent to reap it: it shows
    // nothing any more.
    bool ended = false;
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
                             static_cast<pid_t>(fields.at(3).toInt(&session_ok)),
                             fields.at(0) == "Z" || fields.at(0) == "X"};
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

// Whether any process of the program's session is left and running; nothing
// can show its window once none is.
bool session_alive(pid_t program)
{
    if (const auto links = process_links(program); links && !links->ended)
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
        if (const auto links = process_links(pid); links && links->session == program && !links->ended)
            return true;
    }
    return false;
}

// Replies are malloc'ed by libxcb and freed by their owner.
struct FreeDeleter final {
    void operator()(void *p) const { std::free(p); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeDeleter>;

// The reply to `cookie`, or nothing; an error the server sent instead is
// taken and freed here, so none piles up on the connection's event queue.
template <typename T, typename Cookie>
Reply<T> reply_of(xcb_connection_t *connection, T *(*read)(xcb_connection_t *, Cookie, xcb_generic_error_t **),
                  Cookie cookie)
{
    xcb_generic_error_t *error = nullptr;
    Reply<T> reply(read(connection, cookie, &error));
    std::free(error);
    return reply;
}

struct ConnectionDeleter final {
    void operator()(xcb_connection_t *c) const { xcb_disconnect(c); }
};

// How the connection's watch ended it.
enum class Cut { none, deadline, stop };

// Ends the connection's socket when its deadline passes or the stop is
// raised: libxcb waits for the server without a limit of its own (the setup
// included), and a shut-down socket wakes whatever call waits on it, in
// error. `socket` is a second descriptor of the connection's socket, so that
// it stays open (and means the same socket) while the watch lives.
class Watch final {
  public:
    Watch(int socket, Clock::time_point deadline, const std::stop_token &stop)
        : socket_(socket), deadline_(deadline), on_stop_(stop, [this] { wake(stopped_); }), thread_([this] { watch(); })
    {
    }
    Watch(const Watch &) = delete;
    Watch &operator=(const Watch &) = delete;
    ~Watch()
    {
        wake(finished_);
        thread_.join();
    }

    void move_deadline(Clock::time_point deadline)
    {
        {
            const std::lock_guard lock(mutex_);
            deadline_ = deadline;
        }
        changed_.notify_all();
    }

    Cut cut() const
    {
        const std::lock_guard lock(mutex_);
        return cut_;
    }

  private:
    void wake(bool &flag)
    {
        {
            const std::lock_guard lock(mutex_);
            flag = true;
        }
        changed_.notify_all();
    }

    void watch()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            const Clock::time_point deadline = deadline_;
            changed_.wait_until(lock, deadline, [&] { return finished_ || stopped_ || deadline_ != deadline; });
            if (finished_)
                return;
            if (stopped_)
                cut_ = Cut::stop;
            else if (deadline_ == deadline && Clock::now() >= deadline)
                cut_ = Cut::deadline;
            else
                continue;
            // Nothing to report: a socket that cannot be shut down has no
            // waiter left to wake.
            (void)shut_down_socket(socket_);
            return;
        }
    }

    const int socket_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    Clock::time_point deadline_;
    bool stopped_ = false;
    bool finished_ = false;
    Cut cut_ = Cut::none;
    // After what it touches: a stop raised while the watch is made (or
    // before) is seen at once.
    std::stop_callback<std::function<void()>> on_stop_;
    // Last: it starts once everything it reads is made.
    std::thread thread_;
};

// The addresses of `host` at `port`. A name (not a number) is looked up on a
// thread of its own, as getaddrinfo has no time limit: a name server that
// does not answer must not hold the run past `deadline` or a stop. A lookup
// left behind ends on its own and frees what it holds.
std::vector<SocketAddress> addresses_of(const std::string &host, int port, Clock::time_point deadline,
                                        const std::stop_token &stop)
{
    const std::string service = std::to_string(port);
    std::vector<SocketAddress> addresses;
    if (resolve_stream_address(host.c_str(), service.c_str(), true, addresses) == 0)
        return addresses;
    struct Lookup final {
        std::mutex mutex;
        std::condition_variable done_changed;
        bool done = false;
        bool stopped = false;
        std::vector<SocketAddress> addresses;
    };
    const auto lookup = std::make_shared<Lookup>();
    try {
        std::thread([lookup, host, service] {
            std::vector<SocketAddress> found;
            if (resolve_stream_address(host.c_str(), service.c_str(), false, found) != 0)
                found.clear();
            const std::lock_guard lock(lookup->mutex);
            lookup->addresses = std::move(found);
            lookup->done = true;
            lookup->done_changed.notify_all();
        }).detach();
    } catch (const std::system_error &) {
        return {};
    }
    const std::stop_callback wake(stop, [&lookup] {
        {
            const std::lock_guard lock(lookup->mutex);
            lookup->stopped = true;
        }
        lookup->done_changed.notify_all();
    });
    std::unique_lock lock(lookup->mutex);
    if (!lookup->done_changed.wait_until(lock, deadline, [&lookup] { return lookup->done || lookup->stopped; }) ||
        !lookup->done)
        return {};
    return std::move(lookup->addresses);
}

SocketAddress local_address(const std::string &path)
{
    SocketAddress address;
    auto *local = reinterpret_cast<sockaddr_un *>(&address.storage);
    local->sun_family = AF_UNIX;
    std::memcpy(local->sun_path, path.c_str(), path.size() + 1);
    address.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
    return address;
}

// Where the X server of display `host`:`number` listens, in the order libxcb
// tries them: the local socket for no host (and "unix"), then, for no host,
// TCP on this machine (its loopback addresses, which need no lookup); a named
// host over TCP.
std::vector<SocketAddress> display_addresses(std::string host, int number, Clock::time_point deadline,
                                             const std::stop_token &stop)
{
    const int port = X_TCP_PORT + number;
    std::vector<SocketAddress> addresses;
    if (host.empty() || host == "unix") {
        addresses.push_back(local_address("/tmp/.X11-unix/X" + std::to_string(number)));
        if (host.empty()) {
            for (const char *loopback : {"127.0.0.1", "::1"}) {
                std::vector<SocketAddress> found;
                if (resolve_stream_address(loopback, std::to_string(port).c_str(), true, found) == 0)
                    addresses.insert(addresses.end(), found.begin(), found.end());
            }
        }
        return addresses;
    }
    // An IPv6 address comes in brackets.
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    return addresses_of(host, port, deadline, stop);
}

// How a connection attempt to one address ended.
enum class Reach { connected, refused, late, stopped };

// Connects `fd` (made here) to `address` without waiting past `deadline` or a
// stop.
Reach connect_within(const SocketAddress &address, UniqueFd &fd, Clock::time_point deadline,
                     const std::stop_token &stop)
{
    constexpr auto slice = std::chrono::milliseconds(100);
    if (make_stream_socket(address.family(), fd) != 0)
        return Reach::refused;
    for (;;) {
        if (stop.stop_requested())
            return Reach::stopped;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return Reach::late;
        const int error = connect_socket(fd.get(), address);
        if (error == 0)
            return Reach::connected;
        if (error == EAGAIN) {
            // A local server whose queue of connections is full: it may take
            // ours shortly.
            std::this_thread::sleep_for(std::min<std::chrono::milliseconds>(left, std::chrono::milliseconds(20)));
            continue;
        }
        if (error != EINPROGRESS)
            return Reach::refused;
        break;
    }
    for (;;) {
        if (stop.stop_requested())
            return Reach::stopped;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return Reach::late;
        pollfd writable{fd.get(), POLLOUT, 0};
        const int error = poll_events(&writable, 1, static_cast<int>(std::min(left, slice).count()));
        if (error != 0 && error != EINTR)
            return Reach::refused;
        if (writable.revents != 0) {
            int result = 0;
            return connection_result(fd.get(), result) == 0 && result == 0 ? Reach::connected : Reach::refused;
        }
    }
}

#if LAUNCHWRIGHT_XAU
// The address families of the X protocol (X11/X.h, whose many short macro
// names are better kept out).
constexpr unsigned short FAMILY_INTERNET = 0;
constexpr unsigned short FAMILY_INTERNET6 = 6;

struct AuthDeleter final {
    void operator()(Xauth *auth) const { XauDisposeAuth(auth); }
};

// The user's cookie for the display connected as `fd`, as libxcb looks it up:
// by the server's address, a server on this machine by this machine's name.
std::unique_ptr<Xauth, AuthDeleter> cookie_for(int fd, int number)
{
    SocketAddress peer;
    if (peer_address(fd, peer) != 0)
        return nullptr;
    unsigned short family = FamilyLocal;
    std::string address;
    if (peer.family() == AF_INET) {
        const auto *inet = reinterpret_cast<const sockaddr_in *>(&peer.storage);
        if ((ntohl(inet->sin_addr.s_addr) >> 24) != 127) {
            family = FAMILY_INTERNET;
            address.assign(reinterpret_cast<const char *>(&inet->sin_addr), 4);
        }
    } else if (peer.family() == AF_INET6) {
        const auto *inet6 = reinterpret_cast<const sockaddr_in6 *>(&peer.storage);
        const auto *bytes = reinterpret_cast<const char *>(&inet6->sin6_addr);
        if (IN6_IS_ADDR_V4MAPPED(&inet6->sin6_addr)) {
            if (static_cast<unsigned char>(bytes[12]) != 127) {
                family = FAMILY_INTERNET;
                address.assign(bytes + 12, 4);
            }
        } else if (!IN6_IS_ADDR_LOOPBACK(&inet6->sin6_addr)) {
            family = FAMILY_INTERNET6;
            address.assign(bytes, 16);
        }
    }
    if (family == FamilyLocal && host_name(address) != 0)
        return nullptr;
    const std::string display = std::to_string(number);
    char cookie_kind[] = "MIT-MAGIC-COOKIE-1";
    char *kinds[] = {cookie_kind};
    const int kind_lengths[] = {static_cast<int>(sizeof cookie_kind - 1)};
    return std::unique_ptr<Xauth, AuthDeleter>(
        XauGetBestAuthByAddr(family, static_cast<unsigned short>(address.size()), address.data(),
                             static_cast<unsigned short>(display.size()), display.data(), 1, kinds, kind_lengths));
}
#endif

// The X connection over the socket `fd`, which libxcb owns from here on
// (and closes with the connection, whatever happens), with the user's
// cookie where there is one.
xcb_connection_t *connect_over(UniqueFd fd, int number)
{
#if LAUNCHWRIGHT_XAU
    if (const auto cookie = cookie_for(fd.get(), number)) {
        xcb_auth_info_t auth{cookie->name_length, cookie->name, cookie->data_length, cookie->data};
        return xcb_connect_to_fd(fd.release(), &auth);
    }
#else
    (void)number;
#endif
    return xcb_connect_to_fd(fd.release(), nullptr);
}

// One connection to the display, with the watch that bounds every wait on
// it.
class Display final {
  public:
    explicit Display(const std::stop_token &stop) : stop_(stop) {}

    // Connects to DISPLAY and reads the server's setup by `deadline`:
    // `found` when connected, else why not.
    WindowClassOutcome open(Clock::time_point deadline)
    {
        char *host = nullptr;
        int number = 0;
        if (!xcb_parse_display(nullptr, &host, &number, nullptr))
            return WindowClassOutcome::no_display;
        const std::string host_text(host);
        std::free(host);
        UniqueFd fd;
        Reach reach = Reach::refused;
        for (const SocketAddress &address : display_addresses(host_text, number, deadline, stop_)) {
            reach = connect_within(address, fd, deadline, stop_);
            if (reach != Reach::refused)
                break;
        }
        if (stop_.stop_requested() || reach == Reach::stopped)
            return WindowClassOutcome::stopped;
        if (reach == Reach::late || (reach != Reach::connected && Clock::now() >= deadline))
            return WindowClassOutcome::no_answer;
        if (reach != Reach::connected)
            return WindowClassOutcome::no_display;
        if (duplicate(fd.get(), watched_) != 0)
            return WindowClassOutcome::no_display;
        watch_ = std::make_unique<Watch>(watched_.get(), deadline, stop_);
        connection_.reset(connect_over(std::move(fd), number));
        if (!xcb_connection_has_error(connection_.get()))
            return WindowClassOutcome::found;
        return failure();
    }

    xcb_connection_t *get() const { return connection_.get(); }

    // From now on every wait on the server ends at `deadline`.
    void move_deadline(Clock::time_point deadline) { watch_->move_deadline(deadline); }

    // Why the connection is in error: a stop, the server's silence, or the
    // server itself (it refused us, or went away).
    WindowClassOutcome failure() const
    {
        switch (watch_ ? watch_->cut() : Cut::none) {
        case Cut::stop:
            return WindowClassOutcome::stopped;
        case Cut::deadline:
            return WindowClassOutcome::no_answer;
        case Cut::none:
            break;
        }
        return WindowClassOutcome::no_display;
    }

  private:
    std::stop_token stop_;
    // Declared so that they end in this order: the connection (closing its
    // socket), the watch (its thread), the descriptor the watch used.
    UniqueFd watched_;
    std::unique_ptr<Watch> watch_;
    std::unique_ptr<xcb_connection_t, ConnectionDeleter> connection_;
};

// At most this many windows are looked at in one look, and WM_CLASS is read
// up to this many 32-bit units (4 KiB, far beyond a sane class): a hostile
// client cannot make the wait hold much.
constexpr std::size_t WINDOW_LIMIT = 4096;
constexpr uint32_t PROPERTY_LIMIT = 1024;

xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    const auto reply = reply_of(connection, xcb_intern_atom_reply,
                                xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name));
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// Whether the server can name the process of a window's client: X-Resource
// 1.2 or later.
bool server_names_clients(xcb_connection_t *connection)
{
#if LAUNCHWRIGHT_XCB_RES
    const xcb_query_extension_reply_t *extension = xcb_get_extension_data(connection, &xcb_res_id);
    if (!extension || !extension->present)
        return false;
    const auto version = reply_of(connection, xcb_res_query_version_reply, xcb_res_query_version(connection, 1, 2));
    return version && (version->server_major > 1 || (version->server_major == 1 && version->server_minor >= 2));
#else
    (void)connection;
    return false;
#endif
}

std::vector<xcb_window_t> children_of(xcb_connection_t *connection, const std::vector<xcb_window_t> &parents)
{
    std::vector<xcb_query_tree_cookie_t> cookies;
    cookies.reserve(parents.size());
    for (const xcb_window_t parent : parents)
        cookies.push_back(xcb_query_tree(connection, parent));
    std::vector<xcb_window_t> children;
    for (const xcb_query_tree_cookie_t cookie : cookies) {
        const auto reply = reply_of(connection, xcb_query_tree_reply, cookie);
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
            const auto reply =
                reply_of(connection, xcb_get_property_reply,
                         xcb_get_property(connection, 0, root, client_list, XCB_ATOM_WINDOW, 0, WINDOW_LIMIT));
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
#if LAUNCHWRIGHT_XCB_RES
    xcb_res_query_client_ids_cookie_t client{};
#endif
};

// What one look over the windows found.
struct LookResult final {
    std::optional<QString> window_class;
    WindowClient client = WindowClient::checked;
    bool too_long = false;
    bool claim_refused = false;
};

// The process of the client that made `window`, as the server names it.
std::optional<pid_t> client_process(xcb_connection_t *connection, const WindowLook &look)
{
#if LAUNCHWRIGHT_XCB_RES
    const auto reply = reply_of(connection, xcb_res_query_client_ids_reply, look.client);
    if (!reply)
        return std::nullopt;
    for (auto it = xcb_res_query_client_ids_ids_iterator(reply.get()); it.rem; xcb_res_client_id_value_next(&it)) {
        if ((it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) != 0 &&
            xcb_res_client_id_value_value_length(it.data) == 1)
            return static_cast<pid_t>(*xcb_res_client_id_value_value(it.data));
    }
#else
    (void)connection;
    (void)look;
#endif
    return std::nullopt;
}

// The class of the first window of the program among `windows`.
LookResult look_for_program(xcb_connection_t *connection, const std::vector<xcb_window_t> &windows, xcb_atom_t pid_atom,
                            bool names_clients, pid_t program)
{
    // All requests first, then the replies: one round trip for the lot.
    std::vector<WindowLook> looks;
    looks.reserve(windows.size());
    for (const xcb_window_t window : windows) {
        WindowLook look{
            xcb_get_window_attributes(connection, window),
            xcb_get_property(connection, 0, window, pid_atom, XCB_ATOM_CARDINAL, 0, 1),
            xcb_get_property(connection, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, PROPERTY_LIMIT),
        };
#if LAUNCHWRIGHT_XCB_RES
        if (names_clients) {
            // The window's client, asked for by its process id only.
            const xcb_res_client_id_spec_t asked{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
            look.client = xcb_res_query_client_ids(connection, 1, &asked);
        }
#endif
        looks.push_back(look);
    }
    LookResult result;
    for (const WindowLook &look : looks) {
        // Every reply is taken, so none is left queued on the connection.
        const auto attributes = reply_of(connection, xcb_get_window_attributes_reply, look.attributes);
        const auto pid = reply_of(connection, xcb_get_property_reply, look.pid);
        const auto window_class = reply_of(connection, xcb_get_property_reply, look.window_class);
        const std::optional<pid_t> maker = names_clients ? client_process(connection, look) : std::nullopt;
        if (result.window_class || !attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
            continue;
        std::optional<pid_t> claimed;
        if (pid && pid->format == 32 && xcb_get_property_value_length(pid.get()) == 4) {
            uint32_t value = 0;
            std::memcpy(&value, xcb_get_property_value(pid.get()), sizeof value);
            claimed = static_cast<pid_t>(value);
        }
        const bool claims_program = claimed && belongs_to(*claimed, program);
        // The server's word on who made the window decides where it has
        // one; the window's own claim only where it has none.
        WindowClient client = WindowClient::checked;
        bool program_window = false;
        if (maker) {
            program_window = belongs_to(*maker, program);
            if (!program_window && claims_program)
                result.claim_refused = true;
        } else {
            client = names_clients ? WindowClient::process_unknown : WindowClient::server_cannot_tell;
            program_window = claims_program;
        }
        if (!program_window || !window_class || window_class->format != 8)
            continue;
        // WM_CLASS is two strings, each ended by a NUL: instance, then class.
        const QByteArray value(static_cast<const char *>(xcb_get_property_value(window_class.get())),
                               xcb_get_property_value_length(window_class.get()));
        const QList<QByteArray> parts = value.split('\0');
        if (parts.size() < 2 || parts.at(1).isEmpty())
            continue;
        if (window_class->bytes_after > 0 || static_cast<std::size_t>(parts.at(1).size()) > WINDOW_CLASS_LIMIT) {
            result.too_long = true;
            continue;
        }
        result.window_class = QString::fromLatin1(parts.at(1));
        result.client = client;
    }
    return result;
}

// Waits up to `interval`, less when the program itself ends meanwhile.
void pause(UniqueFd &leader, std::chrono::milliseconds interval)
{
    if (!leader.valid()) {
        std::this_thread::sleep_for(interval);
        return;
    }
    pollfd ended{leader.get(), POLLIN, 0};
    if (poll_events(&ended, 1, static_cast<int>(interval.count())) == 0 && ended.revents != 0)
        // From here on the looks go by the rest of its session.
        leader.reset();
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
    Display display(stop);
    if (const WindowClassOutcome opened = display.open(Clock::now() + DISPLAY_ANSWER_LIMIT);
        opened != WindowClassOutcome::found)
        return {.outcome = opened};
    xcb_connection_t *connection = display.get();
    const Clock::time_point deadline = Clock::now() + limit;
    // A look under way when the time is up may still finish; a server that
    // holds it longer than this does not answer.
    display.move_deadline(deadline + std::chrono::seconds(1));
    const bool names_clients = server_names_clients(connection);
    const xcb_atom_t pid_atom = atom(connection, "_NET_WM_PID");
    const xcb_atom_t client_list = atom(connection, "_NET_CLIENT_LIST");
    // Readable once the program itself has ended (nothing when the kernel
    // has no pidfd: then each pause takes its whole tenth).
    UniqueFd leader;
    (void)open_process(program, leader);
    WindowClassSighting sighting;
    bool too_long = false;
    for (;;) {
        if (stop.stop_requested())
            return {.outcome = WindowClassOutcome::stopped};
        const LookResult look =
            look_for_program(connection, top_level_windows(connection, client_list), pid_atom, names_clients, program);
        sighting.claim_refused = sighting.claim_refused || look.claim_refused;
        too_long = too_long || look.too_long;
        if (look.window_class) {
            sighting.outcome = WindowClassOutcome::found;
            sighting.window_class = *look.window_class;
            sighting.client = look.client;
            return sighting;
        }
        if (xcb_connection_has_error(connection))
            sighting.outcome =
                display.failure() == WindowClassOutcome::no_display ? WindowClassOutcome::no_window : display.failure();
        else if (too_long)
            sighting.outcome = WindowClassOutcome::too_long;
        else if (!session_alive(program))
            sighting.outcome = WindowClassOutcome::ended;
        else if (Clock::now() >= deadline)
            sighting.outcome = WindowClassOutcome::no_window;
        else {
            pause(leader, std::chrono::milliseconds(100));
            continue;
        }
        return sighting;
    }
#else
    (void)program;
    (void)limit;
    (void)stop;
    return {.outcome = WindowClassOutcome::unsupported};
#endif
}

} // namespace launchwright
