// Cases of parameterised tests that carry a `name` print as it. GoogleTest otherwise prints a
// struct as its raw bytes, pointers included, and CTest lists each test with them ("GetParam()
// = 48-byte object <D9-CF ...>"), different on every run. Beside the case struct:
//
//   namespace {
//   using quillory::testing::PrintTo;
//   struct Case { const char* name; ... };
//   ...
//   INSTANTIATE_TEST_SUITE_P(Kinds, CaseTest, ::testing::Values(...), ::testing::PrintToStringParamName());
//
// A case without a name gets a PrintTo of its own saying briefly what it is.
#pragma once

#include <ostream>

namespace quillory::testing {

template <typename Case>
concept NamedCase = requires(const Case& c, std::ostream& out) { out << c.name; };

// Preferred to GoogleTest's byte printer, the same template without the constraint.
template <NamedCase Case>
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

}  // namespace quillory::testing
