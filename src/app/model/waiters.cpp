#include "app/model/waiters.h"

namespace quillory {

void Waiters::hold(const std::shared_ptr<Wait>& wait, std::coroutine_handle<> handle) {
    wait->handle_ = handle;
    wait->ticket_ = next_++;
    held_.emplace(wait->ticket_, wait);
}

void Waiters::resume(const std::shared_ptr<Wait>& wait) {
    const auto found = held_.find(wait->ticket_);
    if (found == held_.end() || found->second != wait) return;
    held_.erase(found);
    // Nothing of this object is touched after the resumption: the coroutine may destroy it.
    wait->handle_.resume();
}

void Waiters::abandon() {
    // One at a time: unwinding one coroutine may end another's await.
    while (!held_.empty()) {
        const std::shared_ptr<Wait> wait = held_.extract(held_.begin()).mapped();
        wait->abandoned_ = true;
        wait->abandoned();
        wait->handle_.resume();
    }
}

}  // namespace quillory
