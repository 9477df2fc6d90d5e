// One capture of a 1920x1080 screen of text (the text recognition benchmark's mail window as
// the desktop's background, and in front a ledger xterm whose file the benchmark appends
// to), step by step: the grab, the fingerprint, the JPEG, the text recognition (of a light
// and a dark screen, whole and where it changed), the recognition engine kept or loaded
// again, and the sealed save; then the model's whole capture step for a changed and for an
// unchanged screen, and what recording costs in a minute at the default interval of 30
// seconds when the screen changes once a minute: one kept and one skipped capture. "cpu_ms"
// is the CPU time of the whole process (every thread) per iteration; "cpu_pct_of_core"
// spreads a minute's CPU time over the minute (goal: 1.5).
//
// The program starts its own display through scripts/with-xvfb, so it measures the same
// screen everywhere. The model runs on a fake clock; nothing waits for the interval.
#include "app/model/app_model.h"
#include "core/capture/screen_fingerprint.h"
#include "core/imaging/changed_text.h"
#include "core/imaging/image_processor.h"
#include "core/store/history_store.h"
#include "core/store/image_vault.h"
#include "platform/x11/x11_screen.h"
#include "support/app/model_fixture.h"
#include "support/own_display.h"
#include "support/process_memory.h"
#include "support/scratch.h"

#include <benchmark/benchmark.h>
#include <leptonica/allheaders.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QUuid>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <thread>

