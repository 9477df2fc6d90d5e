/*
 * Collects every app id the watcher reports into one list, guarded by a mutex.
 */
#pragma once
// The applications an AppSwitchWatcher reports, in order, read safely from the test's thread.

#include "core/capture/screen_source.h"

#include <mutex>
#include <string>
#include <vector>

namespace quillory::testing {

class SwitchLog {
public:
    explicit SwitchLog(AppSwitchWatcher& watcher) : watcher_(watcher) {
        // The observer captures `this`, so copying is deleted and the destructor unregisters it
        // before the members go away.
        token_ = watcher_.addObserver([this](const ScreenApp& app) {
            std::lock_guard lock(mutex_);
            ids_.push_back(app.id);
        });
    }
    ~SwitchLog() { watcher_.removeObserver(token_); }
    SwitchLog(const SwitchLog&) = delete;
    SwitchLog& operator=(const SwitchLog&) = delete;

    std::vector<std::string> ids() const {
        std::lock_guard lock(mutex_);
        // Returns a copy taken under the lock, so callers never read the list while it grows.
        return ids_;
    }

private:
    AppSwitchWatcher& watcher_;
    AppSwitchWatcher::Token token_{};
    mutable std::mutex mutex_;
    std::vector<std::string> ids_;
};

}  // namespace quillory::testing
