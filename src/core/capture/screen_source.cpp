#include "core/capture/screen_source.h"

#include "core/text/unicode.h"

#include <algorithm>

namespace quillory {

namespace {
constexpr const char* switchName = "AppSwitch";
}

bool ScreenApp::isAnyOf(const std::vector<std::string>& appIds) const {
    std::vector<std::string> own;
    own.reserve(names.size() + entryNames.size() + 1);
    if (!id.empty()) own.push_back(text::lowercased(id));
    for (const auto* list : {&names, &entryNames})
        for (const std::string& n : *list)
            if (!n.empty()) own.push_back(text::lowercased(n));
    if (own.empty()) return false;
    return std::any_of(appIds.begin(), appIds.end(), [&](const std::string& appId) {
        return !appId.empty() && std::find(own.begin(), own.end(), text::lowercased(appId)) != own.end();
    });
}

bool Screenshot::showedAnyOf(const std::vector<std::string>& appIds) const {
    auto listed = [&](const ScreenWindow& window) { return window.app.isAnyOf(appIds); };
    return std::any_of(windowsBefore.begin(), windowsBefore.end(), listed) ||
           std::any_of(windowsAfter.begin(), windowsAfter.end(), listed);
}

bool AppSwitchWatcher::isSwitch(const std::optional<ScreenApp>& last, const ScreenApp& now) {
    // Window managers pass through windows that name nobody while focus moves: not a switch.
    if (now.id.empty() && !now.ours) return false;
    return !last || last->id != now.id || last->ours != now.ours;
}

AppSwitchWatcher::Token AppSwitchObservers::add(AppSwitchWatcher::Handler handler) {
    return centre_.addObserver(switchName, [this, handler = std::move(handler)](const std::string&) { handler(current_); });
}

void AppSwitchObservers::remove(AppSwitchWatcher::Token token) { centre_.removeObserver(token); }

void AppSwitchObservers::notify(const ScreenApp& app) {
    std::lock_guard lock(notifying_);
    current_ = app;
    centre_.post(switchName);
}

void AppSwitchObservers::frontChanged(const ScreenApp& app) {
    std::optional<ScreenApp> last;
    {
        std::lock_guard lock(front_);
        last = last_;
        if (!app.id.empty() || app.ours) last_ = app;
    }
    if (AppSwitchWatcher::isSwitch(last, app)) notify(app);
}

void AppSwitchObservers::startFrom(const ScreenApp& app) {
    std::lock_guard lock(front_);
    if (!last_) last_ = app;
}

bool AppSwitchObservers::empty() const { return centre_.observers(switchName) == 0; }

}  // namespace quillory
