/*
 * Fakes the clock for tests: timers wait in a map keyed by due uptime and scheduling order, and
 * fire only inside advanceTo(). Each firing moves now() and uptime() to that timer's due moment. A
 * timer erased before it fires can safely schedule or cancel others.
 */
#include "support/app/fake_clock.h"

#include <cmath>
#include <limits>

namespace quillory::testing {

Clock::Timer FakeClock::schedule(double seconds, std::function<void()> fire) {
    const Timer id = next_++;
    // A negative delay fires at the next advance. A non-finite one is pushed to the largest
    // double, so no advance of finite length reaches it.
    const double delay = std::isfinite(seconds) ? std::max(seconds, 0.0) : std::numeric_limits<double>::max();
    timers_.emplace(std::pair(uptime_ + delay, id), std::pair(id, std::move(fire)));
    return id;
}

// The map is keyed by due time, so finding a timer by id needs a linear scan. An unknown or
// already fired id is ignored.
void FakeClock::cancel(Timer timer) {
    for (auto it = timers_.begin(); it != timers_.end(); ++it) {
        if (it->second.first == timer) {
            timers_.erase(it);
            return;
        }
    }
}

void FakeClock::advanceTo(double uptime) {
    const double target = std::max(uptime, uptime_);
    // Reads begin() afresh on each pass, so a timer scheduled by fire() within the target fires in
    // the same advance.
    while (!timers_.empty() && timers_.begin()->first.first <= target) {
        auto first = timers_.begin();
        const double due = first->first.first;
        auto fire = std::move(first->second.second);
        // Erased before it fires, so a callback that cancels or schedules does not disturb this
        // entry.
        timers_.erase(first);
        if (due > uptime_) {
            now_ += due - uptime_;
            uptime_ = due;
        }
        fire();
    }
    // For example, from uptime 0 with timers due at 1 and 3, advance(2) fires the first at 1, then
    // stops at 2. The second then has nextDue() 1.
    now_ += target - uptime_;
    uptime_ = target;
}

std::optional<double> FakeClock::nextDue() const {
    const auto at = nextDueAt();
    if (!at) return std::nullopt;
    return *at - uptime_;
}

std::optional<double> FakeClock::nextDueAt() const {
    if (timers_.empty()) return std::nullopt;
    return timers_.begin()->first.first;
}

}  // namespace quillory::testing
