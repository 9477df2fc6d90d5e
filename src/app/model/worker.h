// Threads that run the model's blocking work: the store (one thread, so its operations run in
// the order they were asked for), the key store, Ollama, text recognition, the disk. The GUI
// thread never waits for them: it posts a job and, with `co_await worker.run(job)`, resumes
// from its event loop once the job has finished, with the job's result or its exception.
//
// Jobs must capture values and shared pointers only, never the model or a view: the job may
// still run while its caller is being destroyed. A caller whose worker goes first never runs on:
// it unwinds from the await with OwnerGone.
#pragma once

#include "app/model/gui_thread.h"
#include "app/model/waiters.h"
#include "core/imaging/worker_pool.h"

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

namespace quillory {

template <typename Result>
class WorkerCall;

class Worker {
public:
    // `threads` threads take jobs from one queue in order; with one, jobs also end in order.
    // They run below the priority of the user interface unless made interactive.
    explicit Worker(int threads = 1, WorkerPool::Priority priority = WorkerPool::Priority::background);
    // Runs the jobs still queued, then joins the threads. Results are no longer delivered:
    // callers still awaiting one unwind with OwnerGone.
    ~Worker();
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // The job's result on the GUI thread, or its exception rethrown there:
    //     const auto job = [store] { return store->stats(); };
    //     const LibraryStats stats = co_await storeWorker.run(job);
    // The job must be a named variable: GCC 12 destroys the captures of a lambda made inside a
    // co_await expression twice, so a temporary does not compile here.
    template <typename Job>
    auto run(Job& job) {
        using Result = std::invoke_result_t<Job&>;
        return WorkerCall<Result>(this, std::function<Result()>(job));
    }
    template <typename Job>
        requires(!std::is_reference_v<Job>)
    void run(Job&&) {
        static_assert(sizeof(Job) == 0, "name the job first: auto job = [...] { ... }; co_await worker.run(job);");
    }

    // Runs `job` without waiting for it. Exceptions it throws are dropped.
    void post(std::function<void()> job);

    // Jobs posted or run from the GUI thread whose end has not yet been seen there. Tests wait
    // for 0 to let queued work settle.
    int pending() const { return shared_->pending; }

    // Runs `job` on a worker thread, then `done` on the GUI thread while this worker lives.
    // The job must not throw.
    void submit(std::function<void()> job, std::function<void()> done);

private:
    template <typename Result>
    friend class WorkerCall;

    struct Shared {
        int pending = 0;  // GUI thread only
    };

    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
    // Callers awaiting a result; abandoned after the threads are joined and the lifetime has
    // ended, so that no delivery can come after.
    Waiters callers_;
    Lifetime lifetime_;
    // Last: destroyed first, so queued jobs finish while the rest is still here.
    WorkerPool pool_;
};

template <typename Result>
class WorkerCall {
public:
    WorkerCall(Worker* worker, std::function<Result()> job) : worker_(worker), job_(std::move(job)) {}

    bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> handle) {
        auto outcome = outcome_;
        Waiters* callers = &worker_->callers_;
        callers->hold(outcome, handle);
        worker_->submit(
            [job = std::move(job_), outcome] {
                try {
                    if constexpr (std::is_void_v<Result>) {
                        job();
                        outcome->done = true;
                    } else {
                        outcome->value.emplace(job());
                    }
                } catch (...) {
                    outcome->error = std::current_exception();
                }
            },
            [callers, outcome] { callers->resume(outcome); });
    }

    Result await_resume() {
        outcome_->throwIfAbandoned();
        if (outcome_->error) std::rethrow_exception(outcome_->error);
        if constexpr (!std::is_void_v<Result>) return std::move(*outcome_->value);
    }

private:
    struct Outcome final : Waiters::Wait {
        std::conditional_t<std::is_void_v<Result>, bool, std::optional<Result>> value{};
        bool done = false;
        std::exception_ptr error;
    };

    Worker* worker_;
    std::function<Result()> job_;
    std::shared_ptr<Outcome> outcome_ = std::make_shared<Outcome>();
};

}  // namespace quillory
