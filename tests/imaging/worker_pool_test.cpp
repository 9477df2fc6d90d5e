// The worker threads' priority: background work yields to the interface, interactive work
// (a search someone waits for) keeps the priority of the thread that made the pool, and no
// worker ever runs above it, also in a program started under `nice`.
#include "core/imaging/worker_pool.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <future>
#include <thread>

namespace quillory {
namespace {

int niceOfThisThread() { return getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())); }

// The niceness a job runs at in a pool that a thread of niceness `maker` made (a thread may
// always be made nicer; it starts at the niceness of the thread that made it).
int niceOfAJob(WorkerPool::Priority priority, int maker) {
    std::promise<int> seen;
    std::thread making([&] {
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), maker);
        EXPECT_EQ(niceOfThisThread(), maker);
        WorkerPool pool(1, priority);
        pool.submit([&seen] { seen.set_value(niceOfThisThread()); });
    });
    making.join();
    return seen.get_future().get();
}

TEST(WorkerPool, BackgroundThreadsYieldAndInteractiveOnesDoNot) {
    const int own = niceOfThisThread();
    // As the test runs, then as in a program started with `nice -n 15` (which root could once
    // raise to 10), then the nicest there is.
    for (const int maker : {own, std::max(own, 15), 19}) {
        SCOPED_TRACE(maker);
        const int background = niceOfAJob(WorkerPool::Priority::background, maker);
        EXPECT_GE(background, std::max(maker, 10)) << "never above the thread that made the pool";
        if (maker < 19) {
            EXPECT_GT(background, maker) << "background work yields";
        }
        EXPECT_EQ(niceOfAJob(WorkerPool::Priority::interactive, maker), maker);
    }
}

}  // namespace
}  // namespace quillory
