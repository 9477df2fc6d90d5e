// A few long-lived threads that run jobs in the order they were submitted, below the
// priority of the user interface. Long-lived so that per-thread state (a loaded recognition
// engine) is made once and reused.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace quillory {

class WorkerPool {
public:
    // Background threads yield to the interface: nicer than the thread that made the pool,
    // never less nice. Interactive ones do work someone waits for (a search) at that thread's
    // own priority.
    enum class Priority { background, interactive };

    explicit WorkerPool(int threads, Priority priority = Priority::background);
    // Runs the jobs still queued, then joins the threads.
    ~WorkerPool();

    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // The job must not throw: it reports its own failure.
    void submit(std::function<void()> job);

private:
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    Priority priority_;
    std::vector<std::thread> threads_;
};

}  // namespace quillory