namespace {

using namespace quillory;
using quillory::testing::ModelFixture;

const ScreenDisplay wholeScreen{1, "bench", ScreenRect{0, 0, 1920, 1080}, true};
std::filesystem::path ledger;

std::shared_ptr<ScreenSource> openScreen() {
    auto screen = x11::openScreen();
    if (auto reason = screen->unavailableReason()) {
        std::fprintf(stderr, "%s\n", reason->c_str());
        std::exit(1);
    }
    return screen;
}

// CPU time of the whole process, every thread.
double processSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Appends a line to the ledger and waits until xterm has drawn it.
void changeScreen(ScreenSource& screen) {
    static int line = 0;
    const auto before = ScreenFingerprint::make(screen.screenshot(wholeScreen).image.view(), 192);
    ++line;
    std::ofstream(ledger, std::ios::app) << "Entry " << line << ": the invoice for order " << 4000 + line
                                         << " was paid.\n";
    for (int i = 0; i < 250; ++i) {
        const auto now = ScreenFingerprint::make(screen.screenshot(wholeScreen).image.view(), 192);
        if (ScreenFingerprint::moved(before, now, 2) > 0) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::fprintf(stderr, "the ledger did not change on screen\n");
}

ScreenImage grabbed() { return openScreen()->screenshot(wholeScreen).image; }

void BM_StepGrab(benchmark::State& state) {
    auto screen = openScreen();
    for (auto _ : state) benchmark::DoNotOptimize(screen->screenshot(wholeScreen));
}
BENCHMARK(BM_StepGrab)->Unit(benchmark::kMillisecond);

void BM_StepFingerprint(benchmark::State& state) {
    const ScreenImage image = grabbed();
    for (auto _ : state) benchmark::DoNotOptimize(ScreenFingerprint::make(image.view(), 192));
}
BENCHMARK(BM_StepFingerprint)->Unit(benchmark::kMillisecond);

void BM_StepJpeg(benchmark::State& state) {
    const ScreenImage image = grabbed();
    std::size_t bytes = 0;
    for (auto _ : state) bytes = ImageProcessor::encode(image.view(), 0.78).size();
    state.counters["jpeg_kb"] = double(bytes) / 1024;
}
BENCHMARK(BM_StepJpeg)->Unit(benchmark::kMillisecond);

void BM_StepRecognition(benchmark::State& state) {
    const ScreenImage image = grabbed();
    TesseractRecognizer recognizer;
    std::size_t characters = recognizer.recognize(image.view()).size();  // loads the engine
    for (auto _ : state) characters = recognizer.recognize(image.view()).size();
    state.counters["characters"] = double(characters);
}
BENCHMARK(BM_StepRecognition)->Unit(benchmark::kMillisecond)->Iterations(5);

// The committed screens of the recognition tests: an xterm of source code beside one of notes,
// light and dark, and the same screens after a change.
std::shared_ptr<ScreenImage> screenFixture(const std::string& name) {
    PIX* read = pixRead((QUILLORY_SOURCE_DIR "/resources/tests/ocr/screens/" + name + ".png").c_str());
    PIX* rgb = read ? pixConvertTo32(read) : nullptr;
    if (!rgb) {
        std::fprintf(stderr, "cannot read %s\n", name.c_str());
        std::exit(1);
    }
    auto image = std::make_shared<ScreenImage>();
    image->width = int(pixGetWidth(rgb));
    image->height = int(pixGetHeight(rgb));
    image->stride = std::size_t(image->width) * 4;
    image->pixels.resize(image->stride * std::size_t(image->height));
    for (int y = 0; y < image->height; ++y) {
        const l_uint32* row = pixGetData(rgb) + y * pixGetWpl(rgb);
        for (int x = 0; x < image->width; ++x) {
            std::uint8_t* p = &image->pixels[std::size_t(y) * image->stride + std::size_t(x) * 4];
            p[0] = std::uint8_t(row[x] >> 8);
            p[1] = std::uint8_t(row[x] >> 16);
            p[2] = std::uint8_t(row[x] >> 24);
        }
    }
    pixDestroy(&rgb);
    pixDestroy(&read);
    return image;
}

// A whole read of a light screen and of its dark twin: light text on dark is inverted before
// it is read, so it costs what the light one does (read as it is, it cost 1.7 times that).
void BM_StepRecognitionOfAScreen(benchmark::State& state, const std::string& name) {
    const auto image = screenFixture(name);
    TesseractRecognizer recognizer;
    std::size_t characters = recognizer.recognize(image->view()).size();  // loads the engine
    for (auto _ : state) characters = recognizer.recognize(image->view()).size();
    state.counters["characters"] = double(characters);
}
BENCHMARK_CAPTURE(BM_StepRecognitionOfAScreen, light, std::string("light-before"))->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_StepRecognitionOfAScreen, dark, std::string("dark-before"))->Unit(benchmark::kMillisecond)->Iterations(3);

// Reading only where a screen changed since the last one kept, against a whole read of it
// (the benchmark above): one changed line, and a rewritten paragraph.
void BM_StepRecognitionOfAChange(benchmark::State& state, const std::string& before, const std::string& after) {
    const auto earlierImage = screenFixture(before);
    const auto image = screenFixture(after);
    TesseractRecognizer recognizer;
    const PageText earlier = recognizer.read(earlierImage->view());
    const auto changed = ChangedText::places(ScreenFingerprint::make(earlierImage->view(), 192),
                                             ScreenFingerprint::make(image->view(), 192), 2, image->width, image->height);
    std::size_t characters = 0;
    for (auto _ : state) characters = ChangedText::read(recognizer, image->view(), earlier, *changed).text().size();
    state.counters["characters"] = double(characters);
}
BENCHMARK_CAPTURE(BM_StepRecognitionOfAChange, oneLine, std::string("light-before"), std::string("light-line"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StepRecognitionOfAChange, paragraph, std::string("light-before"), std::string("light-paragraph"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StepRecognitionOfAChange, darkParagraph, std::string("dark-before"), std::string("dark-paragraph"))
    ->Unit(benchmark::kMillisecond);

// What keeping the recognition engine costs against loading it again: the memory the
// process gives back when the processor that read a screen goes ("engine_mib"), and the CPU
// time of loading the engine and reading the screen again against reading it with the
// engine loaded ("reload_cpu_ms" beside the benchmark's own "cpu_ms").
void BM_RecognitionEngineKeptOrLoaded(benchmark::State& state) {
    const auto image = screenFixture("light-line");
    double memory = 0, reload = 0, kept = 0;
    for (auto _ : state) {
        double before = processSeconds();
        auto processor = std::make_shared<ImageProcessor>();
        processor->process(image, 0.78).get();
        reload += processSeconds() - before;
        before = processSeconds();
        processor->process(image, 0.78).get();
        kept += processSeconds() - before;
        const long loaded = quillory::bench::statusKilobytes("VmRSS");
        processor.reset();
        ImageProcessor::returnFreedMemory();
        memory += double(loaded - quillory::bench::statusKilobytes("VmRSS")) / 1024;
    }
    const double n = double(state.iterations());
    state.counters["engine_mib"] = memory / n;
    state.counters["reload_cpu_ms"] = reload / n * 1000;
    state.counters["cpu_ms"] = kept / n * 1000;
}
BENCHMARK(BM_RecognitionEngineKeptOrLoaded)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_StepSealedSave(benchmark::State& state) {
    const auto jpeg = ImageProcessor::encode(grabbed().view(), 0.78);
    quillory::testing::TempFolder folder;
    ImageVault::Key key{};
    key.fill(0x5a);
    HistoryStore store(folder.path() / "Library", ImageVault(key));
    for (auto _ : state) {
        Memory memory;
        memory.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
        memory.filename = memory.id + ".jpg";
        memory.timestamp = 1772697600;
        memory.appName = "Ledger";
        memory.bundleID = "ledger";
        memory.text = "Entry 1: the invoice for order 4001 was paid.";
        store.save(memory, jpeg);
    }
}
BENCHMARK(BM_StepSealedSave)->Unit(benchmark::kMillisecond);

// A recording model over the real screen, Tesseract and a sealed library, on a fake clock.
struct Recording {
    explicit Recording(bool skipsUnchanged) {
        fixture.settings->values["skipsUnchangedScreens"] = skipsUnchanged;
        fixture.settings->values["capturesOnAppSwitch"] = false;
        ModelServices services = fixture.services();
        services.screen = screen;
        services.recognizer = std::make_shared<TesseractRecognizer>();
        AppModel& model = fixture.start(std::move(services));
        model.toggleRecording();  // the first capture loads the recognition engine
        fixture.settle();
    }

    // One capture step, to its end; the process's CPU seconds it took.
    double capture() {
        const double before = processSeconds();
        auto step = fixture.model().capture();
        while (!step.isReady()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        fixture.settle();
        return processSeconds() - before;
    }

    std::shared_ptr<ScreenSource> screen = openScreen();
    ModelFixture fixture;
};

// The CPU time per iteration; an error when the last step did not end as the benchmark means.
void report(benchmark::State& state, Recording& recording, double cpu, const char* expected) {
    state.counters["cpu_ms"] = cpu / double(state.iterations()) * 1000;
    const QString status = recording.fixture.model().status();
    if (!status.startsWith(QString::fromLatin1(expected)))
        state.SkipWithError(("the last step ended with: " + status.toStdString()).c_str());
}

void BM_CaptureChangedScreen(benchmark::State& state) {
    Recording recording(false);
    double cpu = 0;
    for (auto _ : state) cpu += recording.capture();
    report(state, recording, cpu, "Saved at ");
}
BENCHMARK(BM_CaptureChangedScreen)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_CaptureUnchangedScreen(benchmark::State& state) {
    Recording recording(true);
    double cpu = 0;
    for (auto _ : state) cpu += recording.capture();
    report(state, recording, cpu, "Skipped an unchanged screen");
}
BENCHMARK(BM_CaptureUnchangedScreen)->Unit(benchmark::kMillisecond);

// A minute at 30 seconds with one change: a kept capture, then a skipped one.
void BM_MinuteAtThirtySeconds(benchmark::State& state) {
    Recording recording(true);
    double cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        changeScreen(*recording.screen);
        state.ResumeTiming();
        cpu += recording.capture();
        cpu += recording.capture();
    }
    report(state, recording, cpu, "Skipped an unchanged screen");
    state.counters["cpu_pct_of_core"] = cpu / double(state.iterations()) / 60 * 100;
}
BENCHMARK(BM_MinuteAtThirtySeconds)->Unit(benchmark::kMillisecond)->Iterations(5);

// Shows the picture at `path` as the root window's background, for as long as the returned
// connection stays open.
xcb_connection_t* showOnRoot(const std::string& path) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    PIX* read = pixRead(path.c_str());
    PIX* rgb = read ? pixConvertTo32(read) : nullptr;
    if (!rgb) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        std::exit(1);
    }
    const int width = int(pixGetWidth(rgb)), height = int(pixGetHeight(rgb));
    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    xcb_create_pixmap(c, screen->root_depth, pixmap, screen->root, std::uint16_t(width), std::uint16_t(height));
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, pixmap, 0, nullptr);
    // In bands, each well below the smallest request limit.
    constexpr int band = 60;
    std::vector<std::uint8_t> pixels(std::size_t(width) * band * 4);
    for (int top = 0; top < height; top += band) {
        const int rows = std::min(band, height - top);
        for (int y = 0; y < rows; ++y) {
            const l_uint32* row = pixGetData(rgb) + (top + y) * pixGetWpl(rgb);
            for (int x = 0; x < width; ++x) {
                std::uint8_t* p = &pixels[(std::size_t(y) * width + x) * 4];
                p[0] = std::uint8_t(row[x] >> 8);
                p[1] = std::uint8_t(row[x] >> 16);
                p[2] = std::uint8_t(row[x] >> 24);
                p[3] = 0;
            }
        }
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, std::uint16_t(width), std::uint16_t(rows), 0,
                      std::int16_t(top), 0, screen->root_depth, std::uint32_t(std::size_t(width) * rows * 4),
                      pixels.data());
    }
    xcb_change_window_attributes(c, screen->root, XCB_CW_BACK_PIXMAP, &pixmap);
    xcb_clear_area(c, 0, screen->root, 0, 0, 0, 0);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));  // drawn before the grabs
    pixDestroy(&rgb);
    pixDestroy(&read);
    return c;
}

