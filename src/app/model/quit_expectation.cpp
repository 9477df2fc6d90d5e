#include "app/model/quit_expectation.h"

namespace quillory::QuitExpectation {

namespace {
std::optional<double> expected;
}

std::optional<double> until() { return expected; }

void expectUntil(std::optional<double> time) { expected = time; }

bool isExpected(double now) { return expected && now < *expected; }

}  // namespace quillory::QuitExpectation
