// The screen layer on a private Xvfb (2560x1440 with openbox and a dozen xterms): one grab
// plus fingerprint of a 1920x1080 display, a grab scaled down to 2048 wide, the secure-input
// probe and the window enumeration. The program starts its own display through
// scripts/with-xvfb, so it measures the same screen everywhere.
#include "core/capture/screen_fingerprint.h"
#include "platform/x11/x11_screen.h"
#include "support/own_display.h"

#include <benchmark/benchmark.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace quillory;

// Main waits until the screen lists at least this many windows before any benchmark starts.
constexpr int xtermCount = 12;

// Opens the X11 screen with or without shared memory. If the screen reports a reason it is
// unavailable, that reason is printed and the process exits with status 1, so every benchmark
// below can rely on a working screen.
std::unique_ptr<ScreenSource> openScreen(bool sharedMemory) {
    x11::X11ScreenOptions options;
    options.sharedMemory = sharedMemory;
    auto screen = x11::openScreen(options);
    if (auto reason = screen->unavailableReason()) {
        std::fprintf(stderr, "%s\n", reason->c_str());
        std::exit(1);
    }
    return screen;
}

// The frame starts at the origin, so a 1920x1080 display covers only part of the 2560x1440 Xvfb
// screen, while 2560x1440 covers all of it.
ScreenDisplay display(int width, int height) { return {1, "bench", ScreenRect{0, 0, double(width), double(height)}, true}; }

void BM_GrabAndFingerprint1920x1080(benchmark::State& state) {
    // Argument 1 grabs through shared memory and argument 0 without it; the label set after the
    // loop names which path was measured.
    auto screen = openScreen(state.range(0) != 0);
    const ScreenDisplay d = display(1920, 1080);
    for (auto _ : state) {
        const ScreenImage image = screen->screenshot(d).image;
        auto fingerprint = ScreenFingerprint::make(image.view(), 192);
        benchmark::DoNotOptimize(fingerprint);
    }
    state.SetLabel(state.range(0) ? "MIT-SHM" : "GetImage");
}
BENCHMARK(BM_GrabAndFingerprint1920x1080)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_Grab1920x1080(benchmark::State& state) {
    auto screen = openScreen(true);
    const ScreenDisplay d = display(1920, 1080);
    // This is the MIT-SHM grab alone, so its time against the Arg(1) run of
    // BM_GrabAndFingerprint1920x1080 shows what the fingerprint adds.
    for (auto _ : state) benchmark::DoNotOptimize(screen->screenshot(d));
}
BENCHMARK(BM_Grab1920x1080)->Unit(benchmark::kMillisecond);

// 2560x1440 shrunk to 2048x1152 by area averaging.
void BM_GrabScaled2560x1440(benchmark::State& state) {
    auto screen = openScreen(true);
    const ScreenDisplay d = display(2560, 1440);
    for (auto _ : state) benchmark::DoNotOptimize(screen->screenshot(d));
}
BENCHMARK(BM_GrabScaled2560x1440)->Unit(benchmark::kMillisecond);

void BM_WindowEnumeration(benchmark::State& state) {
    auto screen = openScreen(true);
    std::size_t count = 0;
    for (auto _ : state) {
        auto windows = screen->windows();
        count = windows.size();
        benchmark::DoNotOptimize(windows);
    }
    // The count from the last iteration goes into the report. After main's wait it should be at
    // least xtermCount, or the timing covers a different desktop.
    state.counters["windows"] = double(count);
}
BENCHMARK(BM_WindowEnumeration)->Unit(benchmark::kMicrosecond);

void BM_FrontWindow(benchmark::State& state) {
    auto screen = openScreen(true);
    for (auto _ : state) benchmark::DoNotOptimize(screen->frontWindow());
}
BENCHMARK(BM_FrontWindow)->Unit(benchmark::kMicrosecond);

void BM_SecureInputProbe(benchmark::State& state) {
    auto screen = openScreen(true);
    for (auto _ : state) benchmark::DoNotOptimize(screen->secureInputActive());
}
BENCHMARK(BM_SecureInputProbe)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // The private display has to be running before any xterm is spawned or any screen is opened.
    quillory::bench::runOnOwnDisplay(argc, argv, QUILLORY_SOURCE_DIR, "2560x1440");

    // A desktop with windows to list and something on screen to grab.
    std::vector<pid_t> xterms;
    const char* colours[] = {"#204080", "#802040", "#208040", "#c83214"};
    // Classes cycle Bench0 to Bench3 and the colours repeat every four windows. Each xterm lists
    // /usr/bin and then sleeps 600 seconds, so it stays open through the whole run.
    for (int i = 0; i < xtermCount; ++i)
        xterms.push_back(quillory::bench::spawn({"xterm", "-class", "Bench" + std::to_string(i % 4), "-T",
                                                 "window " + std::to_string(i), "-bg", colours[i % 4], "-geometry",
                                                 "90x30", "-e", "sh", "-c", "ls -l /usr/bin; sleep 600"}));
    {
        auto screen = openScreen(true);
        // Polls every 20 ms, at most 500 times (about 10 seconds), then goes on even if fewer
        // windows appeared. The screen is closed at the block's end, before any benchmark opens
        // its own.
        for (int i = 0; i < 500 && screen->windows().size() < std::size_t(xtermCount); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // The xterms are stopped only after the last benchmark has finished.
    quillory::bench::stopAll(xterms);
    return 0;
}
