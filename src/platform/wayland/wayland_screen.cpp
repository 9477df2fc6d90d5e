#include "platform/wayland/wayland_screen.h"

#include "platform/wayland/wayland_client.h"

#include <algorithm>
#include <mutex>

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

// Names windows as the screen layer does: one id per application, ours marked.
class Namer {
public:
    explicit Namer(const WaylandScreenOptions& options)
        : ownAppIds_(options.ownAppIds),
          identities_(options.identities ? options.identities : std::make_shared<x11::AppIdentities>()) {}

    ScreenApp app(const std::string& appId) const {
        // A window that names no application cannot be told apart from an excluded one.
        if (appId.empty()) return {};
        x11::WindowHints hints;
        hints.gtkApplicationId = appId;
        hints.windowClass = appId;
        ScreenApp app = identities_->identify(hints);
        app.ours = std::find(ownAppIds_.begin(), ownAppIds_.end(), appId) != ownAppIds_.end();
        return app;
    }

    ScreenWindow window(const Toplevel& t, const std::vector<Output>& outputs) const {
        ScreenWindow w;
        w.id = t.id;
        w.app = app(t.appId);
        w.title = t.title;
        w.kind = WindowKind::normal;
        w.managed = true;
        for (const Output& o : outputs)
            if (std::find(t.outputs.begin(), t.outputs.end(), o.global) != t.outputs.end())
                w.frame = unite(w.frame, o.frame);
        // On no known output yet: it may show on any of them.
        if (w.frame.width <= 0)
            for (const Output& o : outputs) w.frame = unite(w.frame, o.frame);
        return w;
    }

    // The windows not minimised, the active one first, then in the order they opened.
    std::vector<ScreenWindow> visible(const std::vector<Toplevel>& toplevels, const std::vector<Output>& outputs) const {
        std::vector<ScreenWindow> list;
        for (int pass = 0; pass < 2; ++pass)
            for (const Toplevel& t : toplevels)
                if (!t.minimized && t.activated == (pass == 0)) list.push_back(window(t, outputs));
        return list;
    }

private:
    std::vector<std::string> ownAppIds_;
    std::shared_ptr<x11::AppIdentities> identities_;
};

class WaylandScreen : public ScreenSource {
public:
    explicit WaylandScreen(const WaylandScreenOptions& options) : namer_(options), client_(options.display) {}

    std::optional<std::string> unavailableReason() override { return client_.unavailableReason(); }

    std::vector<ScreenDisplay> displays() override {
        if (client_.unavailableReason()) return {};
        std::vector<ScreenDisplay> list;
        for (const Output& o : client_.outputs()) {
            ScreenDisplay d;
            d.id = displayId(o.name);
            d.name = o.name;
            d.frame = o.frame;
            // Wayland knows no primary output: the first the compositor announced stands in.
            d.primary = list.empty();
            list.push_back(d);
        }
        return list;
    }

    std::vector<ScreenWindow> windows() override { return namer_.visible(client_.toplevels(), client_.outputs()); }

    std::optional<ScreenWindow> frontWindow() override {
        const auto front = client_.front();
        if (!front) return std::nullopt;
        return namer_.window(*front, client_.outputs());
    }

    // The screen copy takes the whole output, and where our windows lie on it is not known.
    OwnWindows ownWindows() const override { return OwnWindows::shown; }

    Screenshot screenshot(const ScreenDisplay& display) override {
        const auto outputs = client_.outputs();
        auto out = std::find_if(outputs.begin(), outputs.end(), [&](const Output& o) {
            return displayId(o.name) == display.id || (!display.name.empty() && o.name == display.name);
        });
        if (out == outputs.end()) throw ScreenError("The display to record is no longer connected.");
        auto shot = client_.screenshot(out->global, maxImageWidth);
        Screenshot result;
        result.image = std::move(shot.image);
        result.windowsBefore = namer_.visible(shot.before, outputs);
        result.windowsAfter = namer_.visible(shot.after, client_.outputs());
        return result;
    }

    // Wayland lets no client see another's keyboard grab; password fields are read on the
    // accessibility bus instead.
    bool secureInputActive() override { return false; }

    bool displayAsleep() override { return false; }

private:
    Namer namer_;
    WaylandClient client_;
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
