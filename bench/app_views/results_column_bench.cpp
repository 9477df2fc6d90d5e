// The results column over 20,000 matches of one day (the most a list holds), each with about
// ninety words of recognised text around the searched word.
//
//   firstPaint: the list arrives (the column's rows are reset), every row is measured (its
//               passage and lines) and the column is painted.
//   remeasure: the same list measured again, as after a new reading of the same search (a
//              capture while the window shows), and painted.
//   scrollFrame: the column scrolled by 40 pixels and painted, once every row is measured.
//
// Offscreen, with the fixed fonts of the tests. The library is made in a temporary folder for
// each run (about a second).
#include "app/model/app_model.h"
#include "app/views/workspace/results/result_row.h"
#include "app/views/workspace/results/result_rows.h"
#include "app/views/workspace/results/results_column.h"
#include "app/views/workspace/workspace_state.h"
#include "core/store/history_store_testing.h"
#include "core/time/local_calendar.h"
#include "support/app/model_fixture.h"
#include "support/offscreen_views.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QListView>
#include <QScrollBar>

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

using quillory::AppModel;
using quillory::Memory;

constexpr std::size_t matches = 20000;

constexpr std::array<std::string_view, 24> words = {
    "invoice", "meeting", "budget",  "release", "kernel",   "deploy",   "review",  "design",
    "project", "customer", "server", "backup",  "compile",  "branch",   "merge",   "ticket",
    "payment", "account",  "network", "printer", "document", "forecast", "contract", "schedule"};

// About ninety words with "report" somewhere among them.
std::string text(std::size_t seed) {
    std::string out;
    const std::size_t at = seed * 7 % 90;
    for (std::size_t i = 0; i < 90; ++i) {
        if (i) out += i % 13 == 0 ? "\n" : " ";
        out += i == at ? std::string_view("report") : words[(seed * 31 + i * 17) % words.size()];
    }
    return out;
}

// The model lists the 20,000 matches of "report" on the fixture's day, its window counted open.
struct Listed {
    Listed() {
        {
            quillory::HistoryStore store(fixture.library());
            const double start = quillory::Calendar().startOfDay(fixture.clock->now());
            std::vector<Memory> memories;
            for (std::size_t i = 0; i < matches; ++i) {
                Memory memory;
                memory.id = "m" + std::to_string(i);
                memory.timestamp = start + 1 + static_cast<double>(i) * 1.5;
                memory.appName = i % 3 == 0 ? "Firefox" : "Terminal";
                memory.bundleID = i % 3 == 0 ? "org.mozilla.firefox" : "org.gnome.Terminal";
                memory.text = text(i);
                memory.filename = memory.id + ".jpg";
                memories.push_back(std::move(memory));
            }
            quillory::HistoryStoreTesting::insert(store, memories);
        }
        AppModel& model = fixture.start();
        model.workspaceAppeared();
        fixture.settle();
        model.setQuery(QStringLiteral("report"));
        fixture.advance(0.18);
        if (model.memories().size() != matches) std::abort();
    }
    quillory::testing::ModelFixture fixture;
};

Listed& listed() {
    static Listed instance;
    return instance;
}

void paint(QWidget& widget) {
    static QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    widget.render(&image);
    benchmark::DoNotOptimize(image.constBits());
}

// The column as the window shows it, over the listed matches.
struct Column {
    Column() : column(listed().fixture.model(), workspace) {
        column.resize(242, 700);
        column.show();
    }
    quillory::WorkspaceState workspace;
    quillory::ResultsColumn column;
};

void firstPaint(benchmark::State& state) {
    Column shown;
    quillory::ResultsColumn& column = shown.column;
    for (auto _ : state) {
        column.rowLook()->forget();
        column.rows()->reload();
        column.list()->doItemsLayout();
        paint(column);
    }
}

void remeasure(benchmark::State& state) {
    Column shown;
    quillory::ResultsColumn& column = shown.column;
    for (auto _ : state) {
        column.rows()->reload();
        column.list()->doItemsLayout();
        paint(column);
    }
}

void scrollFrame(benchmark::State& state) {
    AppModel& model = listed().fixture.model();
    Column shown;
    quillory::ResultsColumn& column = shown.column;
    // Every row measured.
    model.setSelectedID(model.memories().back().id);
    QScrollBar* bar = column.list()->verticalScrollBar();
    bar->setValue(0);
    for (auto _ : state) {
        bar->setValue(bar->value() + 40 >= bar->maximum() ? 0 : bar->value() + 40);
        paint(column);
    }
}

BENCHMARK(firstPaint)->Unit(benchmark::kMillisecond);
BENCHMARK(remeasure)->Unit(benchmark::kMillisecond);
BENCHMARK(scrollFrame)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return quillory::bench::runOffscreen(argc, argv); }
