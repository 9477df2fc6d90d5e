#include "platform/x11/xwayland.h"

#include "core/capture/process_table.h"
#include "core/unique_fd.h"
#include "platform/x11/display_socket.h"
#include "platform/x11/keyboard_grab.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace quillory::x11 {

namespace {

using Clock = std::chrono::steady_clock;

// How long a running XWayland may take to answer a question. A hung one (its desktop went away
// under it, or it was stopped) would hold a question forever.
constexpr auto answerWithin = std::chrono::seconds(5);
// After one that did not answer, how long the next question waits: it answers at once when it
// went on, and every capture step asks it several times.
constexpr auto againWithin = std::chrono::milliseconds(500);
// How often the session is asked again for a display or an authorization that it did not tell.
constexpr auto learnEvery = std::chrono::seconds(10);
// How long the service manager may take to tell its environment.
constexpr auto serviceManagerWithin = std::chrono::seconds(2);

// The display an XWayland process serves (":N", the first such argument, as every desktop starts
// it) and the authorization file it checks clients against (-auth FILE), if any.
struct Server {
    pid_t pid = 0;
    int number = -1;
    std::string authority;
};

std::vector<std::string> argumentsOf(const std::string& commandLine) {
    std::vector<std::string> arguments;
    for (std::size_t start = 0; start < commandLine.size();) {
        const std::size_t end = std::min(commandLine.find('\0', start), commandLine.size());
        arguments.push_back(commandLine.substr(start, end - start));
        start = end + 1;
    }
    return arguments;
}

std::optional<Server> xwaylandProcess(pid_t pid) {
    if (processFile(pid, "comm") != "Xwayland\n") return std::nullopt;
    const std::optional<std::string> commandLine = processFile(pid, "cmdline");
    if (!commandLine) return std::nullopt;
    Server server;
    server.pid = pid;
    const std::vector<std::string> arguments = argumentsOf(*commandLine);
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == "-auth" && i + 1 < arguments.size()) server.authority = arguments[i + 1];
        if (server.number < 0 && arguments[i].starts_with(':'))
            server.number = localDisplayNumber(arguments[i]).value_or(-1);
    }
    if (server.number < 0) return std::nullopt;
    return server;
}

// Whether process `pid` is an XWayland serving display `number`.
bool servesDisplay(pid_t pid, int number) {
    const std::optional<Server> server = xwaylandProcess(pid);
    return server && server->number == number;
}

std::vector<Server> xwaylandsOfThisUser() {
    std::vector<Server> found;
    for (const std::int32_t pid : processesOfThisUser())
        if (auto server = xwaylandProcess(pid)) found.push_back(std::move(*server));
    return found;
}

// A field of /proc/PID/stat after the command's name (4: the parent, 6: the session); none when
// it cannot be read.
std::optional<pid_t> statField(pid_t pid, int wanted) {
    const std::optional<std::string> stat = processFile(pid, "stat");
    if (!stat) return std::nullopt;
    const std::size_t close = stat->rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::istringstream fields(stat->substr(close + 1));
    std::string field;
    for (int index = 3; fields >> field; ++index) {
        if (index != wanted) continue;
        pid_t value = 0;
        const auto [end, failed] = std::from_chars(field.data(), field.data() + field.size(), value);
        if (failed != std::errc()) return std::nullopt;
        return value;
    }
    return std::nullopt;
}

// The Wayland compositor of this session: the process at the other end of its socket.
std::optional<pid_t> waylandCompositor() {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    std::string path = name && *name ? name : "wayland-0";
    if (path.front() != '/') {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        if (!runtime || !*runtime) return std::nullopt;
        path = std::string(runtime) + '/' + path;
    }
    sockaddr_un address{};
    if (path.size() >= sizeof address.sun_path) return std::nullopt;
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, path.size());
    const UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd || ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return std::nullopt;
    ucred peer{};
    socklen_t length = sizeof peer;
    if (::getsockopt(fd.get(), SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.pid <= 0) return std::nullopt;
    return peer.pid;
}

// Whether XWayland `server` is the one `compositor` runs: started by it (some fork off and leave
// it to init), or in its session.
bool runBy(pid_t server, pid_t compositor) {
    pid_t at = server;
    for (int step = 0; step < 64 && at > 1; ++step) {
        if (at == compositor) return true;
        at = statField(at, 4).value_or(0);
    }
    const auto session = statField(server, 6);
    return session && *session > 0 && session == statField(compositor, 6);
}

// The XWaylands that may be this session's: those its compositor runs, or every one of this user
// when the compositor cannot be told.
std::vector<Server> sessionServers() {
    std::vector<Server> servers = xwaylandsOfThisUser();
    if (servers.empty()) return servers;
    if (const auto compositor = waylandCompositor())
        std::erase_if(servers, [&](const Server& server) { return !runBy(server.pid, *compositor); });
    return servers;
}

