// The worker threads' priority: background work yields to the interface, interactive work
// (a search someone waits for) keeps the priority of the thread that made the pool.
#include "core/imaging/worker_pool.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <future>

namespace quillory {
namespace {

int niceOfThisThread() { return getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())); }

int niceOfAJob(WorkerPool::Priority priority) {
    std::promise<int> seen;
    {
        WorkerPool pool(1, priority);
        pool.submit([&seen] { seen.set_value(niceOfThisThread()); });
    }
    return seen.get_future().get();
}

TEST(WorkerPool, BackgroundThreadsYieldAndInteractiveOnesDoNot) {
    const int own = niceOfThisThread();
    EXPECT_GE(niceOfAJob(WorkerPool::Priority::background), std::max(own, 10));
    EXPECT_EQ(niceOfAJob(WorkerPool::Priority::interactive), own);
}

}  // namespace
}  // namespace quillory
