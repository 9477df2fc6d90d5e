#include "core/capture/screen_backend.h"

#include <algorithm>

namespace quillory {

namespace {

std::string variable(const std::function<const char*(const char*)>& get, const char* name) {
    const char* value = get(name);
    return value ? value : "";
}

class UnavailableScreen final : public ScreenSource {
public:
    explicit UnavailableScreen(std::string reason) : reason_(std::move(reason)) {}
    std::optional<std::string> unavailableReason() override { return reason_; }
    std::vector<ScreenDisplay> displays() override { return {}; }
    std::vector<ScreenWindow> windows() override { return {}; }
    std::optional<ScreenWindow> frontWindow() override { return std::nullopt; }
    Screenshot screenshot(const ScreenDisplay&) override { throw ScreenError(reason_); }
    bool secureInputActive() override { return false; }
    bool displayAsleep() override { return false; }

private:
    std::string reason_;
};

class SilentWatcher final : public AppSwitchWatcher {
public:
    Token addObserver(Handler handler) override { return observers_.add(std::move(handler)); }
    void removeObserver(Token token) override { observers_.remove(token); }

private:
    AppSwitchObservers observers_;
};

}  // namespace

SessionFacts SessionFacts::fromEnvironment(const std::function<const char*(const char*)>& get) {
    SessionFacts facts;
    facts.sessionType = variable(get, "XDG_SESSION_TYPE");
    facts.waylandDisplay = variable(get, "WAYLAND_DISPLAY");
    facts.x11Display = variable(get, "DISPLAY");
    facts.currentDesktop = variable(get, "XDG_CURRENT_DESKTOP");
    return facts;
}

SessionKind kindOf(const SessionFacts& facts) {
    if (facts.sessionType == "wayland") return SessionKind::wayland;
    if (facts.sessionType == "x11") return SessionKind::x11;
    // A session started without a session manager (a test, a nested desktop) names no type.
    if (!facts.waylandDisplay.empty()) return SessionKind::wayland;
    if (!facts.x11Display.empty()) return SessionKind::x11;
    return SessionKind::none;
}

std::optional<std::string> desktopName(const SessionFacts& facts) {
    const std::string first = facts.currentDesktop.substr(0, facts.currentDesktop.find(':'));
    if (first.empty()) return std::nullopt;
    return first;
}

bool advertises(const SessionFacts& facts, const std::string& interface) {
    return facts.waylandGlobals &&
           std::find(facts.waylandGlobals->begin(), facts.waylandGlobals->end(), interface) != facts.waylandGlobals->end();
}

bool kwinServes(const SessionFacts& facts) {
    return facts.kwin && facts.kwin->running && facts.kwin->scripting && facts.kwin->screenshots && !facts.kwin->refused;
}

ScreenChoice chooseScreenBackend(const SessionFacts& facts, const std::vector<ScreenBackend>& table) {
    ScreenChoice choice;
    choice.kind = kindOf(facts);
    choice.desktop = desktopName(facts);
    if (choice.kind == SessionKind::none) return choice;
    for (const ScreenBackend& backend : table) {
        // The compatibility X server of a Wayland session shows none of the native windows:
        // a backend serves only its own kind of session.
        if (backend.kind != choice.kind) continue;
        if (!backend.serves || backend.serves(facts)) {
            choice.backend = &backend;
            return choice;
        }
    }
    if (choice.kind == SessionKind::wayland) {
        if (facts.kwin && facts.kwin->running) {
            if (!facts.kwin->scripting) choice.lacks.push_back(WaylandLack::kwinScripting);
            if (!facts.kwin->screenshots) choice.lacks.push_back(WaylandLack::kwinScreenshots);
            else if (facts.kwin->refused) choice.lacks.push_back(WaylandLack::kwinScreenshotsRefused);
        } else if (!facts.waylandGlobals) {
            choice.lacks.push_back(WaylandLack::connection);
        } else {
            if (!advertises(facts, wlrForeignToplevel)) choice.lacks.push_back(WaylandLack::windowList);
            if (!advertises(facts, wlrScreencopy)) choice.lacks.push_back(WaylandLack::screenshots);
        }
    }
    return choice;
}

std::unique_ptr<ScreenSource> unavailableScreen(std::string reason) {
    return std::make_unique<UnavailableScreen>(std::move(reason));
}

std::unique_ptr<AppSwitchWatcher> silentAppSwitchWatcher() { return std::make_unique<SilentWatcher>(); }

}  // namespace quillory