// The environment of the user's service manager (`systemctl --user show-environment`), where
// desktops leave DISPLAY and XAUTHORITY for the programs it starts; empty when it cannot tell.
std::unordered_map<std::string, std::string> serviceManagerEnvironment() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return {};
    UniqueFd readEnd(ends[0]), writeEnd(ends[1]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, writeEnd.get(), STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    char program[] = "systemctl", user[] = "--user", show[] = "show-environment";
    char* argv[] = {program, user, show, nullptr};
    pid_t child = 0;
    const int failed = posix_spawnp(&child, program, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    writeEnd.reset();
    if (failed != 0) return {};
    std::string output;
    const auto deadline = Clock::now() + serviceManagerWithin;
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd ready{readEnd.get(), POLLIN, 0};
        if (left <= 0 || (::poll(&ready, 1, int(left)) < 0 && errno != EINTR)) {
            ::kill(child, SIGKILL);
            break;
        }
        char buffer[4096];
        const ssize_t got = ::read(readEnd.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        output.append(buffer, std::size_t(got));
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    std::unordered_map<std::string, std::string> environment;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return environment;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t equals = line.find('=');
        // Values with characters a shell would read otherwise come quoted: no display is such.
        if (equals == std::string::npos || line.find('\'', equals) != std::string::npos) continue;
        environment[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return environment;
}

std::string defaultAuthority() {
    if (const char* file = std::getenv("XAUTHORITY"); file && *file) return file;
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.Xauthority";
    return {};
}

// A socket connected to display `number` as XCB reaches it (the abstract socket, else the one
// in /tmp/.X11-unix); -1 when neither takes a connection.
int connectTo(int number, bool blocking) {
    for (const bool abstract : {true, false}) {
        const DisplaySocket socket(number, abstract);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | (blocking ? 0 : SOCK_NONBLOCK), 0);
        if (fd < 0) continue;
        if (::connect(fd, socket.get(), socket.length) == 0) return fd;
        ::close(fd);
    }
    return -1;
}

enum class Greeting { accepted, refused, silent, unreachable };

// How the server of display `number` greets a new client offering `cookie`, within `within`:
// it takes it, refuses it, says nothing, or takes no connection at all.
Greeting greet(int number, const std::optional<XAuthCookie>& cookie, Clock::duration within) {
    const UniqueFd fd(connectTo(number, false));
    if (!fd) return Greeting::unreachable;
    const auto padded = [](const std::string& text) { return text + std::string((4 - text.size() % 4) % 4, '\0'); };
    const std::string name = cookie ? cookie->name : std::string(), data = cookie ? cookie->data : std::string();
    // Byte order, protocol 11.0, the lengths of the authorization's name and data, then both.
    std::string setup{'l', 0, 11, 0, 0, 0, char(name.size() & 0xff), char(name.size() >> 8), char(data.size() & 0xff),
                      char(data.size() >> 8), 0, 0};
    setup += padded(name) + padded(data);
    if (::send(fd.get(), setup.data(), setup.size(), MSG_NOSIGNAL) != ssize_t(setup.size())) return Greeting::unreachable;
    const auto deadline = Clock::now() + within;
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return Greeting::silent;
        pollfd ready{fd.get(), POLLIN, 0};
        const int n = ::poll(&ready, 1, int(left));
        if (n > 0) break;
        if (n < 0 && errno != EINTR) return Greeting::unreachable;
    }
    // 1: success; 0: failed, 2: more authentication wanted.
    char first = 0;
    if (::recv(fd.get(), &first, 1, MSG_DONTWAIT) != 1) return Greeting::unreachable;
    return first == 1 ? Greeting::accepted : Greeting::refused;
}

// Ends the wait of a connection on a server that stopped answering: once `within` passed, the
// socket is shut down, and every call waiting on it returns with the connection broken.
class AnswerDeadline {
public:
    AnswerDeadline(int fd, Clock::duration within)
        : watch_([this, fd, within] {
              std::unique_lock lock(mutex_);
              if (ended_.wait_for(lock, within, [this] { return done_; })) return;
              passed_ = true;
              ::shutdown(fd, SHUT_RDWR);
          }) {}
    ~AnswerDeadline() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        ended_.notify_one();
        watch_.join();
    }
    AnswerDeadline(const AnswerDeadline&) = delete;
    AnswerDeadline& operator=(const AnswerDeadline&) = delete;

    bool passed() {
        std::lock_guard lock(mutex_);
        return passed_;
    }

private:
    std::mutex mutex_;
    std::condition_variable ended_;
    bool done_ = false;
    bool passed_ = false;
    std::thread watch_;  // last: it uses the members above
};

