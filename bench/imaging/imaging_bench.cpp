// JPEG encoding against TurboJPEG called directly (target: within 1.2x), and text
// recognition of a 1920 x 1080 screen of text against Tesseract's own command-line tool on
// the same image (target: not slower). Both sides read with one thread (OMP_THREAD_LIMIT=1).
#include "core/imaging/image_processor.h"

#include <benchmark/benchmark.h>
#include <leptonica/allheaders.h>
#include <turbojpeg.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

using namespace quillory;

namespace {

const std::string screenPng = std::string(QUILLORY_TEST_DATA) + "/ocr/screen-1920x1080.png";

// The committed screen of text, scaled to the given size, in the X11 layer's BGRX layout.
ScreenImage screen(int width, int height) {
    PIX* read = pixRead(screenPng.c_str());
    if (!read) throw std::runtime_error("cannot read " + screenPng);
    PIX* rgb = pixConvertTo32(read);
    PIX* scaled = pixScaleToSize(rgb, width, height);
    ScreenImage image{width, height, static_cast<std::size_t>(width) * 4, {}};
    image.pixels.resize(image.stride * height);
    for (int y = 0; y < height; ++y) {
        const l_uint32* row = pixGetData(scaled) + y * pixGetWpl(scaled);
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &image.pixels[y * image.stride + x * 4];
            p[0] = static_cast<std::uint8_t>(row[x] >> 8);
            p[1] = static_cast<std::uint8_t>(row[x] >> 16);
            p[2] = static_cast<std::uint8_t>(row[x] >> 24);
            p[3] = 0;
        }
    }
    pixDestroy(&scaled);
    pixDestroy(&rgb);
    pixDestroy(&read);
    return image;
}

void BM_Encode2048x1280(benchmark::State& state) {
    const ScreenImage image = screen(2048, 1280);
    std::size_t bytes = 0;
    for (auto _ : state) bytes = ImageProcessor::encode(image.view(), 0.6).size();
    state.counters["jpeg_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_Encode2048x1280)->Unit(benchmark::kMillisecond);

void BM_TurboJpegAlone2048x1280(benchmark::State& state) {
    const ScreenImage image = screen(2048, 1280);
    tjhandle handle = tjInitCompress();
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    for (auto _ : state) {
        tjCompress2(handle, image.pixels.data(), image.width, static_cast<int>(image.stride), image.height, TJPF_BGRX,
                    &buffer, &size, TJSAMP_420, 60, 0);
        benchmark::DoNotOptimize(buffer);
    }
    tjFree(buffer);
    tjDestroy(handle);
    state.counters["jpeg_bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_TurboJpegAlone2048x1280)->Unit(benchmark::kMillisecond);

// Ours with the engine loaded once and reused, as the capture pipeline runs it.
void BM_Recognize1920x1080(benchmark::State& state) {
    const ScreenImage image = screen(1920, 1080);
    const std::vector<std::string> english{"eng"};
    std::size_t characters = ImageProcessor::recognize(image.view(), false, english).size();  // loads the engine
    for (auto _ : state) characters = ImageProcessor::recognize(image.view(), false, english).size();
    state.counters["characters"] = static_cast<double>(characters);
}
BENCHMARK(BM_Recognize1920x1080)->Unit(benchmark::kMillisecond)->Iterations(5);

// The command-line tool on the same picture: it loads its engine at every run.
void BM_TesseractCommandLine1920x1080(benchmark::State& state) {
    const std::string command = "OMP_THREAD_LIMIT=1 tesseract '" + screenPng + "' stdout -l eng >/dev/null 2>&1";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("the tesseract command-line tool did not run");
            break;
        }
    }
}
BENCHMARK(BM_TesseractCommandLine1920x1080)->Unit(benchmark::kMillisecond)->Iterations(5);

// The whole job the capture pipeline waits for: encoding and recognition side by side.
void BM_Process1920x1080(benchmark::State& state) {
    auto image = std::make_shared<ScreenImage>(screen(1920, 1080));
    ImageProcessor processor(std::make_shared<TesseractRecognizer>(std::vector<std::string>{"eng"}));
    processor.process(image, 0.6).get();  // loads the engine on the reading thread
    for (auto _ : state) benchmark::DoNotOptimize(processor.process(image, 0.6).get());
}
BENCHMARK(BM_Process1920x1080)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
