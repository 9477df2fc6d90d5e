#include "core/imaging/changed_text.h"

#include "case_label.h"
#include "imaging/reading_test_support.h"
#include "imaging/test_images.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <iostream>

using namespace quillory;
using quillory::testing::fixture;
using quillory::testing::readPng;
using quillory::testing::ScriptedReader;
using quillory::testing::words;
using quillory::testing::wordsInOrder;

namespace {

using quillory::testing::PrintTo;

// Tesseract, counting what it is given to read.
class MeasuredReader : public TextRecognizer {
public:
    std::string recognize(const ImageView& image) override { return read(image).text(); }
    PageText read(const ImageView& image) override {
        ++reads;
        pixels += static_cast<long long>(image.width) * image.height;
        return tesseract.read(image);
    }
    TesseractRecognizer tesseract{std::vector<std::string>{"eng"}};
    int reads = 0;
    long long pixels = 0;
};

struct Pair {
    const char* name;
    const char* after;
    double wordsKept;  // the least share of a whole read's words kept in order
    bool readWhole;    // most of the screen moved
};

class ScreenPairs : public ::testing::TestWithParam<std::tuple<const char*, Pair>> {};

// What is kept after reading only what changed is the text a whole read gives, in the same
// order, on real screens: an xterm with source code beside one with notes, light and dark.
// Where large places of code are read alone, the engine parts a few lines of code
// differently than in a whole read (as two whole reads of the same lines sometimes do).
TEST_P(ScreenPairs, ReadingWhatChangedKeepsTheTextOfAWholeRead) {
    const auto& [theme, pair] = GetParam();
    const auto before = readPng(fixture(std::string("screens/") + theme + "-before.png"));
    const auto after = readPng(fixture(std::string("screens/") + theme + "-" + pair.after));
    MeasuredReader reader;
    const PageText earlier = reader.read(before->view());
    ASSERT_TRUE(earlier.placed);
    const std::string whole = reader.read(after->view()).text();

    const auto changed = ChangedText::places(ScreenFingerprint::make(before->view(), 192),
                                             ScreenFingerprint::make(after->view(), 192), 2, after->width, after->height);
    ASSERT_TRUE(changed);
    ASSERT_FALSE(changed->empty());
    reader.reads = 0;
    reader.pixels = 0;
    const PageText page = ChangedText::read(reader, after->view(), earlier, *changed);
    EXPECT_TRUE(page.placed);

    const auto expected = words(whole);
    const auto got = words(page.text());
    const std::size_t common = wordsInOrder(expected, got);
    const double kept = double(common) / double(expected.size());
    const double share = double(reader.pixels) / (double(after->width) * after->height);
    std::cout << theme << " " << pair.name << ": " << common << " of " << expected.size() << " words kept in order ("
              << kept * 100 << " %), " << got.size() - common << " others; " << reader.reads << " reads of "
              << share * 100 << " % of the screen\n";
    EXPECT_GE(kept, pair.wordsKept) << page.text();
    EXPECT_LE(double(got.size() - common), (1 - pair.wordsKept) * double(expected.size()) + 1) << page.text();
    if (pair.readWhole) {
        EXPECT_EQ(reader.reads, 1);
        EXPECT_EQ(page.text(), whole);
    } else {
        EXPECT_LT(share, 0.5);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Screens, ScreenPairs,
    ::testing::Combine(::testing::Values("light", "dark"),
                       ::testing::Values(Pair{"OneLine", "line.png", 0.99, false},
                                         Pair{"Paragraph", "paragraph.png", 0.99, false},
                                         Pair{"LowerHalfOfTheNotes", "page.png", 0.98, false},
                                         Pair{"FunctionRewritten", "function.png", 0.93, false},
                                         Pair{"SourceScrolled", "scroll.png", 0.92, false},
                                         Pair{"WindowSwitch", "switch.png", 1, true})),
    [](const ::testing::TestParamInfo<ScreenPairs::ParamType>& info) {
        return std::string(std::get<0>(info.param)) + std::get<1>(info.param).name;
    });

// Fingerprints of 8 x 8 cells over an 80 x 40 picture: a cell is 10 x 5 pixels.
struct PlacesCase {
    const char* name;
    std::vector<std::pair<int, int>> moved;  // (row, column) of each moved cell
    std::vector<PixelBox> places;
};

class MovedCells : public ::testing::TestWithParam<PlacesCase> {};

TEST_P(MovedCells, BecomePlacesInPixels) {
    const PlacesCase& c = GetParam();
    const Fingerprint from(64, 100);
    Fingerprint to = from;
    for (const auto& [row, column] : c.moved) to[static_cast<std::size_t>(row) * 8 + column] = 110;
    to[63] = 102;  // within the tolerance
    EXPECT_EQ(ChangedText::places(from, to, 2, 80, 40), c.places);
}

INSTANTIATE_TEST_SUITE_P(
    Cells, MovedCells,
    ::testing::Values(PlacesCase{"Nothing", {}, {}},
                      PlacesCase{"OneCell", {{1, 2}}, {{20, 5, 30, 10}}},
                      // Two cells apart in a row stay one place; three do not.
                      PlacesCase{"NearInARow", {{1, 1}, {1, 4}}, {{10, 5, 50, 10}}},
                      PlacesCase{"FarInARow", {{1, 1}, {1, 5}}, {{10, 5, 20, 10}, {50, 5, 60, 10}}},
                      // One row apart stays one band; two do not.
                      PlacesCase{"NearRows", {{1, 1}, {3, 1}}, {{10, 5, 20, 20}}},
                      PlacesCase{"FarRows", {{1, 1}, {4, 6}}, {{10, 5, 20, 10}, {60, 20, 70, 25}}},
                      // A band's places span every row of the band.
                      PlacesCase{"BandAcrossColumns", {{2, 0}, {3, 7}}, {{0, 10, 10, 20}, {70, 10, 80, 20}}}),
    ::testing::PrintToStringParamName());

TEST(ChangedText, FingerprintsThatCannotBeComparedGiveNoPlaces) {
    const Fingerprint square(64, 0);
    EXPECT_FALSE(ChangedText::places(std::nullopt, square, 2, 80, 40));
    EXPECT_FALSE(ChangedText::places(square, Fingerprint(49, 0), 2, 80, 40));
    EXPECT_FALSE(ChangedText::places(Fingerprint(50, 0), Fingerprint(50, 0), 2, 80, 40));
}

// A screen of two columns, read by a reader that knows where each line lies.
class ScriptedScreen : public ::testing::Test {
protected:
    ScriptedScreen() {
        reader.lines = {
            {"Notes", {20, 10, 120, 30}},
            {"left one", {20, 40, 300, 60}},
            {"left two", {20, 70, 300, 90}},
            {"left three", {20, 100, 300, 120}},
            {"right one", {400, 40, 700, 60}},
            {"right two", {400, 70, 700, 90}},
            {"right three", {400, 100, 700, 120}},
        };
        earlier = reader.read(reader.view());
    }

    PageText afterChange(std::size_t line, const TextLine& now, const std::vector<PixelBox>& changed) {
        reader.lines[line] = now;
        reader.reads.clear();
        return ChangedText::read(reader, reader.view(), earlier, changed);
    }

    ScriptedReader reader{800, 200};
    PageText earlier;
};

TEST_F(ScriptedScreen, AChangedLineIsReadAloneAndKeepsItsPlaceInItsColumn) {
    const PageText page = afterChange(5, {"right two, edited", {400, 70, 720, 90}}, {{600, 72, 720, 88}});
    ASSERT_EQ(reader.reads.size(), 1u);
    // The place grew over the earlier line, with a margin around it.
    EXPECT_EQ(reader.reads[0], (PixelBox{394, 64, 726, 96}));
    EXPECT_EQ(page.text(), "Notes\nleft one\nleft two\nleft three\nright one\nright two, edited\nright three");
    EXPECT_EQ(page.text(), reader.read(reader.view()).text());
}

TEST_F(ScriptedScreen, ALineThatRunsPastItsPlaceIsReadAgainWhole) {
    // The new line reaches further left than anything that moved: the first cut ends inside it.
    const PageText page = afterChange(2, {"left two is longer now", {20, 70, 380, 90}}, {{310, 72, 380, 88}});
    ASSERT_EQ(reader.reads.size(), 2u);
    EXPECT_LE(reader.reads[1].left, 20);
    EXPECT_EQ(page.text(), "Notes\nleft one\nleft two is longer now\nleft three\nright one\nright two\nright three");
}

TEST_F(ScriptedScreen, ChangesOverMostOfTheScreenReadItWhole) {
    const PageText page = afterChange(1, {"left one", {20, 40, 300, 60}}, {{0, 0, 800, 150}});
    ASSERT_EQ(reader.reads.size(), 1u);
    EXPECT_EQ(reader.reads[0], (PixelBox{0, 0, 800, 200}));
    EXPECT_EQ(page.lines, reader.read(reader.view()).lines);
}

TEST_F(ScriptedScreen, AnEarlierTextWithoutPlacesIsReadWhole) {
    const PageText unplaced = PageText::unplaced(earlier.text());
    reader.reads.clear();
    ChangedText::read(reader, reader.view(), unplaced, {{400, 70, 700, 90}});
    ASSERT_EQ(reader.reads.size(), 1u);
    EXPECT_EQ(reader.reads[0], (PixelBox{0, 0, 800, 200}));
}

TEST_F(ScriptedScreen, NothingChangedReadsNothing) {
    reader.reads.clear();
    EXPECT_EQ(ChangedText::read(reader, reader.view(), earlier, {}).lines, earlier.lines);
    EXPECT_TRUE(reader.reads.empty());
}

TEST_F(ScriptedScreen, ALineGoneLeavesTheText) {
    reader.lines.erase(reader.lines.begin() + 3);
    reader.reads.clear();
    const PageText page = ChangedText::read(reader, reader.view(), earlier, {{30, 102, 200, 118}});
    EXPECT_EQ(page.text(), "Notes\nleft one\nleft two\nright one\nright two\nright three");
}

}  // namespace