std::uint16_t bigEndian16(std::istream& in) {
    unsigned char bytes[2] = {};
    in.read(reinterpret_cast<char*>(bytes), 2);
    return std::uint16_t(bytes[0] << 8 | bytes[1]);
}

std::string counted(std::istream& in) {
    std::string text(bigEndian16(in), '\0');
    in.read(text.data(), std::streamsize(text.size()));
    return text;
}

}  // namespace

std::optional<int> localDisplayNumber(const std::string& display) {
    const std::size_t colon = display.rfind(':');
    if (colon == std::string::npos) return std::nullopt;
    const std::string host = display.substr(0, colon);
    if (!host.empty() && host != "unix") return std::nullopt;
    const char* first = display.data() + colon + 1;
    const char* last = display.data() + display.size();
    int number = 0;
    const auto [end, failed] = std::from_chars(first, last, number);
    if (failed != std::errc() || end == first || number < 0) return std::nullopt;
    // A screen number may follow.
    if (end != last && *end != '.') return std::nullopt;
    return number;
}

std::optional<XAuthCookie> cookieFor(const std::string& file, int number) {
    if (file.empty()) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    // Families of the entries a local client may use: this machine (by its name), and any.
    constexpr std::uint16_t local = 256, wild = 65535;
    std::optional<XAuthCookie> anyName;
    while (in) {
        const std::uint16_t family = bigEndian16(in);
        const std::string address = counted(in), display = counted(in), name = counted(in), data = counted(in);
        if (!in) break;
        if ((family != local && family != wild) || name != "MIT-MAGIC-COOKIE-1") continue;
        if (!display.empty() && display != std::to_string(number)) continue;
        // An entry of this machine's name wins over one of an earlier name.
        if (family == wild || namesThisMachine(address)) return XAuthCookie{name, data};
        if (!anyName) anyName = XAuthCookie{name, data};
    }
    return anyName;
}

Xwayland::Xwayland(std::string display) : display_(std::move(display)) {
    if (display_.empty())
        if (const char* variable = std::getenv("DISPLAY")) display_ = variable;
    displayGiven_ = !display_.empty();
    number_ = localDisplayNumber(display_);
}

Xwayland::Where Xwayland::locate() {
    if (number_) {
        if (server_ > 0 && isProcessOfThisUser(server_) && servesDisplay(server_, *number_)) return Where::serving;
        serverChanged();
        server_ = 0;
        for (const Server& server : xwaylandsOfThisUser()) {
            if (server.number != *number_) continue;
            server_ = server.pid;
            serverAuthority_ = server.authority;
            return Where::serving;
        }
        // The display given is one no XWayland of this user serves (yet): the session may still
        // run one elsewhere, but the display it gives its applications is the one given.
        if (displayGiven_) return Where::notServing;
    }
    return learn();
}

Xwayland::Where Xwayland::learn() {
    const std::vector<Server> servers = sessionServers();
    if (servers.empty()) return Where::notServing;
    const auto take = [this](const Server& server) {
        display_ = ':' + std::to_string(server.number);
        number_ = server.number;
        server_ = server.pid;
        serverAuthority_ = server.authority;
        serverChanged();
        return Where::serving;
    };
    if (servers.size() == 1) return take(servers.front());
    // Several (more sessions of this user, or nested desktops): the one the session names.
    if (Clock::now() - learnt_ < learnEvery && learnt_ != Clock::time_point{}) return Where::unknown;
    learnt_ = Clock::now();
    const auto environment = serviceManagerEnvironment();
    const auto told = environment.find("DISPLAY");
    const std::optional<int> number = told == environment.end() ? std::nullopt : localDisplayNumber(told->second);
    for (const Server& server : servers)
        if (number && server.number == *number) return take(server);
    return Where::unknown;
}

std::vector<std::optional<XAuthCookie>> Xwayland::cookies() {
    std::vector<std::optional<XAuthCookie>> offered;
    const auto add = [&offered](std::optional<XAuthCookie> cookie) {
        if (cookie && std::find(offered.begin(), offered.end(), cookie) == offered.end()) offered.push_back(std::move(cookie));
    };
    add(cookie_);
    add(cookieFor(defaultAuthority(), *number_));
    add(cookieFor(serverAuthority_, *number_));
    // A server that wants none takes a client that offers none.
    if (offered.empty()) offered.push_back(std::nullopt);
    return offered;
}

