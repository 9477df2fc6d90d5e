// The Wayland screen layer on a private headless Sway (scripts/with-sway, software rendering)
// with a dozen foot terminals: one grab of a 1920x1080 output through the compositor's screen
// copy with the window lists around it, the same with a fingerprint, a 2560x1440 output
// scaled down to 2048 wide, and the window reading, with Sway's IPC read beside the protocols
// (as the application reads Sway) and without it (as on wlroots desktops without such an
// interface), and the IPC reading alone. Beside bench_x11_screen, which measures the same on
// Xvfb. The grab of a turned output, and the turned copy alone beside today's plain copy. The
// secure-input question, which asks XWayland's keyboard: before XWayland runs (it is not asked
// then), and once an X11 terminal started it.
// The program starts its own compositor, so it measures the same screen everywhere.
#include "core/capture/area_average.h"
#include "core/capture/screen_fingerprint.h"
#include "core/capture/upright_picture.h"
#include "platform/wayland/sway_ipc.h"
#include "platform/wayland/wayland_screen.h"
#include "support/own_display.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace quillory;

constexpr int footCount = 12;

// With Sway's IPC beside the protocols (what the application reads on Sway), or the protocols
// alone.
std::unique_ptr<ScreenSource> openScreen(bool swayViews = true) {
    wayland::WaylandScreenOptions options;
    if (!swayViews)
        options.compositorViews = [](std::int32_t) -> std::unique_ptr<wayland::CompositorViews> { return nullptr; };
    auto screen = wayland::openScreen(options);
    if (auto reason = screen->unavailableReason()) {
        std::fprintf(stderr, "%s\n", reason->c_str());
        std::exit(1);
    }
    return screen;
}

void setMode(const char* mode) {
    const std::string command = std::string("swaymsg output HEADLESS-1 mode ") + mode + " >/dev/null";
    if (std::system(command.c_str()) != 0) std::exit(1);
}

