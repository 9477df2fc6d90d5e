// The main program of a benchmark of views: offscreen, in the look of the tests (the fixed
// fonts), so that it measures the same text on every machine.
#pragma once

#include "app/look/look.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdlib>

namespace quillory::bench {

inline int runOffscreen(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    Look::install(Look::FontChoice::fixed);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace quillory::bench
