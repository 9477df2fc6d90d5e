// A shared cancellation flag for the model's long-running tasks. Copies share one state;
// cancelling wakes whatever waits on it (a clock sleep resolves early). Cancel and subscribe
// on the GUI thread; a worker thread may read the flag.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace quillory {

class CancelToken {
public:
    using Subscription = std::uint64_t;

    // A token that nothing has cancelled yet.
    CancelToken();

    bool isCancelled() const { return state_->cancelled.load(std::memory_order_acquire); }
    // Sets the flag and calls every subscriber once, in the order they subscribed.
    // Cancelling twice does nothing more.
    void cancel() const;

    // Calls `onCancel` when the token is cancelled (at once when it already is; then 0 is
    // returned). Unsubscribe when the wait ends some other way.
    Subscription subscribe(std::function<void()> onCancel) const;
    void unsubscribe(Subscription subscription) const;

    bool operator==(const CancelToken& other) const { return state_ == other.state_; }

private:
    struct State {
        std::atomic<bool> cancelled{false};
        std::mutex mutex;
        std::map<Subscription, std::function<void()>> subscribers;
        Subscription next = 1;
    };
    std::shared_ptr<State> state_;
};

}  // namespace quillory
