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

// Runs the main loop until the condition holds; false when it still does not after 5 s
// (a failure, never a measure of speed).
inline bool spinUntil(const std::function<bool()>& condition) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > 5000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

}  // namespace quillory::testing
