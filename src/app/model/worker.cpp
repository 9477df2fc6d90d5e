/*
 * Runs jobs on a WorkerPool and hands their completion back through GuiThread::post. submit()
 * counts a job as pending when it is queued and uncounts it only in the posted callback, just
 * before done runs.
 */
#include "app/model/worker.h"

#include <algorithm>

namespace quillory {

// A thread count of zero or less becomes 1.
Worker::Worker(int threads, WorkerPool::Priority priority) : pool_(std::max(threads, 1), priority) {}

Worker::~Worker() = default;

void Worker::submit(std::function<void()> job, std::function<void()> done) {
    ++shared_->pending;
    auto shared = shared_;
    auto owner = lifetime_.watch();
    pool_.submit([job = std::move(job), done = std::move(done), shared, owner] {
        job();
        GuiThread::post(owner, [shared, done] {
            --shared->pending;
            done();
        });
    });
}

void Worker::post(std::function<void()> job) {
    // Unlike submit(), post() swallows any exception the job throws and has no completion work.
    submit(
        [job = std::move(job)] {
            try {
                job();
            } catch (...) {
            }
        },
        [] {});
}

}  // namespace quillory
