// A desktop server held back, as a busy machine holds it back: the process stops (SIGSTOP) for
// the life of the object and runs on (SIGCONT) when it ends, and what the screen layer says of
// a call made meanwhile.
#pragma once

#include "core/capture/screen_source.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <string>
#include <sys/types.h>

namespace quillory::testing {

class HeldProcess {
public:
    explicit HeldProcess(pid_t pid) : pid_(pid) { ::kill(pid_, SIGSTOP); }
    ~HeldProcess() { ::kill(pid_, SIGCONT); }
    HeldProcess(const HeldProcess&) = delete;
    HeldProcess& operator=(const HeldProcess&) = delete;

private:
    pid_t pid_;
};

// Expects `ask` to fail as a call to `server` that did not answer (not as one to a server that
// cannot serve), asking for `request`, with advice that holds `advice`.
inline void expectNotAnswered(const std::function<void()>& ask, const std::string& server, ScreenRequest request,
                              const std::string& advice) {
    try {
        ask();
        ADD_FAILURE() << "a stopped " << server << " answered";
    } catch (const ScreenNotAnswering& silence) {
        EXPECT_EQ(silence.server(), server);
        EXPECT_EQ(silence.request(), request);
        EXPECT_NE(silence.advice().find(advice), std::string::npos) << silence.advice();
    } catch (const ScreenError& error) {
        ADD_FAILURE() << "taken for a " << server << " that cannot serve: " << error.what();
    }
}

}  // namespace quillory::testing
