#include "app/model/cancel_token.h"

#include <vector>

namespace quillory {

CancelToken::CancelToken() : state_(std::make_shared<State>()) {}

void CancelToken::cancel() const {
    std::vector<std::function<void()>> toCall;
    {
        std::lock_guard lock(state_->mutex);
        if (state_->cancelled.exchange(true, std::memory_order_acq_rel)) return;
        for (auto& [id, call] : state_->subscribers) toCall.push_back(std::move(call));
        state_->subscribers.clear();
    }
    for (auto& call : toCall) call();
}

CancelToken::Subscription CancelToken::subscribe(std::function<void()> onCancel) const {
    {
        std::lock_guard lock(state_->mutex);
        if (!isCancelled()) {
            const Subscription id = state_->next++;
            state_->subscribers.emplace(id, std::move(onCancel));
            return id;
        }
    }
    onCancel();
    return 0;
}

void CancelToken::unsubscribe(Subscription subscription) const {
    std::lock_guard lock(state_->mutex);
    state_->subscribers.erase(subscription);
}

}  // namespace quillory
