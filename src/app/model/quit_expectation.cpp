/*
 * Keeps the expected quit time and its single observer as file-level state. expectUntil stores the
 * time before telling the observer, so the observer already sees the new value through until().
 */
#include "app/model/quit_expectation.h"

namespace quillory::QuitExpectation {

namespace {
std::optional<double> expected;
std::function<void(std::optional<double>)> observer;
}  // namespace

std::optional<double> until() { return expected; }

void expectUntil(std::optional<double> time) {
    expected = time;
    if (observer) observer(time);
}

bool isExpected(double now) { return expected && now < *expected; }

void observe(std::function<void(std::optional<double>)> callback) { observer = std::move(callback); }

}  // namespace quillory::QuitExpectation
