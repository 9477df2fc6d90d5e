#include "core/imaging/reading_order.h"

#include "case_label.h"

#include <gtest/gtest.h>

using namespace quillory;

namespace {

using quillory::testing::PrintTo;

struct Layout {
    const char* name;
    std::vector<TextLine> lines;     // in any order
    std::vector<std::string> order;  // the texts in reading order
};

class Layouts : public ::testing::TestWithParam<Layout> {};

TEST_P(Layouts, LinesFollowColumnsThenRows) {
    const Layout& layout = GetParam();
    std::vector<std::string> texts;
    for (const TextLine& line : ReadingOrder::arranged(layout.lines)) texts.push_back(line.text);
    EXPECT_EQ(texts, layout.order);
}

// Lines are 20 pixels high, 4 apart; columns stand 40 apart.
INSTANTIATE_TEST_SUITE_P(
    ReadingOrder, Layouts,
    ::testing::Values(
        Layout{"OneColumn", {{"b", {0, 24, 200, 44}}, {"c", {10, 48, 150, 68}}, {"a", {0, 0, 300, 20}}}, {"a", "b", "c"}},
        // The rows of two windows side by side line up; each window is read whole.
        Layout{"SideBySide",
               {{"r1", {340, 0, 600, 20}}, {"l1", {0, 0, 300, 20}}, {"r2", {340, 24, 600, 44}}, {"l2", {0, 24, 300, 44}}},
               {"l1", "l2", "r1", "r2"}},
        // A heading across both columns comes first.
        Layout{"HeadingOverColumns",
               {{"l1", {0, 40, 300, 60}}, {"r1", {340, 40, 600, 60}}, {"title", {100, 0, 500, 20}}},
               {"title", "l1", "r1"}},
        // Pieces of one row, apart by more than a line's height, left to right.
        Layout{"PiecesOfARow", {{"right", {200, 0, 300, 20}}, {"left", {0, 0, 100, 20}}}, {"left", "right"}},
        // A gap narrower than a line's height is a space inside the row, not a column.
        Layout{"IndentedCode",
               {{"}", {0, 48, 10, 68}}, {"body", {40, 24, 300, 44}}, {"f() {", {0, 0, 60, 20}}},
               {"f() {", "body", "}"}},
        // Lines that no gap parts: by their top, then their left edge.
        Layout{"Overlapping", {{"b", {50, 5, 150, 25}}, {"a", {0, 0, 100, 20}}, {"c", {40, 5, 60, 25}}}, {"a", "c", "b"}}),
    ::testing::PrintToStringParamName());

}  // namespace
