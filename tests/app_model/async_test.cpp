// The model's ways to wait: the store worker keeps order and hands back results and errors,
// sleeps end on the clock or at once on cancel, and nothing resumes for an owner that is gone:
// its waiting frames are freed instead.
#include "app/model/clock.h"
#include "app/model/model_task.h"
#include "app/model/worker.h"
#include "support/app/fake_clock.h"
#include "support/event_loop.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace quillory {
namespace {

using testing::FakeClock;

// Spins the event loop while the worker reports pending jobs, so that results handed back through
// the loop have arrived.
void drain(Worker& worker) {
    testing::runUntilIdle([&worker] { return worker.pending() > 0; });
}

QCoro::Task<> collect(Worker& worker, int value, std::vector<int>& seen) {
    // Even values take 5 ms and odd ones none, e.g. job 1 would finish ahead of job 0 if they
    // overlapped.
    const auto job = [value] {
        // Later jobs must still wait for earlier slow ones.
        std::this_thread::sleep_for(std::chrono::milliseconds(value % 2 == 0 ? 5 : 0));
        return value;
    };
    // Appends as the coroutine resumes, which records the order in which callers are resumed.
    seen.push_back(co_await worker.run(job));
}

TEST(Worker, OneThreadRunsJobsAndResumesCallersInOrder) {
    Worker worker;
    std::vector<int> seen;
    std::vector<QCoro::Task<>> tasks;
    for (int i = 0; i < 6; ++i) tasks.push_back(collect(worker, i, seen));
    EXPECT_TRUE(seen.empty()) << "results arrive from the event loop, never during the call";
    drain(worker);
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

// The job throws on the worker; the test records the message and the thread on which the catch
// runs.
QCoro::Task<> failing(Worker& worker, std::string& caught, bool& onGuiThread) {
    try {
        const auto job = []() -> int { throw std::runtime_error("disk is full"); };
        co_await worker.run(job);
    } catch (const std::runtime_error& error) {
        caught = error.what();
        // True only when the exception reached the caller after it resumed on the application's
        // main thread.
        onGuiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
    }
}

TEST(Worker, AnExceptionOfTheJobIsThrownWhereTheCallerAwaits) {
    Worker worker;
    std::string caught;
    bool onGuiThread = false;
    auto task = failing(worker, caught, onGuiThread);
    drain(worker);
    EXPECT_EQ(caught, "disk is full");
    EXPECT_TRUE(onGuiThread);
}

// held shares ownership, so its use count shows whether this coroutine's frame still exists.
QCoro::Task<> holdingCaller(Worker& worker, std::shared_ptr<int> held) {
    const auto job = [] { return 1; };
    *held += co_await worker.run(job);
}

TEST(Worker, ACallerWhoseWorkerGoesNeverRunsOnAndItsFrameIsFreed) {
    auto held = std::make_shared<int>(0);
    {
        Worker worker;
        auto waiting = holdingCaller(worker, held);
        auto queued = holdingCaller(worker, held);
        EXPECT_EQ(held.use_count(), 3);
    }
    // Destroying the worker freed both waiting frames, leaving only the test's pointer.
    EXPECT_EQ(held.use_count(), 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(*held, 0) << "the jobs ran, but their results reach nobody";
}

QCoro::Task<> sleeper(Timers& timers, double seconds, CancelToken token, std::vector<std::pair<double, bool>>& woke) {
    // sleep yields true when its time ran out and false when cancelled; the uptime and that flag
    // are recorded.
    const bool slept = co_await timers.sleep(seconds, token);
    woke.emplace_back(timers.uptime(), slept);
}

TEST(Sleep, EndsWhenTheClockReachesItsTimeAndAtOnceWhenCancelled) {
    auto clock = std::make_shared<FakeClock>();
    Timers timers(clock);
    const double start = clock->uptime();
    std::vector<std::pair<double, bool>> woke;
    CancelToken token;
    auto first = sleeper(timers, 2, {}, woke);
    auto second = sleeper(timers, 30, token, woke);

    // At 1.9 seconds the 2-second sleep still waits; the next 0.1 brings it due.
    clock->advance(1.9);
    EXPECT_TRUE(woke.empty());
    clock->advance(0.1);
    ASSERT_EQ(woke.size(), 1u);
    EXPECT_EQ(woke[0], std::pair(start + 2, true));

    token.cancel();
    EXPECT_EQ(woke.size(), 1u) << "a cancelled sleep resumes from the event loop, not inside cancel()";
    QCoreApplication::processEvents();
    ASSERT_EQ(woke.size(), 2u);
    // The cancelled sleep wakes at start + 2 because the clock did not move, and its timer was
    // removed from the clock.
    EXPECT_EQ(woke[1], std::pair(start + 2, false));
    EXPECT_EQ(clock->pendingTimers(), 0u);
}

TEST(Sleep, CancelledBeforeItsTimeComesEndsCancelledEvenIfTheClockFiresFirst) {
    auto clock = std::make_shared<FakeClock>();
    Timers timers(clock);
    CancelToken token;
    std::vector<std::pair<double, bool>> woke;
    auto task = sleeper(timers, 1, token, woke);
    token.cancel();
    // The clock reaching the due time after cancel still yields false: the cancel wins.
    clock->advance(1);
    ASSERT_EQ(woke.size(), 1u);
    EXPECT_FALSE(woke[0].second);
}

TEST(Sleep, OnACancelledTokenEndsWithoutWaiting) {
    auto clock = std::make_shared<FakeClock>();
    Timers timers(clock);
    CancelToken token;
    token.cancel();
    std::vector<std::pair<double, bool>> woke;
    auto task = sleeper(timers, 5, token, woke);
    // An already cancelled token finishes the sleep during the call itself, with no turn of the
    // loop.
    ASSERT_EQ(woke.size(), 1u);
    EXPECT_FALSE(woke[0].second);
}

// Sleeps holding `held` in its frame, so that a test sees whether the frame was freed.
QCoro::Task<> holdingSleeper(Timers& timers, CancelToken token, std::shared_ptr<int> held,
                             std::vector<std::pair<double, bool>>& woke) {
    // Awaits the nested sleeper, so freeing the timers must free this outer frame too.
    co_await sleeper(timers, 1, token, woke);
    ++*held;
}

TEST(Sleep, NeverResumesOnceItsTimersAreGoneAndItsFramesAreFreed) {
    auto clock = std::make_shared<FakeClock>();
    std::vector<std::pair<double, bool>> woke;
    auto held = std::make_shared<int>(0);
    CancelToken token;
    {
        Timers timers(clock);
        auto first = holdingSleeper(timers, {}, held, woke);
        auto second = holdingSleeper(timers, token, held, woke);
        token.cancel();
        EXPECT_EQ(held.use_count(), 3);
    }
    EXPECT_EQ(held.use_count(), 1) << "the sleepers' frames, and their callers', are freed with the timers";
    // Moving past every due time and turning the loop resumes nothing, and no timer is left on the
    // clock.
    clock->advance(5);
    QCoreApplication::processEvents();
    EXPECT_TRUE(woke.empty());
    EXPECT_EQ(*held, 0);
    EXPECT_EQ(clock->pendingTimers(), 0u);
}

TEST(FakeClock, FiresTimersInDueOrderAtTheirOwnMoment) {
    // The clock starts at 100, and each delay counts from the time schedule is called.
    FakeClock clock(100);
    std::vector<std::pair<int, double>> fired;
    clock.schedule(3, [&] { fired.emplace_back(3, clock.now()); });
    clock.schedule(1, [&] {
        fired.emplace_back(1, clock.now());
        // A timer set while firing fires in the same advance when it falls due within it.
        clock.schedule(1, [&] { fired.emplace_back(2, clock.now()); });
    });
    const auto late = clock.schedule(4, [&] { fired.emplace_back(4, clock.now()); });
    clock.cancel(late);
    clock.advance(10);
    // Timer 2, set at 101 for one second, fires at 102, before timer 3 at 103; the cancelled timer
    // 4 never fires, and the clock ends at 100 + 10.
    EXPECT_EQ(fired, (std::vector<std::pair<int, double>>{{1, 101}, {2, 102}, {3, 103}}));
    EXPECT_EQ(clock.now(), 110);
}

QCoro::Task<> loop(Timers& timers, CancelToken token, int& rounds) {
    while (!token.isCancelled()) {
        ++rounds;
        // Each round sleeps ten seconds; a false result means cancelled and ends the loop.
        const bool slept = co_await timers.sleep(10, token);
        if (!slept) co_return;
    }
}

TEST(ModelTask, RunsToItsFirstSuspensionAndEndsWhenCancelled) {
    auto clock = std::make_shared<FakeClock>();
    Timers timers(clock);
    int rounds = 0;
    ModelTask task = ModelTask::start([&](CancelToken token) { return loop(timers, token, rounds); });
    // start runs the loop up to its first sleep, so round one has already begun.
    EXPECT_EQ(rounds, 1);
    clock->advance(25);
    // 25 seconds wake the sleeps at 10 and 20, which starts rounds 2 and 3; the third sleep still
    // waits.
    EXPECT_EQ(rounds, 3);
    EXPECT_FALSE(task.isFinished());
    task.cancel();
    // Cancelled sleeps resume from the event loop, so the task finishes only after events are
    // processed, without another round.
    QCoreApplication::processEvents();
    EXPECT_TRUE(task.isFinished());
    EXPECT_TRUE(task.isCancelled());
    EXPECT_EQ(rounds, 3);
}

TEST(ModelTask, WhoseTimersGoEndsWithoutRunningOn) {
    auto clock = std::make_shared<FakeClock>();
    std::vector<std::pair<double, bool>> woke;
    auto held = std::make_shared<int>(0);
    ModelTask task;
    {
        Timers timers(clock);
        // The task's coroutine sleeps on timers that are destroyed at the end of this block.
        task = ModelTask::start([&](CancelToken token) { return holdingSleeper(timers, token, held, woke); });
    }
    // With its timers gone the task counts as finished, its frame has been released and the
    // sleeper never woke.
    EXPECT_TRUE(task.isFinished());
    EXPECT_EQ(held.use_count(), 1);
    EXPECT_EQ(*held, 0);
    EXPECT_TRUE(woke.empty());
}

}  // namespace
}  // namespace quillory