int run(std::vector<std::string> argv) {
    const pid_t pid = quillory::bench::spawn(std::move(argv));
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

int main(int argc, char** argv) {
    quillory::bench::runOnOwnDisplay(argc, argv, QUILLORY_SOURCE_DIR, "1920x1080");
    quillory::testing::TempFolder folder;
    ledger = folder.path() / "ledger.txt";
    std::ofstream(ledger) << "Ledger of the month\n";

    // A screen of text, and the ledger in front where the text leaves room.
    xcb_connection_t* background = showOnRoot(QUILLORY_SOURCE_DIR "/resources/tests/ocr/screen-1920x1080.png");
    const pid_t xterm = quillory::bench::spawn({"xterm", "-class", "Ledger", "-T", "ledger.txt", "-bg", "white", "-fg",
                                                "black", "-b", "24", "-fa", "DejaVu Sans Mono", "-fs", "12", "-geometry",
                                                "56x6+1180+780", "-e", "tail", "-n", "4", "-f", ledger.string()});
    if (run({"xdotool", "search", "--sync", "--class", "Ledger", "windowactivate", "--sync"}) != 0) {
        std::fprintf(stderr, "the ledger xterm did not come to the front\n");
        return 1;
    }

    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    kill(xterm, SIGTERM);
    waitpid(xterm, nullptr, 0);
    xcb_disconnect(background);
    return 0;
}
