#include "platform/x11/window_query.h"
#include "platform/x11/x11_screen.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <thread>

namespace quillory::x11 {

namespace {

class NoSwitches final : public AppSwitchWatcher {
public:
    Token addObserver(Handler handler) override { return observers_.add(std::move(handler)); }
    void removeObserver(Token token) override { observers_.remove(token); }

private:
    AppSwitchObservers observers_;
};

// Watches _NET_ACTIVE_WINDOW on the root from a connection and a thread of its own, while
// anyone observes.
class X11AppSwitchWatcher final : public AppSwitchWatcher {
public:
    explicit X11AppSwitchWatcher(X11ScreenOptions options)
        : connection_(options.display),
          identities_(options.identities ? options.identities : std::make_shared<AppIdentities>()) {}

    ~X11AppSwitchWatcher() override {
        std::lock_guard lock(control_);
        stopThread();
    }

    Token addObserver(Handler handler) override {
        std::lock_guard lock(control_);
        const Token token = observers_.add(std::move(handler));
        if (!thread_.joinable()) startThread();
        return token;
    }

    void removeObserver(Token token) override {
        observers_.remove(token);
        // The thread stays while the watcher lives: a handler may remove the last observer
        // from the thread itself, which cannot join itself. Without observers it reports to
        // nobody.
    }

private:
    void startThread() {
        wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (wake_ < 0) return;
        // Events are asked for only now: nobody would read them before.
        const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(connection_.get(), connection_.root(), XCB_CW_EVENT_MASK, &mask);
        xcb_flush(connection_.get());
        // The application in front now is the starting point, not a switch.
        last_ = currentApp();
        thread_ = std::thread([this] { run(); });
    }

    void stopThread() {
        if (thread_.joinable()) {
            const std::uint64_t one = 1;
            [[maybe_unused]] auto written = write(wake_, &one, sizeof one);
            thread_.join();
        }
        if (wake_ >= 0) close(wake_);
        wake_ = -1;
    }

    std::optional<ScreenApp> currentApp() {
        const auto active = activeWindow(connection_);
        if (!active) return std::nullopt;
        const auto facts = describeWindows(connection_, {*active});
        if (!facts[0].exists) return std::nullopt;
        return screenWindow(facts[0], *identities_).app;
    }

    void run() {
        xcb_connection_t* c = connection_.get();
        const xcb_atom_t activeAtom = connection_.atoms().netActiveWindow;
        for (;;) {
            bool activeChanged = false;
            while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
                if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY &&
                    reinterpret_cast<xcb_property_notify_event_t*>(event)->atom == activeAtom)
                    activeChanged = true;
                std::free(event);
            }
            if (connection_.broken()) return;
            if (activeChanged) {
                // Reading the new window may have queued further events: look again first.
                report();
                continue;
            }
            pollfd fds[2] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {wake_, POLLIN, 0}};
            if (poll(fds, 2, -1) < 0 && errno != EINTR) return;
            if (fds[1].revents) return;
        }
    }

    void report() {
        auto now = currentApp();
        if (!now || !isSwitch(last_, *now)) return;
        last_ = now;
        observers_.notify(*now);
    }

    std::mutex control_;
    Connection connection_;
    std::shared_ptr<AppIdentities> identities_;
    AppSwitchObservers observers_;
    std::thread thread_;
    int wake_ = -1;
    std::optional<ScreenApp> last_;  // the watcher thread's, once it runs
};

}  // namespace

std::unique_ptr<AppSwitchWatcher> openAppSwitchWatcher(X11ScreenOptions options) {
    try {
        return std::make_unique<X11AppSwitchWatcher>(std::move(options));
    } catch (const ScreenError&) {
        return std::make_unique<NoSwitches>();
    }
}

}  // namespace quillory::x11
