// Thumbnails and the filmstrip.
//
// A thumbnail of a 2048x1280 screenshot is decoded straight at a fraction of its size (the
// JPEG decoder's scaling) instead of decoding the whole picture and shrinking it.
//
// The filmstrip lists 20,000 screenshots (each its own file name; the files are links to one
// JPEG, so that the disk holds one picture). Each frame scrolls the strip and paints it, as the
// GUI thread does; thumbnails decoded meanwhile arrive between frames. Reported: the time of a
// frame, and what the thumbnail cache holds afterwards (its cost, width x height x 4, is what
// its pictures take in memory), with the process's resident memory.
#include "app/look/look.h"
#include "app/model/demo_library.h"
#include "app/views/pictures/filmstrip_tile.h"
#include "app/views/pictures/picture_work.h"
#include "app/views/pictures/stored_picture.h"
#include "app/views/pictures/thumbnail_cache.h"
#include "app/views/workspace/history/filmstrip_model.h"
#include "support/process_memory.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QImageWriter>
#include <QListView>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <QScrollBar>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using namespace quillory;

constexpr int tileCount = 20'000;

// A sample screenshot at the recorder's largest width, encoded as the recorder stores it.
const Bytes& screenshotJpeg() {
    static const Bytes bytes = [] {
        const QImage picture = DemoLibrary::picture(DemoLibrary::templates().front())
                                   .scaled(2048, 1280, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QByteArray data;
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setQuality(static_cast<int>(DemoLibrary::jpegQuality * 100));
        writer.write(picture);
        return Bytes(data.begin(), data.end());
    }();
    return bytes;
}

void BM_ThumbnailScaledDecode(benchmark::State& state) {
    const Bytes& bytes = screenshotJpeg();
    for (auto _ : state) {
        auto image = StoredPicture::decodeScaled(bytes, ThumbnailCache::longestSide);
        if (!image || image->size() != QSize(220, 138)) state.SkipWithError("no thumbnail");
        benchmark::DoNotOptimize(image);
    }
    state.counters["jpeg_bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_ThumbnailScaledDecode)->Unit(benchmark::kMillisecond);

void BM_ThumbnailFullDecodeThenScale(benchmark::State& state) {
    const Bytes& bytes = screenshotJpeg();
    for (auto _ : state) {
        QImage full;
        full.loadFromData(bytes.data(), static_cast<int>(bytes.size()));
        QImage image = full.scaled(220, 138, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (image.size() != QSize(220, 138)) state.SkipWithError("no thumbnail");
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(BM_ThumbnailFullDecodeThenScale)->Unit(benchmark::kMillisecond);

void BM_FullPictureDecode(benchmark::State& state) {
    const Bytes& bytes = screenshotJpeg();
    for (auto _ : state) {
        auto image = StoredPicture::decode(bytes);
        if (!image) state.SkipWithError("no picture");
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(BM_FullPictureDecode)->Unit(benchmark::kMillisecond);

// The images folder of 20,000 links to one screenshot, made once per run.
const fs::path& filmstripImages() {
    static const fs::path folder = [] {
        const char* dir = std::getenv("QUILLORY_BENCH_DIR");
        const fs::path root = (dir && *dir ? fs::path(dir) : fs::temp_directory_path() / "quillory-bench") / "filmstrip";
        const fs::path images = root / "Images";
        fs::remove_all(root);
        fs::create_directories(images);
        const fs::path original = root / "screenshot.jpg";
        const Bytes& bytes = screenshotJpeg();
        std::ofstream(original, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        for (int i = 0; i < tileCount; ++i) fs::create_hard_link(original, images / (std::to_string(i) + ".jpg"));
        return images;
    }();
    return folder;
}

std::vector<Memory> filmstripMemories() {
    std::vector<Memory> memories(tileCount);
    for (int i = 0; i < tileCount; ++i) {
        Memory& memory = memories[static_cast<std::size_t>(i)];
        memory.id = std::to_string(i);
        memory.timestamp = 1772701200 + 30.0 * i;
        memory.appName = "Notes";
        memory.filename = memory.id + ".jpg";
    }
    return memories;
}

// A filmstrip as the window lays it out: one row of tiles, scrolled by the pixel.
struct Filmstrip {
    explicit Filmstrip(const std::string& selected) : model(new FilmstripModel(&list)), tiles(new FilmstripTile(&list)) {
        list.setFlow(QListView::LeftToRight);
        list.setWrapping(false);
        list.setUniformItemSizes(true);
        list.setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
        list.setFrameShape(QFrame::NoFrame);
        list.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list.setItemDelegate(tiles);
        list.setModel(model);
        model->setMemories(filmstripMemories());
        model->setSelectedID(selected);
        tiles->setPictures(filmstripImages(), std::nullopt);
    }
    QListView list;
    FilmstripModel* model;
    FilmstripTile* tiles;
};

// One tile painted at twice the pixels per point: the cost of each tile a frame shows. Tile 0
// is the selected one, its thumbnail still being decoded; tile 1 has its thumbnail in the cache.
void BM_TilePaint(benchmark::State& state) {
    const fs::path& images = filmstripImages();
    Filmstrip strip("0");
    const auto thumbnail = StoredPicture::readScaled(images / "1.jpg", std::nullopt, ThumbnailCache::longestSide);
    if (!thumbnail) state.SkipWithError("no thumbnail");
    ThumbnailCache::shared().keep(*thumbnail, QStringLiteral("1.jpg"));
    QImage frame(FilmstripTile::tileSize() * 2, QImage::Format_ARGB32_Premultiplied);
    frame.setDevicePixelRatio(2);
    QStyleOptionViewItem option;
    option.rect = QRect(QPoint(0, 0), FilmstripTile::tileSize());
    option.state = QStyle::State_Enabled;
    const QModelIndex index = strip.model->index(static_cast<int>(state.range(0)));
    // One painter paints every tile of a frame.
    QPainter painter(&frame);
    for (auto _ : state) strip.tiles->paint(&painter, option, index);
}
BENCHMARK(BM_TilePaint)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Scrolls the strip `pixels` per frame (range(0)) for at most `frames` frames (range(1), 0 for
// the whole strip) and paints the whole visible strip each frame, as a jump or a fling does
// (a slow scroll repaints only the newly exposed edge). 40 pixels is a steady scroll, 1,200 a
// fling passing about eleven tiles a frame.
void BM_FilmstripScroll(benchmark::State& state) {
    const int pixels = static_cast<int>(state.range(0));
    const std::int64_t frameLimit = state.range(1);
    Filmstrip strip("10000");
    QListView& list = strip.list;
    list.resize(1200, 88);
    list.show();
    QApplication::processEvents();
    QImage frame(list.viewport()->size() * 2, QImage::Format_ARGB32_Premultiplied);
    frame.setDevicePixelRatio(2);
    QScrollBar* bar = list.horizontalScrollBar();

    std::int64_t frames = 0;
    double paintSeconds = 0;
    double slowest = 0;
    for (auto _ : state) {
        bar->setValue(0);
        for (std::int64_t shown = 0; frameLimit == 0 || shown < frameLimit; ++shown) {
            QApplication::processEvents();
            const auto started = std::chrono::steady_clock::now();
            list.viewport()->render(&frame);
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            paintSeconds += seconds;
            slowest = std::max(slowest, seconds);
            ++frames;
            if (bar->value() >= bar->maximum()) break;
            bar->setValue(bar->value() + pixels);
        }
    }
    while (PictureWork::pending() > 0) QApplication::processEvents(QEventLoop::AllEvents, 10);
    const ThumbnailCache& cache = ThumbnailCache::shared();
    state.counters["frames"] = static_cast<double>(frames);
    state.counters["ms_per_frame"] = paintSeconds / static_cast<double>(frames) * 1e3;
    state.counters["slowest_frame_ms"] = slowest * 1e3;
    state.counters["cache_entries"] = cache.count();
    state.counters["cache_MiB"] = static_cast<double>(cache.totalCost()) / (1 << 20);
    state.counters["resident_MiB"] = static_cast<double>(bench::statusKilobytes("VmRSS")) / 1024;
}
BENCHMARK(BM_FilmstripScroll)
    ->Args({40, 1000})
    ->Args({1200, 0})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    Look::install(Look::FontChoice::fixed);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
