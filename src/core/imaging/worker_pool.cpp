#include "core/imaging/worker_pool.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace quillory {
namespace {

// How much nicer background work is than the thread that made its pool, and the nicest value
// there is.
constexpr int backgroundOffset = 10;
constexpr int nicest = 19;

// On Linux a nice value is per thread, and a new thread starts at the one of the thread that
// made it: the process's, or nicer. Background work goes nicer still, never less nice: a lower
// value would put it above the process it belongs to (which root may do), so a program started
// under `nice` keeps all of its work where it was put. Best effort: a thread that may not
// change its niceness still does the work.
void yieldToTheInterface() {
    const auto self = static_cast<id_t>(gettid());
    errno = 0;
    const int inherited = getpriority(PRIO_PROCESS, self);
    if (inherited == -1 && errno != 0) return;
    const int wanted = std::min(inherited + backgroundOffset, nicest);
    if (wanted > inherited) (void)setpriority(PRIO_PROCESS, self, wanted);
}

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
    if (priority_ == Priority::background) yieldToTheInterface();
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
