// The fingerprint runs at every capture, changed screen or not: target under 2 ms for a
// 2048 x 1280 frame.
#include "core/capture/screen_fingerprint.h"
#include "core/capture/screen_motion.h"

#include <benchmark/benchmark.h>

#include <random>

using namespace quillory;

namespace {

// Fills a tightly packed frame (stride width * 4, so 8,192 bytes a row and 10,485,760 in all at
// 2048 x 1280) from a generator seeded with 7, so every run fingerprints the same noise.
ScreenImage frame(int width, int height) {
    ScreenImage image{width, height, static_cast<std::size_t>(width) * 4, {}};
    image.pixels.resize(image.stride * height);
    std::mt19937 random(7);
    for (auto& byte : image.pixels) byte = static_cast<std::uint8_t>(random());
    return image;
}

void BM_Fingerprint2048x1280(benchmark::State& state) {
    // The frame is built once, outside the timed loop, so only make is measured.
    const ScreenImage image = frame(2048, 1280);
    for (auto _ : state) benchmark::DoNotOptimize(ScreenFingerprint::make(image.view(), 192));
}
BENCHMARK(BM_Fingerprint2048x1280)->Unit(benchmark::kMillisecond);

void BM_MovedAndNovel192(benchmark::State& state) {
    const std::optional<Fingerprint> a = ScreenFingerprint::make(frame(2048, 1280).view(), 192).value();
    Fingerprint changed = *a;
    // Flipping one bit of element 100 makes b differ from a in a single place, so both comparisons
    // run on nearly equal fingerprints.
    changed[100] ^= 0x40;
    const std::optional<Fingerprint> b = std::move(changed);
    ScreenMotion motion;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ScreenFingerprint::moved(a, b, 2));
        benchmark::DoNotOptimize(motion.novel(a, b, 2));
    }
}
BENCHMARK(BM_MovedAndNovel192)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
