// Holds a thread (a fake server's handler, a worker) until the test opens it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace quillory::testing {

class Gate {
public:
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    // False when the test never opened it (a failure, never a measure of speed).
    bool wait() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [this] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
};

}  // namespace quillory::testing
