// A long-running job of the model (the recording loop, a timed pause, a delayed refresh, a
// grouping, an app-switch capture): one coroutine with its own cancel token, held by its
// owner in a field and replaced on restart.
//
// The rule for every task body: after each co_await, check that the result is still wanted
// before touching state (the token, a generation or an epoch), since anything may have
// happened meanwhile. Cancellation is cooperative: cancel() sets the token; sleeps on it end
// at once with false, other awaits are not cut short. When what the body awaits goes with its
// owner (the model's timers or workers), the body unwinds from that await with OwnerGone, runs
// nothing more, and the task ends.
//
// Start a task from a member coroutine that takes the token by value; a lambda coroutine must
// not capture anything, since its captures die with the lambda object:
//     recordingTask_ = ModelTask::start([this](CancelToken token) { return recordingLoop(token); });
#pragma once

#include "app/model/cancel_token.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace quillory {

class ModelTask {
public:
    using Body = std::function<QCoro::Task<>(CancelToken)>;

    // No task.
    ModelTask() = default;

    // Runs `body` at once with a fresh token, up to its first suspension. An exception that
    // escapes the body is logged and ends the task.
    static ModelTask start(const Body& body);

    // Whether this holds a task (running or ended).
    explicit operator bool() const { return state_ != nullptr; }
    // Cancels the token; does nothing without a task.
    void cancel() const;
    bool isCancelled() const { return state_ && state_->token.isCancelled(); }
    // The body has returned.
    bool isFinished() const { return state_ && state_->finished; }
    // Its token; a fresh one without a task.
    CancelToken token() const { return state_ ? state_->token : CancelToken(); }

private:
    struct State {
        CancelToken token;
        bool finished = false;
    };
    static QCoro::Task<> run(Body body, std::shared_ptr<State> state);

    std::shared_ptr<State> state_;
};

}  // namespace quillory
