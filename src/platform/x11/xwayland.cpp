#include "platform/x11/xwayland.h"

#include "core/capture/process_table.h"
#include "core/capture/screen_source.h"
#include "core/unique_fd.h"
#include "platform/x11/display_socket.h"
#include "platform/x11/keyboard_grab.h"
#include "platform/x11/window_query.h"
#include "platform/x11/x11_connection.h"

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <poll.h>
#include <sys/socket.h>

namespace quillory::x11 {

namespace {

using Clock = std::chrono::steady_clock;

// How long a running XWayland may take to take a new client. A hung one (its desktop went away
// under it) would hold a connection's setup forever.
constexpr auto answerWithin = std::chrono::seconds(5);

// Whether process `pid` is an XWayland serving display `number` (given as ":N" among its
// arguments, as every desktop starts it).
bool servesDisplay(pid_t pid, int number) {
    if (processFile(pid, "comm") != "Xwayland\n") return false;
    const std::optional<std::string> arguments = processFile(pid, "cmdline");
    return arguments && hasArgument(*arguments, ':' + std::to_string(number));
}

// An XWayland of this user serving display `number`; 0 when none runs.
pid_t serverOf(int number) {
    for (const std::int32_t pid : processesOfThisUser()) {
        if (servesDisplay(pid, number)) return pid;
    }
    return 0;
}

// Whether the server of display `number` answers a new client within `answerWithin`, reached
// as XCB reaches it (the abstract socket, else the one in /tmp/.X11-unix). The client offers
// no authorization: a server that wants one answers all the same, with a refusal.
bool answers(int number) {
    for (const bool abstract : {true, false}) {
        const DisplaySocket socket(number, abstract);
        UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        if (!fd || ::connect(fd.get(), socket.get(), socket.length) != 0) continue;
        // Byte order, protocol 11.0, no authorization name or data.
        const unsigned char setup[12] = {'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        if (::send(fd.get(), setup, sizeof setup, MSG_NOSIGNAL) != ssize_t(sizeof setup)) return false;
        const auto deadline = Clock::now() + answerWithin;
        for (;;) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) return false;
            pollfd ready{fd.get(), POLLIN, 0};
            const int n = ::poll(&ready, 1, int(left));
            if (n > 0) break;
            if (n < 0 && errno != EINTR) return false;
        }
        char first = 0;
        return ::recv(fd.get(), &first, 1, MSG_DONTWAIT) == 1;
    }
    return false;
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

Xwayland::Xwayland(std::string display) : display_(std::move(display)) {
    if (display_.empty())
        if (const char* variable = std::getenv("DISPLAY")) display_ = variable;
    number_ = localDisplayNumber(display_);
}

bool Xwayland::served() {
    if (server_ > 0 && isProcessOfThisUser(server_) && servesDisplay(server_, *number_)) return true;
    server_ = serverOf(*number_);
    // Whatever held the keyboard of the last one is gone with it. One found after a question that
    // found it gone, or none, came up since: every window on it is new (desktops start it for the
    // first X11 program, a prompt as often as not).
    prompt_.forget(looked_);
    looked_ = true;
    return server_ > 0;
}

template <class Answer, class Question>
Answer Xwayland::ask(Question&& question, Answer notServing, Answer unanswered) {
    if (!number_ || !served()) return notServing;
    try {
        if (!answers(*number_)) throw ScreenError("XWayland does not answer.");
        const Connection connection(display_);
        return question(connection);
    } catch (const ScreenError&) {
        // It went away meanwhile, or it runs but does not answer or refuses us: then nobody can tell.
        return served() ? unanswered : notServing;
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

std::unordered_set<std::uint32_t> Xwayland::elsewhere(const std::vector<std::uint32_t>& windows) {
    std::lock_guard lock(mutex_);
    const std::unordered_set<std::uint32_t> all(windows.begin(), windows.end());
    if (windows.empty()) return all;
    return ask(
        [&windows](const Connection& connection) {
            std::unordered_set<std::uint32_t> found;
            for (const WindowFacts& facts : describeWindows(connection, windows))
                if (!facts.exists || runsElsewhere(facts)) found.insert(facts.id);
            connection.check();
            return found;
        },
        all, all);
}

std::optional<std::vector<X11WindowName>> Xwayland::windowsElsewhere() {
    std::lock_guard lock(mutex_);
    return ask(
        [](const Connection& connection) {
            std::vector<X11WindowName> found;
            for (const WindowFacts& facts : readOnScreen(connection).clients)
                if (facts.exists && runsElsewhere(facts))
                    found.push_back({facts.hints.instance, facts.hints.windowClass, facts.title});
            connection.check();
            return std::optional(std::move(found));
        },
        std::optional(std::vector<X11WindowName>{}), std::optional<std::vector<X11WindowName>>{});
}

}  // namespace quillory::x11
