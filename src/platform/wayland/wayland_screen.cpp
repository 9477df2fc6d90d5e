#include "platform/wayland/wayland_screen.h"

#include "core/capture/screen_cover.h"
#include "platform/wayland/compositor_views.h"
#include "platform/wayland/sway_ipc.h"
#include "platform/wayland/wayland_client.h"
#include "platform/x11/xwayland.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>
#include <unordered_map>

#include <unistd.h>

namespace quillory::wayland {

namespace {

// The same number for the same output name, in every process and every session.
std::uint32_t displayId(const std::string& name) {
    std::uint32_t hash = 2166136261u;
    for (const unsigned char c : name) hash = (hash ^ c) * 16777619u;
    return hash == 0 ? 1 : hash;
}

ScreenRect unite(const ScreenRect& a, const ScreenRect& b) {
    if (a.width <= 0 || a.height <= 0) return b;
    const double left = std::min(a.x, b.x), top = std::min(a.y, b.y);
    const double right = std::max(a.x + a.width, b.x + b.width), bottom = std::max(a.y + a.height, b.y + b.height);
    return {left, top, right - left, bottom - top};
}

// What XWayland told of the X11 windows of one reading: which process here shows each.
struct Origins {
    // By X window, of the views that name one.
    std::unordered_map<std::uint32_t, x11::WindowProcess> processes;
    // By name, the windows of no process here that can be told, for toplevels that no view
    // places: none when XWayland could not tell.
    std::optional<std::vector<x11::X11WindowName>> namesElsewhere = std::vector<x11::X11WindowName>{};

    std::optional<x11::WindowProcess> of(const CompositorView& view) const {
        if (view.xwindow == 0) return std::nullopt;
        const auto found = processes.find(view.xwindow);
        if (found == processes.end()) return x11::WindowProcess{0, x11::WindowOrigin::unknown};
        return found->second;
    }
    // The toplevel protocol tells no X window: a toplevel that may be such an X11 window counts
    // as one, and every toplevel does while XWayland cannot tell.
    std::optional<x11::WindowProcess> of(const Toplevel& t) const {
        if (!namesElsewhere) return x11::WindowProcess{0, x11::WindowOrigin::unknown};
        for (const x11::X11WindowName& name : *namesElsewhere)
            if (name.names(t.appId, t.title)) return x11::WindowProcess{0, name.origin};
        return std::nullopt;
    }
};

// The toplevels as last completed, and the compositor's views read beside them: none when
// the compositor offers no interface of its own or its reading failed.
struct Reading {
    std::vector<Toplevel> toplevels;
    std::optional<std::vector<CompositorView>> views;
    Origins origins;
};

// For each toplevel, the index of its view; none for every toplevel without views.
std::vector<std::optional<std::size_t>> matched(const Reading& reading) {
    if (!reading.views) return std::vector<std::optional<std::size_t>>(reading.toplevels.size());
    return matchViews(reading.toplevels, *reading.views);
}

// Ids of windows that only the compositor's views list (one that maps between the two
// readings): apart from the toplevels' ids, which count from 1.
constexpr std::uint32_t viewOnlyId = 0x80000000u;

// Names windows as the screen layer does: one id per application, ours marked.
class Namer {
public:
    explicit Namer(const WaylandScreenOptions& options)
        : ownAppIds_(options.ownAppIds),
          identities_(options.identities ? options.identities : std::make_shared<AppIdentities>()),
          ownPid_(options.ownPid != 0 ? options.ownPid : std::int32_t(getpid())) {}

    // `x11`: the process here of an X11 window as XWayland tells it, which stands for the one the
    // compositor names (the local ssh of a program of another machine, say). Our application
    // ids stay ours.
    ScreenApp app(const std::string& appId, std::int32_t pid = 0, const std::optional<x11::WindowProcess>& x11 = {}) const {
        // A window that names no application cannot be told apart from an excluded one.
        if (appId.empty()) return {};
        WindowHints hints;
        hints.gtkApplicationId = appId;
        hints.windowClass = appId;
        ScreenApp app = identities_->identify(hints);
        const bool ownId = std::find(ownAppIds_.begin(), ownAppIds_.end(), appId) != ownAppIds_.end();
        if (x11 && !ownId) {
            app.remote = x11->origin == x11::WindowOrigin::elsewhere;
            app.processUnknown = x11->origin == x11::WindowOrigin::unknown;
            if (x11->origin != x11::WindowOrigin::here) return app;
            if (x11->pid != 0) pid = x11->pid;
        }
        app.pid = pid;
        app.ours = (pid > 0 && pid == ownPid_) || ownId;
        return app;
    }

