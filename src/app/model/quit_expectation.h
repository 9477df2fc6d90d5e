// Until when a quit is expected (an update relaunch, a reopen, a power-off): the quit guard lets
// the application quit without asking before that time. Kept by the model's library because the
// model sets it and the shell, which depends on the model, reads it. GUI thread only.
#pragma once

#include <functional>
#include <optional>

namespace quillory::QuitExpectation {

// None at first.
std::optional<double> until();
void expectUntil(std::optional<double> time);
// Whether `now` lies before the expected time.
bool isExpected(double now);

// Called with the new time each time expectUntil() is called; one observer (the quit guard,
// which ends an expectation whose quit did not come), replaced by the next; none: no observer.
void observe(std::function<void(std::optional<double>)> observer);

}  // namespace quillory::QuitExpectation
