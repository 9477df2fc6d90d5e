#include "core/capture/notification_centre.h"

#include <algorithm>

namespace quillory {

NotificationCentre::Token LocalNotificationCentre::addObserver(const std::string& name, Observer observer) {
    std::lock_guard lock(mutex_);
    const Token token = nextToken_++;
    entries_.emplace(token, Entry{name, std::make_shared<Observer>(std::move(observer))});
    return token;
}

void LocalNotificationCentre::removeObserver(Token token) {
    std::unique_lock lock(mutex_);
    entries_.erase(token);
    // An observer may remove itself from inside its own call; any other thread waits until
    // the call in progress has returned.
    const auto self = std::this_thread::get_id();
    finished_.wait(lock, [&] {
        return std::none_of(running_.begin(), running_.end(),
                            [&](const auto& r) { return r.first == token && r.second != self; });
    });
}

void LocalNotificationCentre::post(const std::string& name) {
    std::vector<Token> tokens;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [token, entry] : entries_) {
            if (entry.name == name) tokens.push_back(token);
        }
    }
    const auto self = std::this_thread::get_id();
    for (const Token token : tokens) {
        std::shared_ptr<Observer> observer;
        {
            std::lock_guard lock(mutex_);
            const auto found = entries_.find(token);
            if (found == entries_.end()) continue;  // removed by an earlier observer
            observer = found->second.observer;
            running_.emplace_back(token, self);
        }
        try {
            (*observer)(name);
        } catch (...) {
            std::lock_guard lock(mutex_);
            running_.erase(std::find(running_.begin(), running_.end(), std::pair{token, self}));
            finished_.notify_all();
            throw;
        }
        std::lock_guard lock(mutex_);
        running_.erase(std::find(running_.begin(), running_.end(), std::pair{token, self}));
        finished_.notify_all();
    }
}

std::size_t LocalNotificationCentre::observers(const std::string& name) const {
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(std::count_if(entries_.begin(), entries_.end(),
                                                  [&](const auto& e) { return e.second.name == name; }));
}

}  // namespace quillory