    // A toplevel as the protocols tell it: on the outputs it is on, its place there unknown.
    ScreenWindow window(const Toplevel& t, const std::vector<Output>& outputs, const Origins& origins = {}) const {
        ScreenWindow w;
        w.id = t.id;
        w.app = app(t.appId, 0, origins.of(t));
        w.title = t.title;
        w.kind = WindowKind::normal;
        w.managed = true;
        w.placed = false;
        for (const Output& o : outputs)
            if (std::find(t.outputs.begin(), t.outputs.end(), o.global) != t.outputs.end())
                w.frame = unite(w.frame, o.frame);
        // On no known output yet: it may show on any of them.
        if (w.frame.width <= 0)
            for (const Output& o : outputs) w.frame = unite(w.frame, o.frame);
        return w;
    }

    // A window the compositor's view places.
    ScreenWindow window(std::uint32_t id, const CompositorView& view, const Origins& origins = {}) const {
        ScreenWindow w;
        w.id = id;
        w.app = app(view.appId, view.pid, origins.of(view));
        w.title = view.title;
        w.frame = view.frame;
        return w;
    }

    // The active toplevel (none when none is), placed by its view where it has one.
    std::optional<ScreenWindow> front(const Reading& reading, const std::vector<Output>& outputs) const {
        const auto match = matched(reading);
        for (std::size_t i = 0; i < reading.toplevels.size(); ++i) {
            const Toplevel& t = reading.toplevels[i];
            if (!t.activated) continue;
            if (match[i]) return window(t.id, (*reading.views)[*match[i]], reading.origins);
            return window(t, outputs, reading.origins);
        }
        return std::nullopt;
    }

    // The windows on screen: the active one first, then in the order they opened, then those
    // only the views list. A matched toplevel counts when its view is shown; any other when it
    // is not minimised.
    std::vector<ScreenWindow> visible(const Reading& reading, const std::vector<Output>& outputs) const {
        const auto match = matched(reading);
        std::vector<bool> taken(reading.views ? reading.views->size() : 0);
        for (const auto& m : match)
            if (m) taken[*m] = true;
        std::vector<ScreenWindow> list;
        for (int pass = 0; pass < 2; ++pass)
            for (std::size_t i = 0; i < reading.toplevels.size(); ++i) {
                const Toplevel& t = reading.toplevels[i];
                if (t.activated != (pass == 0)) continue;
                if (match[i]) {
                    const CompositorView& view = (*reading.views)[*match[i]];
                    if (view.visible) list.push_back(window(t.id, view, reading.origins));
                } else if (!t.minimized) {
                    list.push_back(window(t, outputs, reading.origins));
                }
            }
        for (std::size_t i = 0; i < taken.size(); ++i) {
            const CompositorView& view = (*reading.views)[i];
            if (!taken[i] && view.visible)
                list.push_back(window(viewOnlyId | std::uint32_t(view.id), view, reading.origins));
        }
        return list;
    }

private:
    std::vector<std::string> ownAppIds_;
    std::shared_ptr<AppIdentities> identities_;
    std::int32_t ownPid_;
};

class WaylandScreen : public ScreenSource {
public:
    explicit WaylandScreen(const WaylandScreenOptions& options) : namer_(options), client_(options.display) {
        if (client_.unavailableReason()) return;
        views_ = options.compositorViews ? options.compositorViews(client_.compositorPid())
                                         : swayViews(client_.compositorPid());
    }

    std::optional<std::string> unavailableReason() override { return client_.unavailableReason(); }

    std::vector<ScreenDisplay> displays() override {
        if (client_.unavailableReason()) return {};
        std::vector<ScreenDisplay> list;
        for (const Output& o : client_.outputs()) list.push_back(displayOf(o, list.empty()));
        return list;
    }

    std::vector<ScreenWindow> windows() override {
        const Reading reading = read();
        return namer_.visible(reading, client_.outputs());
    }

    std::optional<ScreenWindow> frontWindow() override {
        const Reading reading = read();
        return namer_.front(reading, client_.outputs());
    }

    // The screen copy takes the whole output; our windows can be covered where the compositor
    // says they lie.
    OwnWindows ownWindows() const override { return views_ ? OwnWindows::paintedOver : OwnWindows::shown; }

