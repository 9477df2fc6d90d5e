// Time for the model: the wall clock, a continuous clock for waits, and timers. The model and
// its services never read the time or sleep any other way, so tests drive time with a fake
// clock (tests/support/app/fake_clock.h) and nothing waits for real.
#pragma once

#include "app/model/cancel_token.h"
#include "app/model/gui_thread.h"
#include "app/model/waiters.h"

#include <coroutine>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

class QTimer;

namespace quillory {

class Clock {
public:
    using Timer = std::uint64_t;

    virtual ~Clock() = default;

    // Seconds since 1970.
    virtual double now() const = 0;
    // Seconds on a clock that never goes back; only differences mean something.
    virtual double uptime() const = 0;

    // Calls `fire` on the GUI thread once `seconds` have passed on the continuous clock (0 or
    // less: from the event loop as soon as it can). Call on the GUI thread.
    virtual Timer schedule(double seconds, std::function<void()> fire) = 0;
    // The timer does not fire; an unknown or fired timer is no error.
    virtual void cancel(Timer timer) = 0;
};

// The real clock: the system's wall time, CLOCK_BOOTTIME (it runs on while the computer
// sleeps, so a pause measured across a suspend ends on time) and precise Qt timers.
class SystemClock final : public Clock {
public:
    ~SystemClock() override;
    double now() const override;
    double uptime() const override;
    Timer schedule(double seconds, std::function<void()> fire) override;
    void cancel(Timer timer) override;

private:
    // Arms the Qt timer of `timer` for what is left of it; Qt timers reach about 24 days.
    void arm(Timer timer);

    struct Pending {
        double due = 0;
        std::function<void()> fire;
        QTimer* qtimer = nullptr;
    };
    std::map<Timer, Pending> pending_;
    Timer next_ = 1;
};

// The awaitable of Timers::sleep: true once the time has passed, false as soon as the token
// is cancelled first (the coroutine then resumes from the event loop, never inside cancel()).
// A coroutine whose Timers go first never runs on: it unwinds from the await with OwnerGone.
class Sleep {
public:
    struct State;

    Sleep(std::shared_ptr<State> state) : state_(std::move(state)) {}
    bool await_ready() const noexcept;
    void await_suspend(std::coroutine_handle<> handle);
    bool await_resume() const;

private:
    std::shared_ptr<State> state_;
};

// One owner's view of the clock: its sleeps and delayed calls end with it.
class Timers {
public:
    explicit Timers(std::shared_ptr<Clock> clock);
    // Pending timers are cancelled; sleeping coroutines unwind with OwnerGone and run no further.
    ~Timers();
    Timers(const Timers&) = delete;
    Timers& operator=(const Timers&) = delete;

    Clock& clock() const { return *clock_; }
    double now() const { return clock_->now(); }
    double uptime() const { return clock_->uptime(); }

    // co_await timers.sleep(seconds, token): true when the time passed, false when cancelled.
    Sleep sleep(double seconds, CancelToken token = {});
    // Calls `fire` on the GUI thread after `seconds`, unless these timers are gone or the
    // returned timer was cancelled.
    Clock::Timer after(double seconds, std::function<void()> fire);
    // The timer does not fire; a fired or unknown one is no error.
    void cancel(Clock::Timer timer);

private:
    std::shared_ptr<Clock> clock_;
    std::shared_ptr<std::map<Clock::Timer, bool>> armed_;
    Waiters sleeping_;
    Lifetime lifetime_;
};

}  // namespace quillory
