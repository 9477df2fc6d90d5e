#include "app/views/pictures/picture_work.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>

namespace quillory::PictureWork {
namespace {

std::atomic<int> unfinished{0};

QThreadPool& pool() {
    static QThreadPool* threads = [] {
        auto* made = new QThreadPool;
        // Decoding is bound by the processor; a few threads keep a scrolling list fed without
        // taking every core from the recorder.
        made->setMaxThreadCount(std::clamp(QThread::idealThreadCount(), 2, 4));
        made->setExpiryTimeout(30'000);
        // While the application object is being destroyed it still takes posted answers:
        // drop the jobs not started and let the running ones end, so that none posts later.
        qAddPostRoutine([] {
            threads->clear();
            threads->waitForDone();
        });
        return made;
    }();
    return *threads;
}

}  // namespace

void run(Priority priority, Job job, Done done) {
    ++unfinished;
    pool().start(
        [job = std::move(job), done = std::move(done)]() mutable {
            std::optional<QImage> result = job();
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

}  // namespace quillory::PictureWork