    Screenshot screenshot(const ScreenDisplay& display) override {
        const auto outputs = client_.outputs();
        auto out = std::find_if(outputs.begin(), outputs.end(), [&](const Output& o) {
            return displayId(o.name) == display.id || (!display.name.empty() && o.name == display.name);
        });
        if (out == outputs.end()) throw ScreenError("The display to record is no longer connected.");
        auto viewsBefore = views();
        // While a window of ours may be on screen, the picture waits until Sway shows the layout
        // it tells; one that Sway keeps changing meanwhile counts as on the output, place unknown.
        bool unsettled = false;
        if (views_ && mayShowOwn(viewsBefore)) {
            for (int wait = 0;; ++wait) {
                awaitShownLayout();
                auto now = views();
                const bool same = ownPlaces(now) == ownPlaces(viewsBefore);
                viewsBefore = std::move(now);
                if (same) break;
                if (wait == 2) {
                    unsettled = true;
                    break;
                }
            }
        }
        auto shot = client_.screenshot(out->global, maxImageWidth);
        auto viewsAfter = views();
        {
            std::lock_guard lock(own_);
            ownSeen_ = hasOwn(viewsBefore) || hasOwn(viewsAfter);
        }
        Reading readingBefore{std::move(shot.before), viewsBefore, {}};
        Reading readingAfter{std::move(shot.after), viewsAfter, {}};
        askXwayland(readingBefore);
        askXwayland(readingAfter);
        Screenshot result;
        result.image = std::move(shot.image);
        result.windowsBefore = namer_.visible(readingBefore, outputs);
        result.windowsAfter = namer_.visible(readingAfter, client_.outputs());
        ScreenDisplay copied = displayOf(*out, display.primary);
        copied.frame = shot.frame;
        // Where our windows lay just before and just after the picture.
        ScreenCover::coverOwn(result.image, copied, shot.upright, result.windowsBefore, ownTitles(viewsBefore));
        ScreenCover::coverOwn(result.image, copied, shot.upright, result.windowsAfter, ownTitles(viewsAfter));
        if (unsettled) {
            // The screen may show them anywhere they were meanwhile: they count as on it, place
            // unknown.
            for (const auto* views : {&viewsBefore, &viewsAfter})
                for (const OwnPlace& place : ownPlaces(*views)) {
                    if (place.output != out->name) continue;
                    ScreenWindow unplaced = place.window;
                    unplaced.placed = false;
                    unplaced.frame = copied.frame;
                    result.windowsBefore.push_back(unplaced);
                    result.windowsAfter.push_back(unplaced);
                }
        }
        return result;
    }

    // Wayland lets no client see another's keyboard grab; XWayland's keyboard is asked as an
    // X11 desktop's is, and password fields of Wayland clients are read on the accessibility
    // bus instead.
    bool secureInputActive() override { return xwayland_.keyboardHeld(); }

    std::optional<XwaylandTrouble> xwaylandTrouble() override { return xwayland_.trouble(); }

    bool displayAsleep() override { return false; }

private:
    static ScreenDisplay displayOf(const Output& o, bool primary) {
        ScreenDisplay d;
        d.id = displayId(o.name);
        d.name = o.name;
        d.frame = o.frame;
        // Wayland knows no primary output: the first the compositor announced stands in.
        d.primary = primary;
        return d;
    }

    // The title bars and tabs of `views` that name windows of ours, each as a window of ours
    // whose frame it is.
    std::vector<ScreenWindow> ownTitles(const std::optional<std::vector<CompositorView>>& views) const {
        std::vector<ScreenWindow> titles;
        if (!views) return titles;
        for (const CompositorView& view : *views) {
            if (view.titles.empty()) continue;
            ScreenWindow titled = namer_.window(viewOnlyId | std::uint32_t(view.id), view);
            if (!titled.app.ours) continue;
            for (const ScreenRect& title : view.titles) {
                titled.frame = title;
                titles.push_back(titled);
            }
        }
        return titles;
    }

    // One view of ours as the compositor's views tell it: where it and its titles lie.
    struct OwnPlace {
        ScreenWindow window;
        bool visible = false;
        std::vector<ScreenRect> titles;
        std::string output;
        // The same place: a new title moves nothing.
        bool operator==(const OwnPlace& other) const {
            return window.id == other.window.id && window.frame == other.window.frame && visible == other.visible &&
                   titles == other.titles && output == other.output;
        }
    };

    std::vector<OwnPlace> ownPlaces(const std::optional<std::vector<CompositorView>>& views) const {
        std::vector<OwnPlace> places;
        if (!views) return places;
        for (const CompositorView& view : *views) {
            ScreenWindow window = namer_.window(viewOnlyId | std::uint32_t(view.id), view);
            if (window.app.ours && (view.visible || !view.titles.empty()))
                places.push_back({std::move(window), view.visible, view.titles, view.output});
        }
        return places;
    }

