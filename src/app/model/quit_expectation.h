// Until when a quit is expected (an update relaunch, a reopen, a power-off): the quit guard lets
// the application quit without asking before that time. Kept by the model's library because the
// model sets it and the shell, which depends on the model, reads it. GUI thread only.
#pragma once

#include <optional>

namespace quillory::QuitExpectation {

// None at first.
std::optional<double> until();
void expectUntil(std::optional<double> time);
// Whether `now` lies before the expected time.
bool isExpected(double now);

}  // namespace quillory::QuitExpectation
