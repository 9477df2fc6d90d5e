// Running the Qt event loop in tests that wait for D-Bus or other asynchronous answers.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>

namespace quillory::testing {

// Makes the binary's QCoreApplication on first use. Never destroyed: D-Bus connections are
// torn down at exit after it would be.
inline void ensureCoreApplication() {
    static int argc = 1;
    static char name[] = "quillory-test";
    static char* argv[] = {name, nullptr};
    static auto* application = new QCoreApplication(argc, argv);
    (void)application;
}

// Runs the main loop until the condition holds; false when it still does not after 60 s
// (a failure, never a measure of speed: the limit is generous so that a machine running many
// tests on two cores never fails a test that would have passed).
inline bool spinUntil(const std::function<bool()>& condition) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > 60000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Runs the main loop until `busy` is false in two rounds in a row (a result delivered in one
// round may post more work), sleeping until the next event while it is true. Work on other
// threads ends in an event posted here, so this waits for exactly that; it sets no time limit of
// its own, since a loaded machine may take any time: work that never ends is left to the test
// runner's timeout. `eachRound` runs before every round (a fake clock firing what is due).
inline void runUntilIdle(const std::function<bool()>& busy, const std::function<void()>& eachRound = {}) {
    int quietRounds = 0;
    while (quietRounds < 2) {
        if (eachRound) eachRound();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (!busy()) {
            ++quietRounds;
            continue;
        }
        quietRounds = 0;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}

}  // namespace quillory::testing