    // Whether `views` hold a window of ours, shown or not.
    bool hasOwn(const std::optional<std::vector<CompositorView>>& views) const {
        return views && std::any_of(views->begin(), views->end(), [this](const CompositorView& view) {
                   return namer_.window(viewOnlyId | std::uint32_t(view.id), view).app.ours;
               });
    }

    // Whether the screen may show a window of ours that Sway tells somewhere else or no more: one
    // it tells now, or told at the last picture, or one that closed since.
    bool mayShowOwn(const std::optional<std::vector<CompositorView>>& views) {
        const std::vector<std::string> closed = client_.takeClosed();
        const bool ownClosed = std::any_of(closed.begin(), closed.end(),
                                           [this](const std::string& appId) { return namer_.app(appId).ours; });
        std::lock_guard lock(own_);
        return ownClosed || ownSeen_ || hasOwn(views);
    }

    // Sway tells a new layout at once but shows it only once the windows it resized drew at
    // their new sizes, or 200 ms after it was given; a layout given meanwhile is given once that
    // one shows, so at most two wait. Each wait is ended by a round trip, which Sway answers only
    // after its own clock passed the wait too, however late a busy machine runs it: afterwards
    // every layout Sway told before is on screen.
    void awaitShownLayout() {
        constexpr auto layoutShownWithin = std::chrono::milliseconds(250);
        for (int layout = 0; layout < 2; ++layout) {
            std::this_thread::sleep_for(layoutShownWithin);
            client_.sync(ScreenRequest::screenshot);
        }
    }

    // The compositor's views now; none without them, or when they cannot be read (the
    // toplevels then count as the protocols tell them).
    std::optional<std::vector<CompositorView>> views() {
        if (!views_) return std::nullopt;
        try {
            return views_->read();
        } catch (const ScreenError&) {
            return std::nullopt;
        }
    }

    Reading read() {
        Reading reading;
        reading.views = views();
        reading.toplevels = client_.toplevels();
        askXwayland(reading);
        return reading;
    }

    // Which X11 windows of `reading` run on another machine: XWayland is asked about the views
    // that name their X window, and, by name, about toplevels that no view places.
    void askXwayland(Reading& reading) {
        std::vector<std::uint32_t> xwindows;
        if (reading.views)
            for (const CompositorView& view : *reading.views)
                if (view.xwindow != 0) xwindows.push_back(view.xwindow);
        if (!xwindows.empty()) reading.origins.processes = xwayland_.processes(xwindows);
        const auto match = matched(reading);
        if (std::any_of(match.begin(), match.end(), [](const auto& view) { return !view.has_value(); }))
            reading.origins.namesElsewhere = xwayland_.windowsElsewhere();
    }

    Namer namer_;
    WaylandClient client_;
    x11::Xwayland xwayland_;
    std::unique_ptr<CompositorViews> views_;
    std::mutex own_;
    bool ownSeen_ = false;  // the last picture's readings held a window of ours
};

class WaylandSwitchWatcher : public AppSwitchWatcher {
public:
    explicit WaylandSwitchWatcher(const WaylandScreenOptions& options)
        : namer_(options), client_(options.display, [this](const std::optional<Toplevel>& front) { changed(front); }) {}

    ~WaylandSwitchWatcher() override = default;

    Token addObserver(Handler handler) override { return observers_.add(std::move(handler)); }
    void removeObserver(Token token) override { observers_.remove(token); }

private:
    // On the client's thread; the first front window is the starting point (the client
    // reports it while connecting, before anyone observes).
    void changed(const std::optional<Toplevel>& front) {
        if (!front) return;
        observers_.frontChanged(namer_.app(front->appId));
    }

    Namer namer_;
    AppSwitchObservers observers_;
    WaylandClient client_;  // last: its thread calls changed() until it is gone
};

}  // namespace

WaylandGlobals probeGlobals(const std::string& display) { return WaylandClient(display).globals(); }

std::unique_ptr<ScreenSource> openScreen(WaylandScreenOptions options) {
    return std::make_unique<WaylandScreen>(options);
}

std::unique_ptr<AppSwitchWatcher> openAppSwitchWatcher(WaylandScreenOptions options) {
    return std::make_unique<WaylandSwitchWatcher>(options);
}

}  // namespace quillory::wayland
