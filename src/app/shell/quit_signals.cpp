#include "app/shell/quit_signals.h"

#include <QSocketNotifier>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <mutex>
#include <optional>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace quillory {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::array<int, 3> handled = {SIGTERM, SIGHUP, SIGINT};
// The pipes: the handler writes to [1] of both, the event loop reads loopEnds[0] and the
// watch watchEnds[0]. A zero byte on the watch's pipe ends the watch.
int loopEnds[2] = {-1, -1};
int watchEnds[2] = {-1, -1};
// Signals that came, and how many of them the event loop had taken when it last read its pipe.
std::atomic<unsigned> raised{0};
std::atomic<unsigned> taken{0};
static_assert(std::atomic<unsigned>::is_always_lock_free, "counted inside a signal handler");
// Set on the event loop's thread, said on the watch's.
std::mutex lastWordsLock;
std::function<void()> lastWords;

void onSignal(int number) {
    const int saved = errno;
    raised.fetch_add(1);
    const char byte = static_cast<char>(number);
    // A full pipe already holds a quit that has not been read: dropping this one loses nothing.
    [[maybe_unused]] ssize_t written = ::write(loopEnds[1], &byte, 1);
    written = ::write(watchEnds[1], &byte, 1);
    errno = saved;
}

bool isSystemQuit(int number) { return number == SIGTERM || number == SIGHUP; }

[[noreturn]] void endNow(int number) {
    static constexpr char said[] = "quillory: the quit was held up; ending at once\n";
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, said, sizeof said - 1);
    std::function<void()> words;
    {
        const std::lock_guard lock(lastWordsLock);
        words = lastWords;
    }
    if (words) words();
    std::signal(number, SIG_DFL);
    ::raise(number);
    ::_exit(128 + number);
}

// The watch's thread: wakes for each signal and at its deadlines.
void watch(int pipe) {
    std::optional<Clock::time_point> takeBy;
    std::optional<Clock::time_point> endBy;
    unsigned awaited = 0;
    int last = 0;
    int ending = 0;
    for (;;) {
        int timeout = -1;
        const Clock::time_point now = Clock::now();
        for (const auto& by : {takeBy, endBy}) {
            if (!by) continue;
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(*by - now).count();
            const int wait = static_cast<int>(std::max<decltype(left)>(left, 0));
            timeout = timeout < 0 ? wait : std::min(timeout, wait);
        }
        pollfd ready{pipe, POLLIN, 0};
        const int count = ::poll(&ready, 1, timeout);
        if (count < 0 && errno != EINTR) return;
        if (count > 0) {
            char numbers[16];
            const ssize_t read = ::read(pipe, numbers, sizeof numbers);
            if (read == 0 || (read < 0 && errno != EAGAIN && errno != EINTR)) return;
            for (ssize_t i = 0; i < read; ++i) {
                if (numbers[i] == 0) return;
                last = numbers[i];
                if (!takeBy) {
                    takeBy = Clock::now() + QuitSignals::takeLimit;
                    awaited = raised.load();
                }
                if (isSystemQuit(last) && !endBy) {
                    endBy = Clock::now() + QuitSignals::orderlyEndLimit;
                    ending = last;
                }
            }
        }
        const Clock::time_point then = Clock::now();
        if (takeBy && then >= *takeBy) {
            if (taken.load() < awaited) endNow(last);
            takeBy.reset();
            // Signals that came meanwhile get a full limit of their own.
            if (taken.load() < raised.load()) {
                takeBy = then + QuitSignals::takeLimit;
                awaited = raised.load();
            }
        }
        if (endBy && then >= *endBy) endNow(ending);
    }
}

}  // namespace

QuitSignals::QuitSignals(QObject* parent) : QObject(parent) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, loopEnds) != 0) return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, watchEnds) != 0) {
        ::close(loopEnds[0]);
        ::close(loopEnds[1]);
        loopEnds[0] = loopEnds[1] = -1;
        return;
    }
    raised = 0;
    taken = 0;
    watch_ = std::thread(watch, watchEnds[0]);
    notifier_ = new QSocketNotifier(loopEnds[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &QuitSignals::readPending);
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : handled) sigaction(number, &action, nullptr);
}

void QuitSignals::setLastWords(std::function<void()> words) {
    const std::lock_guard lock(lastWordsLock);
    lastWords = std::move(words);
}

QuitSignals::~QuitSignals() {
    setLastWords({});
    if (!notifier_) return;
    for (const int number : handled) std::signal(number, SIG_DFL);
    const char stop = 0;
    // The pipe holds at most the few bytes of signals not yet read: there is room.
    while (::write(watchEnds[1], &stop, 1) < 0 && errno == EINTR) {
    }
    watch_.join();
    for (int* ends : {loopEnds, watchEnds}) {
        ::close(ends[0]);
        ::close(ends[1]);
        ends[0] = ends[1] = -1;
    }
}

void QuitSignals::readPending() {
    char numbers[16];
    for (;;) {
        const ssize_t count = ::read(loopEnds[0], numbers, sizeof numbers);
        if (count <= 0) return;
        taken = raised.load();
        for (ssize_t i = 0; i < count; ++i) {
            if (numbers[i] == SIGINT) {
                Q_EMIT interrupted();
            } else {
                Q_EMIT systemQuitRequested();
            }
        }
    }
}

}  // namespace quillory
