#include "app/model/clock.h"

#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <limits>

namespace quillory {

// --- SystemClock ---

SystemClock::~SystemClock() {
    for (auto& [id, pending] : pending_) delete pending.qtimer;
}

double SystemClock::now() const {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

double SystemClock::uptime() const {
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

Clock::Timer SystemClock::schedule(double seconds, std::function<void()> fire) {
    const Timer id = next_++;
    const double delay = std::isfinite(seconds) ? std::max(seconds, 0.0) : std::numeric_limits<double>::max();
    Pending pending{uptime() + delay, std::move(fire), new QTimer};
    pending.qtimer->setSingleShot(true);
    pending.qtimer->setTimerType(Qt::PreciseTimer);
    QObject::connect(pending.qtimer, &QTimer::timeout, pending.qtimer, [this, id] {
        const auto found = pending_.find(id);
        if (found == pending_.end()) return;
        if (uptime() < found->second.due) {
            arm(id);
            return;
        }
        auto fire = std::move(found->second.fire);
        found->second.qtimer->deleteLater();
        pending_.erase(found);
        fire();
    });
    pending_.emplace(id, std::move(pending));
    arm(id);
    return id;
}

void SystemClock::arm(Timer timer) {
    auto& pending = pending_.at(timer);
    // A day at most per round: far below QTimer's limit, and a round that ends early re-arms.
    const double left = std::clamp(pending.due - uptime(), 0.0, 86400.0);
    pending.qtimer->start(static_cast<int>(std::ceil(left * 1000)));
}

void SystemClock::cancel(Timer timer) {
    const auto found = pending_.find(timer);
    if (found == pending_.end()) return;
    found->second.qtimer->deleteLater();
    pending_.erase(found);
}

// --- Sleep ---

struct Sleep::State final : Waiters::Wait {
    std::shared_ptr<Clock> clock;
    std::shared_ptr<std::map<Clock::Timer, bool>> armed;
    // The Timers' sleepers; reached only while the Timers live (their timers are cancelled and
    // their posts dropped when they go).
    Waiters* sleeping = nullptr;
    std::weak_ptr<const void> owner;
    double seconds = 0;
    CancelToken token;
    Clock::Timer timer = 0;
    CancelToken::Subscription subscription = 0;
    bool finished = false;
    bool slept = false;

    static void finish(const std::shared_ptr<State>& state, bool fullTime) {
        if (state->finished) return;
        state->slept = fullTime;
        state->release();
        state->sleeping->resume(state);
    }

private:
    void release() {
        finished = true;
        clock->cancel(timer);
        armed->erase(timer);
        token.unsubscribe(subscription);
    }
    void abandoned() override { release(); }
};

bool Sleep::await_ready() const noexcept {
    if (state_->token.isCancelled()) {
        state_->finished = true;
        state_->slept = false;
        return true;
    }
    if (state_->seconds <= 0) {
        state_->finished = true;
        state_->slept = true;
        return true;
    }
    return false;
}

void Sleep::await_suspend(std::coroutine_handle<> handle) {
    auto state = state_;
    state->sleeping->hold(state, handle);
    // A cancel whose wake-up is still queued when the time comes wins: the sleep was cancelled.
    state->timer = state->clock->schedule(state->seconds, [state] { State::finish(state, !state->token.isCancelled()); });
    state->armed->emplace(state->timer, true);
    state->subscription = state->token.subscribe([state] {
        GuiThread::post(state->owner, [state] { State::finish(state, false); });
    });
}

bool Sleep::await_resume() const {
    state_->throwIfAbandoned();
    return state_->slept;
}

// --- Timers ---

Timers::Timers(std::shared_ptr<Clock> clock)
    : clock_(std::move(clock)), armed_(std::make_shared<std::map<Clock::Timer, bool>>()) {}

Timers::~Timers() {
    sleeping_.abandon();
    for (const auto& [timer, armed] : *armed_) clock_->cancel(timer);
    armed_->clear();
}

Sleep Timers::sleep(double seconds, CancelToken token) {
    auto state = std::make_shared<Sleep::State>();
    state->clock = clock_;
    state->armed = armed_;
    state->sleeping = &sleeping_;
    state->owner = lifetime_.watch();
    state->seconds = std::isnan(seconds) ? 0 : seconds;
    state->token = std::move(token);
    return Sleep(std::move(state));
}

Clock::Timer Timers::after(double seconds, std::function<void()> fire) {
    auto timer = std::make_shared<Clock::Timer>(0);
    *timer = clock_->schedule(seconds, [armed = armed_, timer, fire = std::move(fire)] {
        armed->erase(*timer);
        fire();
    });
    armed_->emplace(*timer, true);
    return *timer;
}

void Timers::cancel(Clock::Timer timer) {
    if (armed_->erase(timer) > 0) clock_->cancel(timer);
}

}  // namespace quillory
