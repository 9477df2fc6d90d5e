#include "app/model/model_task.h"

#include "app/model/waiters.h"

#include <QtDebug>

#include <exception>

namespace quillory {

ModelTask ModelTask::start(const Body& body) {
    ModelTask task;
    task.state_ = std::make_shared<State>();
    // The returned coroutine handle is dropped: the coroutine runs on and frees itself.
    run(body, task.state_);
    return task;
}

QCoro::Task<> ModelTask::run(Body body, std::shared_ptr<State> state) {
    try {
        co_await body(state->token);
    } catch (const std::exception& error) {
        qWarning("A model task ended with an error: %s", error.what());
    } catch (const OwnerGone&) {
        // What the body awaited went with its owner, and the body unwound: it has ended.
    }
    state->finished = true;
}

void ModelTask::cancel() const {
    if (state_) state_->token.cancel();
}

}  // namespace quillory
