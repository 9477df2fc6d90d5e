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
    void start(Handler) override {}
    void stop() override {}
};

// Watches _NET_ACTIVE_WINDOW on the root from a connection and a thread of its own.
class X11AppSwitchWatcher final : public AppSwitchWatcher {
public:
    explicit X11AppSwitchWatcher(X11ScreenOptions options)
        : connection_(options.display),
          identities_(options.identities ? options.identities : std::make_shared<AppIdentities>()) {}

    ~X11AppSwitchWatcher() override { stop(); }

    void start(Handler handler) override {
        std::lock_guard lock(control_);
        stopThread();
        wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (wake_ < 0) return;
        xcb_connection_t* c = connection_.get();
        const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(c, connection_.root(), XCB_CW_EVENT_MASK, &mask);
        xcb_flush(c);
        // The application in front now is the starting point, not a switch.
        last_ = currentApp();
        thread_ = std::thread([this, handler = std::move(handler)] { run(handler); });
    }

    void stop() override {
        std::lock_guard lock(control_);
        stopThread();
    }

private:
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

    void run(const Handler& handler) {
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
                report(handler);
                continue;
            }
            pollfd fds[2] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {wake_, POLLIN, 0}};
            if (poll(fds, 2, -1) < 0 && errno != EINTR) return;
            if (fds[1].revents) return;
        }
    }

    // A switch is another application id, or our own process coming to the front after
    // another's; focus moving between windows of one application is none.
    void report(const Handler& handler) {
        // Window managers pass through "no active window" while focus moves: not a switch.
        auto now = currentApp();
        if (!now || (now->id.empty() && !now->ours)) return;
        if (last_ && last_->id == now->id && last_->ours == now->ours) return;
        last_ = now;
        handler(*now);
    }

    std::mutex control_;
    Connection connection_;
    std::shared_ptr<AppIdentities> identities_;
    std::thread thread_;
    int wake_ = -1;
    std::optional<ScreenApp> last_;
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
