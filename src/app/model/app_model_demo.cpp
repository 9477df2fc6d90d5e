// Demo mode's library: filling it, and removing the folders of demo processes that ended.
#include "app/model/app_model.h"
#include "app/model/error_text.h"

#include "app/model/demo_libraries.h"
#include "app/model/demo_library.h"
#include "app/model/scale_library.h"
#include "app/model/snapshot.h"
#include "core/text/counts.h"

#include <QCoreApplication>

#include <iostream>
#include <system_error>

namespace quillory {

namespace {

// Every generated library makes the same choices, so runs of one size can be compared.
constexpr std::uint64_t scaleRandomSeed = 1;

}  // namespace

QCoro::Task<> AppModel::seedDemo() {
    const std::shared_ptr<HistoryStore> store = co_await openedStore();
    if (!store) co_return;
    // The first-run screens need an empty library.
    if (Snapshot::value(QStringLiteral("--snapshot-first-run"), services_.arguments)) co_return;
    if (const auto count = Snapshot::scale(services_.arguments)) {
        co_await seedScale(*count, store);
        co_return;
    }

    const auto processor = std::make_shared<ImageProcessor>(services_.recognizer);
    const double now = timers_.now();
    const auto job = [store, processor, now] { DemoLibrary::seed(*store, *processor, now); };
    try {
        co_await storeWorker_.run(job);
    } catch (const std::exception& error) {
        setErrorMessage(tr("Could not prepare sample history: ") + described(error));
        co_return;
    }
    setStatus(tr("Exploring sample history"));
}

QCoro::Task<> AppModel::seedScale(std::int64_t count, std::shared_ptr<HistoryStore> store) {
    const double began = timers_.uptime();
    const auto processor = std::make_shared<ImageProcessor>(services_.recognizer);
    const double interval = Snapshot::scaleInterval(services_.arguments);
    const double now = timers_.now();
    const std::stop_token stop = seeding_.get_token();
    const auto job = [store, processor, count, interval, now, stop] {
        return ScaleLibrary::seed(*store, *processor, count, interval, now, scaleRandomSeed, stop);
    };
    std::optional<ScaleLibrary::Summary> summary;
    try {
        summary = co_await storeWorker_.run(job);
    } catch (const std::exception& error) {
        setErrorMessage(tr("Could not prepare the large library: ") + described(error));
        co_return;
    }
    // The one picture could not be encoded: nothing was saved, and nothing is said.
    if (!summary) co_return;
    std::cerr << ScaleLibrary::summaryLine(*summary, timers_.uptime() - began) << std::flush;
    setStatus(tr("Exploring a %1 screenshot library").arg(QString::fromStdString(text::formattedCount(count))));
}

void AppModel::tidyDemoLibraries(const std::filesystem::path& own) {
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [own] {
        std::error_code ignored;
        std::filesystem::remove_all(own, ignored);
    });
    const auto parent = own.parent_path();
    background_.post([parent, own] { DemoLibraries::tidy(parent, own); });
}

}  // namespace quillory
