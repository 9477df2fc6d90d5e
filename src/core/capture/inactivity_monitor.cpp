#include "core/capture/inactivity_monitor.h"

namespace quillory {
namespace {

struct Row {
    std::string_view name;
    bool isDistributed;
};

// The notification names are identifiers shared with the layers that post them; only the
// screen-lock pair comes from the distributed centre.
constexpr std::array<Row, 3> inactivityRows = {{
    {"SystemWillSleep", false},
    {"SessionDidResignActive", false},
    {"ScreenIsLocked", true},
}};

constexpr std::array<std::string_view, 3> statuses = {
    "Paused when your computer went to sleep",
    "Paused when your session became inactive",
    "Paused when the screen locked",
};

constexpr std::array<Row, 4> returnRows = {{
    {"SystemDidWake", false},
    {"SessionDidBecomeActive", false},
    {"ScreenIsUnlocked", true},
    {"ScreensDidWake", false},
}};

}  // namespace

std::string_view InactivityEvent::name() const { return inactivityRows[value_].name; }
bool InactivityEvent::isDistributed() const { return inactivityRows[value_].isDistributed; }
std::string_view InactivityEvent::status() const { return statuses[value_]; }

std::string_view ReturnEvent::name() const { return returnRows[value_].name; }
bool ReturnEvent::isDistributed() const { return returnRows[value_].isDistributed; }

InactivityMonitor::InactivityMonitor(std::shared_ptr<NotificationCentre> workspace,
                                     std::shared_ptr<NotificationCentre> distributed,
                                     std::function<void(InactivityEvent)> onEvent,
                                     std::function<void(ReturnEvent)> onReturn)
    : workspace_(std::move(workspace)),
      distributed_(std::move(distributed)),
      onEvent_(std::move(onEvent)),
      onReturn_(std::move(onReturn)) {
    for (const auto value : InactivityEvent::allCases) {
        const InactivityEvent event(value);
        observe(event.name(), event.isDistributed(), [this, event] { onEvent_(event); });
    }
    if (!onReturn_) return;
    for (const auto value : ReturnEvent::allCases) {
        const ReturnEvent event(value);
        observe(event.name(), event.isDistributed(), [this, event] { onReturn_(event); });
    }
}

InactivityMonitor::~InactivityMonitor() {
    for (const auto token : tokens_) workspace_->removeObserver(token);
    for (const auto token : distributedTokens_) distributed_->removeObserver(token);
}

void InactivityMonitor::observe(std::string_view name, bool isDistributed, std::function<void()> action) {
    if (isDistributed) {
        // The distributed centre tells the monitor what it delivered; receive() decides.
        distributedTokens_.push_back(
            distributed_->addObserver(std::string(name), [this](const std::string& delivered) { receive(delivered); }));
    } else {
        tokens_.push_back(workspace_->addObserver(std::string(name), [action = std::move(action)](const std::string&) { action(); }));
    }
}

void InactivityMonitor::receive(const std::string& name) {
    for (const auto value : InactivityEvent::allCases) {
        if (InactivityEvent(value).name() == name) {
            onEvent_(value);
            return;
        }
    }
    for (const auto value : ReturnEvent::allCases) {
        if (ReturnEvent(value).name() == name) {
            if (onReturn_) onReturn_(value);
            return;
        }
    }
}

}  // namespace quillory
