#include "app/views/pictures/picture_work.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <chrono>

namespace quillory::PictureWork {
namespace {

std::atomic<int> unfinished{0};

constexpr std::chrono::milliseconds quitWait{2000};

// A job that throws (a picture too large to hold, a decoder's fault) gives no picture, as an
// unreadable file does; nothing may leave a pool thread.
std::optional<QImage> guarded(const Job& job) {
    try {
        return job();
    } catch (...) {
        return std::nullopt;
    }
}

QThreadPool& pool() {
    static QThreadPool* threads = [] {
        auto* made = new QThreadPool;
        // Decoding is bound by the processor; a few threads keep a scrolling list fed without
        // taking every core from the recorder.
        made->setMaxThreadCount(std::clamp(QThread::idealThreadCount(), 2, 4));
        made->setExpiryTimeout(30'000);
        // While the application object is being destroyed it still takes posted answers:
        // drop the jobs not started and give the running ones a moment to end, so that none
        // posts later. A read that hangs (a hung network home) must not keep the program
        // from quitting: its answer finds no application and is dropped.
        qAddPostRoutine([] { stop(quitWait); });
        return made;
    }();
    return *threads;
}

}  // namespace

void run(Priority priority, Job job, Done done) {
    ++unfinished;
    pool().start(
        [job = std::move(job), done = std::move(done)]() mutable {
            std::optional<QImage> result = guarded(job);
            QCoreApplication* application = QCoreApplication::instance();
            if (!application) return;
            QMetaObject::invokeMethod(
                application,
                [done = std::move(done), result = std::move(result)]() mutable {
                    --unfinished;
                    done(std::move(result));
                },
                Qt::QueuedConnection);
        },
        priority == Priority::picture ? 1 : 0);
}

int pending() { return unfinished.load(); }

bool stop(std::chrono::milliseconds wait) {
    pool().clear();
    return pool().waitForDone(static_cast<int>(wait.count()));
}

}  // namespace quillory::PictureWork
