// Awaiting an outside source that answers through a callback on the GUI thread (the page
// addresses of browsers, password fields): the coroutine resumes when the source calls back;
// when the owner of the waiters goes first, it unwinds with OwnerGone.
#pragma once

#include "app/model/waiters.h"

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace quillory {

template <typename Reply>
class SourceReply {
public:
    // `ask` sends the request with the callback it is given; `requests` and `owner` belong
    // to the awaiting object.
    SourceReply(std::function<void(std::function<void(Reply)>)> ask, Waiters& requests, std::weak_ptr<const void> owner)
        : ask_(std::move(ask)), requests_(requests), owner_(std::move(owner)) {}

    bool await_ready() const noexcept { return false; }

    bool await_suspend(std::coroutine_handle<> handle) {
        ask_([state = state_, requests = &requests_, owner = owner_](Reply reply) {
            state->reply = std::move(reply);
            if (!owner.expired()) requests->resume(state);
        });
        if (state_->reply) return false;  // answered at once
        requests_.hold(state_, handle);
        return true;
    }

    Reply await_resume() const {
        state_->throwIfAbandoned();
        return *state_->reply;
    }

private:
    struct State final : Waiters::Wait {
        std::optional<Reply> reply;
    };

    std::function<void(std::function<void(Reply)>)> ask_;
    Waiters& requests_;
    std::weak_ptr<const void> owner_;
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace quillory
