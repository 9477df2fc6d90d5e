#include "core/imaging/worker_pool.h"

#include <sys/resource.h>
#include <unistd.h>

namespace quillory {
namespace {

// Background work yields to the interface: on Linux a nice value is per thread.
constexpr int backgroundNice = 10;

}  // namespace

WorkerPool::WorkerPool(int threads, Priority priority) : priority_(priority) {
    for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { run(); });
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& thread : threads_) thread.join();
}

void WorkerPool::submit(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void WorkerPool::run() {
    // Best effort: a thread that may not lower its priority still does the work.
    if (priority_ == Priority::background) (void)setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), backgroundNice);
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (jobs_.empty()) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        job();
    }
}

}  // namespace quillory
