// A clock that moves only when a test advances it. Timers fire in order of their due time,
// each at its own moment (now() and uptime() read that moment while it fires); a timer that a
// firing timer schedules fires in the same advance when it falls due within it.
#pragma once

#include "app/model/clock.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <map>
#include <utility>

namespace quillory::testing {

class FakeClock final : public Clock {
public:
    // Starts at `now` on the wall clock (default: 2026-03-05 09:00 in Berlin, a Thursday).
    explicit FakeClock(double now = 1772697600.0) : now_(now) {}

    double now() const override { return now_; }
    double uptime() const override { return uptime_; }
    Timer schedule(double seconds, std::function<void()> fire) override;
    void cancel(Timer timer) override;

    // Moves both clocks forward, firing every timer that falls due on the way (advance(0)
    // fires those due now).
    void advance(double seconds) { advanceTo(uptime_ + seconds); }
    // The same up to a moment of uptime().
    void advanceTo(double uptime);
    // Moves the wall clock alone (the owner changed the time); timers do not fire.
    void setNow(double now) { now_ = now; }
    // Timers waiting to fire.
    std::size_t pendingTimers() const { return timers_.size(); }
    // When the next timer falls due, in seconds from now; none without timers.
    std::optional<double> nextDue() const;
    // The same as a moment of uptime().
    std::optional<double> nextDueAt() const;

private:
    double now_;
    double uptime_ = 0;
    // (due, order of scheduling) -> timer
    std::map<std::pair<double, std::uint64_t>, std::pair<Timer, std::function<void()>>> timers_;
    Timer next_ = 1;
};

}  // namespace quillory::testing
