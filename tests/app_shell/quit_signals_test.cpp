// The quit signals in a process of their own (a death test): a system quit whose orderly end
// is held (a thread waiting on a call that does not return) still ends the process, by that
// signal, once the end has had its time.
#include "app/shell/quit_signals.h"

#include "program.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>

#include <unistd.h>

namespace quillory {
namespace {

// Takes the signal in the event loop, then holds its thread for longer than the orderly end
// may take; ends in order (status 0) only if nothing ends it before.
[[noreturn]] void quitHeldAfterTaking(int number) {
    QuitSignals quitSignals;
    QObject::connect(&quitSignals, &QuitSignals::systemQuitRequested, [] {
        std::this_thread::sleep_for(QuitSignals::orderlyEndLimit + std::chrono::milliseconds(testing::Program::patience));
        std::exit(0);
    });
    ::raise(number);
    QCoreApplication::exec();
    std::exit(0);
}

TEST(QuitSignals, ASystemQuitWhoseOrderlyEndIsHeldEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const int number : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(number);
        EXPECT_EXIT(quitHeldAfterTaking(number), ::testing::KilledBySignal(number), "the quit was held up");
    }
}

// The signal comes while the event loop is held before it ever runs: the last words are said
// on the watch's thread before the process ends.
[[noreturn]] void quitHeldBeforeTaking() {
    QuitSignals quitSignals;
    quitSignals.setLastWords([] {
        static constexpr char said[] = "the last words\n";
        [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, said, sizeof said - 1);
    });
    ::raise(SIGTERM);
    std::this_thread::sleep_for(QuitSignals::takeLimit + std::chrono::milliseconds(testing::Program::patience));
    std::exit(0);
}

TEST(QuitSignals, AHeldQuitSaysItsLastWordsBeforeEnding) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(quitHeldBeforeTaking(), ::testing::KilledBySignal(SIGTERM),
                "the quit was held up; ending at once\nthe last words\n");
}

}  // namespace
}  // namespace quillory