void Xwayland::serverChanged() {
    // Whatever held the keyboard of the last one is gone with it. One found after a question that
    // found it gone, or none, came up since: every window on it is new (desktops start it for the
    // first X11 program, a prompt as often as not).
    prompt_.forget(looked_);
    looked_ = true;
}

template <class Answer, class Question>
Answer Xwayland::ask(Question&& question, Answer notServing, Answer unanswered) {
    switch (locate()) {
    case Where::notServing:
        trouble_.reset();
        return notServing;
    case Where::unknown:
        trouble_ = XwaylandTrouble::noDisplay;
        return unanswered;
    case Where::serving:
        break;
    }
    const Clock::duration within = trouble_ == XwaylandTrouble::silent ? Clock::duration(againWithin) : answerWithin;
    std::optional<Greeting> greeting;
    std::optional<XAuthCookie> cookie;
    for (auto& offered : cookies()) {
        greeting = greet(*number_, offered, within);
        cookie = std::move(offered);
        if (greeting != Greeting::refused) break;
    }
    if (greeting == Greeting::refused && Clock::now() - learnt_ >= learnEvery) {
        // The session may tell the authorization: desktops leave it with the service manager.
        learnt_ = Clock::now();
        const auto environment = serviceManagerEnvironment();
        const auto told = environment.find("XAUTHORITY");
        if (told != environment.end())
            if (auto learnt = cookieFor(told->second, *number_); learnt && learnt != cookie) {
                greeting = greet(*number_, learnt, within);
                cookie = std::move(learnt);
            }
    }
    switch (*greeting) {
    case Greeting::accepted:
        break;
    case Greeting::refused:
        trouble_ = XwaylandTrouble::refused;
        return unanswered;
    case Greeting::silent:
        trouble_ = XwaylandTrouble::silent;
        return unanswered;
    case Greeting::unreachable:
        // It went away meanwhile.
        trouble_.reset();
        return locate() == Where::serving ? (trouble_ = XwaylandTrouble::silent, unanswered) : notServing;
    }
    cookie_ = cookie;
    // Owned by the connection once it is made.
    const int socket = connectTo(*number_, true);
    if (socket < 0) {
        trouble_.reset();
        return locate() == Where::serving ? (trouble_ = XwaylandTrouble::silent, unanswered) : notServing;
    }
    // Declared before the deadline, so that it lets the socket go only after the deadline stopped
    // watching it.
    std::optional<Connection> connection;
    AnswerDeadline deadline(socket, within);
    try {
        connection.emplace(socket, cookie);
        Answer answer = question(*connection);
        connection->check();
        trouble_.reset();
        return answer;
    } catch (const ScreenError&) {
        // It stopped answering on the way, went away, or refused us after all.
        if (deadline.passed()) {
            trouble_ = XwaylandTrouble::silent;
            return unanswered;
        }
        trouble_.reset();
        return locate() == Where::serving ? (trouble_ = XwaylandTrouble::silent, unanswered) : notServing;
    }
}

bool Xwayland::keyboardHeld() {
    std::lock_guard lock(mutex_);
    return ask(
        [this](const Connection& connection) {
            KeyboardGrabProbe keyboard(connection);
            return prompt_.holds(connection, keyboard.held());
        },
        false, true);
}

std::unordered_map<std::uint32_t, WindowProcess> Xwayland::processes(const std::vector<std::uint32_t>& windows) {
    std::lock_guard lock(mutex_);
    std::unordered_map<std::uint32_t, WindowProcess> unknown;
    for (const std::uint32_t window : windows) unknown[window] = {0, WindowOrigin::unknown};
    if (windows.empty()) return unknown;
    return ask(
        [&windows](const Connection& connection) {
            std::unordered_map<std::uint32_t, WindowProcess> found;
            for (const WindowFacts& facts : describeWindows(connection, windows))
                found[facts.id] = facts.exists ? WindowProcess{facts.pid, facts.origin} : WindowProcess{0, WindowOrigin::unknown};
            return found;
        },
        unknown, unknown);
}

std::optional<std::vector<X11WindowName>> Xwayland::windowsElsewhere() {
    std::lock_guard lock(mutex_);
    return ask(
        [](const Connection& connection) {
            std::vector<X11WindowName> found;
            for (const WindowFacts& facts : readOnScreen(connection).clients)
                if (facts.exists && facts.origin != WindowOrigin::here)
                    found.push_back({facts.hints.instance, facts.hints.windowClass, facts.title, facts.origin});
            return std::optional(std::move(found));
        },
        std::optional(std::vector<X11WindowName>{}), std::optional<std::vector<X11WindowName>>{});
}

std::optional<XwaylandTrouble> Xwayland::trouble() {
    std::lock_guard lock(mutex_);
    return trouble_;
}

}  // namespace quillory::x11