// The output at `width` wide, once its new size reached the client.
ScreenDisplay output(ScreenSource& screen, double width) {
    for (int i = 0; i < 200; ++i) {
        const auto displays = screen.displays();
        if (!displays.empty() && displays[0].frame.width == width) return displays[0];
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::fprintf(stderr, "the output did not change its size\n");
    std::exit(1);
}

// Runs a benchmark with Sway's IPC read beside the protocols (argument 1) and without (0); the
// work is done on the connection's thread, so the process's CPU counts.
void withAndWithoutSway(benchmark::internal::Benchmark* benchmark) {
    benchmark->ArgName("sway_ipc")->Arg(1)->Arg(0)->MeasureProcessCPUTime()->UseRealTime();
}

// With Sway's IPC, read just before and just after the picture too.
void BM_WaylandGrab1920x1080(benchmark::State& state) {
    auto screen = openScreen(state.range(0) != 0);
    const ScreenDisplay d = output(*screen, 1920);
    for (auto _ : state) benchmark::DoNotOptimize(screen->screenshot(d));
}
BENCHMARK(BM_WaylandGrab1920x1080)->Apply(withAndWithoutSway)->Unit(benchmark::kMillisecond);

void BM_WaylandGrabAndFingerprint1920x1080(benchmark::State& state) {
    auto screen = openScreen();
    const ScreenDisplay d = output(*screen, 1920);
    for (auto _ : state) {
        const ScreenImage image = screen->screenshot(d).image;
        auto fingerprint = ScreenFingerprint::make(image.view(), 192);
        benchmark::DoNotOptimize(fingerprint);
    }
}
BENCHMARK(BM_WaylandGrabAndFingerprint1920x1080)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

// 2560x1440 shrunk to 2048x1152 by area averaging.
void BM_WaylandGrabScaled2560x1440(benchmark::State& state) {
    auto screen = openScreen();
    setMode("2560x1440");
    const ScreenDisplay d = output(*screen, 2560);
    for (auto _ : state) benchmark::DoNotOptimize(screen->screenshot(d));
    setMode("1920x1080");
    output(*screen, 1920);
}
BENCHMARK(BM_WaylandGrabScaled2560x1440)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

// The output turned by Sway's transform (argument: wl_output's value, 0 not turned), grabbed:
// the copy stood as the person sees it costs one more pass over the pixels than an unturned one.
void BM_WaylandGrabTurned1920x1080(benchmark::State& state) {
    static const char* const sway[] = {"normal", "90", "180", "270", "flipped", "flipped-90", "flipped-180", "flipped-270"};
    auto screen = openScreen();
    const std::string command = std::string("swaymsg output HEADLESS-1 transform ") + sway[state.range(0)] + " >/dev/null";
    if (std::system(command.c_str()) != 0) std::exit(1);
    const ScreenDisplay d = output(*screen, state.range(0) % 2 == 1 ? 1080 : 1920);
    for (auto _ : state) benchmark::DoNotOptimize(screen->screenshot(d));
    if (std::system("swaymsg output HEADLESS-1 transform normal >/dev/null") != 0) std::exit(1);
    output(*screen, 1920);
}
BENCHMARK(BM_WaylandGrabTurned1920x1080)
    ->ArgName("transform")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(5)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The copies alone, out of a copied 1920x1080 buffer: today's plain copy of an unturned output,
// beside the turned copy (argument: wl_output's transform, 0 not turned, which the grab never
// turns but a buffer with rows bottom up takes the same way).
ScreenImage copiedBuffer() {
    ScreenImage buffer;
    buffer.width = 1920;
    buffer.height = 1080;
    buffer.stride = std::size_t(buffer.width) * 4;
    buffer.pixels.resize(buffer.stride * std::size_t(buffer.height));
    for (std::size_t i = 0; i < buffer.pixels.size(); ++i) buffer.pixels[i] = std::uint8_t(i * 7 + i / 4096);
    return buffer;
}

void BM_PlainCopy1920x1080(benchmark::State& state) {
    const ScreenImage buffer = copiedBuffer();
    for (auto _ : state)
        benchmark::DoNotOptimize(AreaAverage::shrink(buffer.pixels.data(), buffer.width, buffer.height, buffer.stride,
                                                     {buffer.width, buffer.height}));
}
BENCHMARK(BM_PlainCopy1920x1080)->Unit(benchmark::kMicrosecond);

void BM_TurnedCopy1920x1080(benchmark::State& state) {
    const ScreenImage buffer = copiedBuffer();
    const BufferLayout layout{OutputTransform(state.range(0)), state.range(0) == 0, false};
    for (auto _ : state) benchmark::DoNotOptimize(UprightPicture::turn(buffer.view(), layout));
}
BENCHMARK(BM_TurnedCopy1920x1080)->ArgName("transform")->DenseRange(0, 7)->Unit(benchmark::kMicrosecond);

// The windows on screen: argument 1 with Sway's IPC read beside the protocols, 0 the protocols
// alone.
void BM_WaylandWindows(benchmark::State& state) {
    auto screen = openScreen(state.range(0) != 0);
    std::size_t count = 0;
    for (auto _ : state) {
        auto windows = screen->windows();
        count = windows.size();
        benchmark::DoNotOptimize(windows);
    }
    state.counters["windows"] = double(count);
}
BENCHMARK(BM_WaylandWindows)->Apply(withAndWithoutSway)->Unit(benchmark::kMicrosecond);

void BM_WaylandFrontWindow(benchmark::State& state) {
    auto screen = openScreen(state.range(0) != 0);
    for (auto _ : state) benchmark::DoNotOptimize(screen->frontWindow());
}
BENCHMARK(BM_WaylandFrontWindow)->Apply(withAndWithoutSway)->Unit(benchmark::kMicrosecond);

// Whether another client holds XWayland's keyboard: argument 0 before XWayland runs (found
// running or not among the processes, never asked), 1 once an X11 terminal started it (a
// connection made and let go each time). Registered before anything starts XWayland.
void BM_SecureInputOfXwayland(benchmark::State& state) {
    static pid_t terminal = -1;
    auto screen = openScreen();
    const bool running = state.range(0) != 0;
    if (running && terminal < 0) {
        terminal = quillory::bench::spawn({"xterm", "-T", "x11 terminal"});
        for (int i = 0; i < 500; ++i) {
            const auto windows = screen->windows();
            if (std::any_of(windows.begin(), windows.end(), [](const ScreenWindow& w) { return w.title == "x11 terminal"; }))
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    for (auto _ : state)
        if (screen->secureInputActive()) state.SkipWithError("the keyboard is held");
    if (running) {
        quillory::bench::stopAll({terminal});
        terminal = -1;
    }
}
BENCHMARK(BM_SecureInputOfXwayland)
    ->ArgName("xwayland")
    ->Arg(0)
    ->Arg(1)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

// Sway's IPC alone: one get_tree over the socket and its reply read into views.
void BM_SwayViews(benchmark::State& state) {
    wayland::SwayIpc ipc(std::getenv("SWAYSOCK"));
    std::size_t count = 0;
    for (auto _ : state) {
        auto views = ipc.read();
        count = views.size();
        benchmark::DoNotOptimize(views);
    }
    state.counters["views"] = double(count);
}
BENCHMARK(BM_SwayViews)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    quillory::bench::runUnder(argc, argv, std::string(QUILLORY_SOURCE_DIR) + "/scripts/with-sway", "1920x1080",
                              "QUILLORY_BENCH_ON_SWAY", {"--xwayland"});

    // A desktop with windows to list and text on screen to grab.
    std::vector<pid_t> terminals;
    for (int i = 0; i < footCount; ++i)
        terminals.push_back(quillory::bench::spawn({"foot", "--app-id", "bench" + std::to_string(i % 4), "--title",
                                                    "window " + std::to_string(i), "sh", "-c",
                                                    "ls -l /usr/bin; sleep 600"}));
    {
        auto screen = openScreen();
        for (int i = 0; i < 500 && screen->windows().size() < std::size_t(footCount); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    quillory::bench::stopAll(terminals);
    return 0;
}
