/*
 * Checks VectorIndex, which keeps rows of one dimension under string ids in single or half
 * precision and returns the best dot-product matches for a query, cut by a limit, an inclusive
 * score floor and a margin below the top score. Most tests build two-dimensional unit rows whose
 * score against the query (1, 0) is chosen exactly, so each cut can be checked number by number;
 * one compares against a double-precision reference on random data. Other tests cover how the
 * first vector fixes the dimensions, removal by id, ties kept in insertion order, NaN scores, and
 * adding rows from stored bytes. The last two tests check Meaningful::text, which joins a trimmed
 * title and text and cuts the result to a count of characters.
 */
#include "core/retrieval/meaningful.h"
#include "core/retrieval/vector_index.h"
#include "core/text/unicode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace quillory {
namespace {

// Used as a floor of −infinity or a margin of infinity to switch that cut off.
constexpr float infinity = std::numeric_limits<float>::infinity();

// A unit row whose dot product with the query (1, 0) is exactly `score`.
Vector scoring(float score) {
    // Passed unnormalised so the first component stays exactly score; the max keeps the square
    // root's argument from going below zero.
    return Vector::unnormalised({score, std::sqrt(std::max(0.0f, 1 - score * score))});
}

// The query (1, 0): its dot product with a scoring row is that row's first component.
const Vector axis = Vector::unnormalised({1, 0});

std::vector<std::string> idsOf(const std::vector<VectorIndex::Match>& matches) {
    std::vector<std::string> ids;
    for (const auto& m : matches) ids.push_back(m.id);
    return ids;
}

// Rows are added in list order, which decides the order of ties.
VectorIndex indexOf(const std::vector<std::pair<std::string, float>>& rows) {
    VectorIndex index;
    for (const auto& [id, score] : rows) index.add(id, scoring(score));
    return index;
}

TEST(VectorIndexTest, FloorMarginAndLimitCutTheRankedScores) {
    const float belowOne = std::nextafter(1.0f, 0.0f);
    struct Case {
        std::vector<std::pair<std::string, float>> rows;
        std::int64_t limit;
        float floor;
        float margin;
        std::vector<std::string> expected;
    };
    const std::vector<std::pair<std::string, float>> four = {{"a", 0.9f}, {"b", 0.85f}, {"c", 0.8f}, {"d", 0.2f}};
    // With a .9, b .85, c .8, d .2: margin 0.08 cuts at 0.9 − 0.08 = 0.82, dropping c at 0.8, and
    // floor 0.3 drops d, leaving a and b. A margin of 0 keeps only the top score.
    const Case cases[] = {
        {four, 60, 0.3f, 0.08f, {"a", "b"}},
        {four, 2, 0.3f, infinity, {"a", "b"}},
        {four, 30, 0.3f, infinity, {"a", "b", "c"}},
        // Row order does not matter; the floor is inclusive.
        {{{"d", 0.2f}, {"c", 0.8f}, {"a", 0.9f}, {"b", 0.85f}}, 30, 0.8f, infinity, {"a", "b", "c"}},
        {four, 30, 0.95f, infinity, {}},
        {four, 30, -infinity, infinity, {"a", "b", "c", "d"}},
        {four, 1, -infinity, infinity, {"a"}},
        {four, 60, -infinity, 0.0f, {"a"}},
        // 1 - 3e-8 rounds down to the float just below 1, which is therefore kept; the same
        // cut in double precision would drop it.
        {{{"one", 1.0f}, {"below", belowOne}}, 10, 0.3f, 3e-8f, {"one", "below"}},
        // Negative scores are ordinary scores.
        {{{"x", -0.5f}, {"y", -0.1f}}, 10, -1.0f, infinity, {"y", "x"}},
    };
    for (const auto& c : cases) {
        const auto index = indexOf(c.rows);
        EXPECT_EQ(idsOf(index.nearest(axis, c.limit, c.floor, c.margin)), c.expected)
            << "limit " << c.limit << " floor " << c.floor << " margin " << c.margin;
    }
}

TEST(VectorIndexTest, ScoresAreTheDotProducts) {
    const auto index = indexOf({{"a", 0.9f}, {"b", 0.25f}});
    // Scores come back as the first components exactly, 0.9 and 0.25, best first.
    const auto matches = index.nearest(axis, 10, 0.0f, infinity);
    ASSERT_EQ(matches.size(), 2u);
    EXPECT_EQ(matches[0], (VectorIndex::Match{"a", 0.9f}));
    EXPECT_EQ(matches[1], (VectorIndex::Match{"b", 0.25f}));
}

TEST(VectorIndexTest, EqualScoresComeInTheOrderTheRowsWereAdded) {
    // Far more tied rows than the limit, across several scoring blocks, with better rows
    // arriving late: the earliest tied rows must survive every partial selection.
    VectorIndex index;
    // 2000 + 1 + 700 + 1 = 2702 rows, all above the 0.3 floor, the size expected below.
    for (int i = 0; i < 2000; ++i) index.add("t" + std::to_string(i), scoring(0.5f));
    index.add("late-best", scoring(0.7f));
    for (int i = 0; i < 700; ++i) index.add("u" + std::to_string(i), scoring(0.5f));
    index.add("late-second", scoring(0.6f));

    // The two late rows lead by score; the ties at 0.5 follow in insertion order, t0 first.
    EXPECT_EQ(idsOf(index.nearest(axis, 5, 0.3f, infinity)),
              (std::vector<std::string>{"late-best", "late-second", "t0", "t1", "t2"}));
    const auto all = index.nearest(axis, 5000, 0.3f, infinity);
    ASSERT_EQ(all.size(), 2702u);
    // The late rows take indexes 0 and 1, so t1999 is at 2001 and u0 follows every t row.
    EXPECT_EQ(all[2].id, "t0");
    EXPECT_EQ(all[2001].id, "t1999");
    EXPECT_EQ(all[2002].id, "u0");
    EXPECT_EQ(all.back().id, "u699");
}

TEST(VectorIndexTest, NaNScoresAreNeverKept) {
    for (const auto precision : {VectorIndex::Precision::single, VectorIndex::Precision::half}) {
        VectorIndex index(precision);
        const float nan = std::numeric_limits<float>::quiet_NaN();
        // A NaN in either component makes the score NaN (NaN × 0 is still NaN), which even a floor
        // of −infinity must not keep.
        index.add("nan", Vector::unnormalised({nan, 0}));
        index.add("good", scoring(0.5f));
        index.add("half-nan", Vector::unnormalised({0.5f, nan}));
        EXPECT_EQ(idsOf(index.nearest(axis, 10, -infinity, infinity)), (std::vector<std::string>{"good"}));
    }
}

TEST(VectorIndexTest, NoResultForAWrongQueryALimitBelowOneOrAnEmptyIndex) {
    const auto index = indexOf({{"a", 0.9f}});
    // A three-dimensional query against two-dimensional rows, an empty query, a limit of 0 or −3,
    // and an empty index each give no matches.
    EXPECT_TRUE(index.nearest(Vector::unnormalised({1, 0, 0}), 10, -infinity, infinity).empty());
    EXPECT_TRUE(index.nearest(Vector(), 10, -infinity, infinity).empty());
    EXPECT_TRUE(index.nearest(axis, 0, -infinity, infinity).empty());
    EXPECT_TRUE(index.nearest(axis, -3, -infinity, infinity).empty());
    EXPECT_TRUE(VectorIndex().nearest(axis, 10, -infinity, infinity).empty());
}

TEST(VectorIndexTest, TheFirstNonEmptyVectorFixesTheDimensions) {
    VectorIndex index;
    // An empty vector is not stored and does not fix the dimensions.
    index.add("empty", Vector());
    EXPECT_TRUE(index.isEmpty());
    EXPECT_EQ(index.dimensions(), 0);

    index.add("a", Vector({1, 2, 3}));
    // Rows whose length differs from the fixed 3, and a later empty vector, are ignored: only a
    // and b remain, 2 × 3 = 6 floats in flat.
    index.add("short", Vector({1, 2}));
    index.add("long", Vector({1, 2, 3, 4}));
    index.add("empty", Vector());
    index.add("b", Vector({3, 2, 1}));
    EXPECT_EQ(index.dimensions(), 3);
    EXPECT_EQ(index.ids(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(index.flat().size(), 6u);
}

TEST(VectorIndexTest, RemovingKeepsTheOtherRowsInOrderWithTheirValues) {
    VectorIndex index;
    index.add("a", Vector({1, 0, 0}));
    index.add("b", Vector({0, 1, 0}));
    // A second row under id a is kept beside the first, not in its place, so count is 4.
    index.add("a", Vector({0, 0, 1}));
    index.add("c", Vector({1, 1, 0}));

    index.remove({});
    EXPECT_EQ(index.count(), 4u);

    // Removing a drops both of its rows; the unknown id is ignored.
    index.remove({"a", "unknown"});
    EXPECT_EQ(index.ids(), (std::vector<std::string>{"b", "c"}));
    const std::vector<float> flat(index.flat().begin(), index.flat().end());
    const float r = 1 / std::sqrt(2.0f);
    // The Vector constructor normalises, so c's (1, 1, 0) is stored as (1/√2, 1/√2, 0), and the
    // remaining rows keep their order b, c.
    EXPECT_EQ(flat, (std::vector<float>{0, 1, 0, r, r, 0}));
    // Against (0, 1, 0), b scores 1 and c about 0.707, both above the 0.5 floor.
    EXPECT_EQ(idsOf(index.nearest(Vector({0, 1, 0}), 10, 0.5f, infinity)), (std::vector<std::string>{"b", "c"}));
}

TEST(VectorIndexTest, EmptyingResetsTheDimensions) {
    for (const bool all : {false, true}) {
        VectorIndex index;
        index.add("a", Vector({1, 0, 0}));
        index.add("b", Vector({0, 1, 0}));
        if (all) {
            index.removeAll();
        } else {
            index.remove({"a", "b"});
        }
        EXPECT_TRUE(index.isEmpty());
        EXPECT_EQ(index.dimensions(), 0);
        // After emptying, a two-dimensional vector is accepted where three were fixed before.
        index.add("c", Vector({1, 1}));
        EXPECT_EQ(index.dimensions(), 2);
        EXPECT_EQ(index.count(), 1u);
    }
}

// Random unit rows against scores computed in double precision: the result must be the
// true top of the ranking, in order, within single-precision rounding.
TEST(VectorIndexTest, AgreesWithADoublePrecisionReferenceOnRandomData) {
    struct Case {
        std::size_t rows;
        std::size_t dimensions;  // with and without a remainder after the vector lanes
        std::int64_t limit;
        float floor;
        float margin;
    };
    // Limit 1000 over 500 rows leaves the 0.0 floor as the only cut that binds.
    const Case cases[] = {
        {3000, 768, 60, -infinity, infinity}, {3000, 100, 30, 0.1f, infinity}, {1000, 7, 60, 0.3f, 0.08f},
        {500, 33, 1000, 0.0f, infinity},      {257, 1, 10, -infinity, 0.5f},
    };
    std::mt19937 rng(42);
    std::normal_distribution<float> normal;
    const auto randomVector = [&](std::size_t n) {
        std::vector<float> v(n);
        for (auto& x : v) x = normal(rng);
        // Vector normalises, so the reference below reads values() of the stored rows rather than
        // the raw draws.
        return Vector(std::move(v));
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.rows << " x " << c.dimensions << " limit " << c.limit);
        VectorIndex index;
        std::vector<Vector> rows;
        for (std::size_t i = 0; i < c.rows; ++i) {
            rows.push_back(randomVector(c.dimensions));
            index.add("r" + std::to_string(i), rows.back());
        }
        for (int q = 0; q < 4; ++q) {
            const Vector query = randomVector(c.dimensions);
            std::map<std::string, double> reference;
            for (std::size_t i = 0; i < c.rows; ++i) {
                double sum = 0;
                for (std::size_t d = 0; d < c.dimensions; ++d) {
                    sum += double(rows[i].values()[d]) * double(query.values()[d]);
                }
                // Summed in double so the reference ranking is not itself disturbed by
                // single-precision rounding.
                reference["r" + std::to_string(i)] = sum;
            }
            std::vector<double> ranked;
            for (const auto& [id, score] : reference) ranked.push_back(score);
            std::sort(ranked.begin(), ranked.end(), std::greater<>());
            // Slack allowed for single-precision rounding of the index's float scores.
            const double tolerance = 1e-5;

            const auto matches = index.nearest(query, c.limit, c.floor, c.margin);
            ASSERT_FALSE(matches.empty());
            EXPECT_NEAR(matches.front().score, ranked.front(), tolerance);
            for (std::size_t i = 0; i < matches.size(); ++i) {
                EXPECT_NEAR(matches[i].score, reference[matches[i].id], tolerance);
                EXPECT_NEAR(matches[i].score, ranked[i], tolerance) << "rank " << i;
                EXPECT_GE(matches[i].score, c.floor);
                EXPECT_GE(matches[i].score, matches.front().score - c.margin);
                if (i > 0) {
                    EXPECT_LE(matches[i].score, matches[i - 1].score);
                }
            }
            // Nothing left out that belonged in: the next reference score fails a cut.
            if (matches.size() < ranked.size()) {
                const double next = ranked[matches.size()];
                const bool limited = matches.size() == static_cast<std::size_t>(c.limit);
                // The next reference score must be excluded by the limit, or fall below the floor
                // or the margin cut within the tolerance; otherwise a row that belonged in was
                // missed.
                const bool cut = next < c.floor + tolerance || next < matches.front().score - c.margin + tolerance;
                EXPECT_TRUE(limited || cut) << "missing a row scoring " << next;
            }
        }
    }
}

// The MCP server keeps stored vectors as halves: the same rows, half the memory, and the
// very scores a float index over the stored vectors gives.
TEST(VectorIndexTest, AHalfIndexScoresStoredVectorsExactlyAsAFloatIndex) {
    std::mt19937 rng(7);
    std::normal_distribution<float> normal;
    const auto stored = [&](std::size_t n) {
        std::vector<float> v(n);
        for (auto& x : v) x = normal(rng);
        // Rounds the draw through its stored byte form and reads it back, so both indexes receive
        // the values storage keeps; the dereference relies on that read succeeding.
        return *Vector::fromData(Vector(std::move(v)).data());
    };
    for (const std::size_t dimensions : {768u, 100u, 3u}) {
        VectorIndex floats;
        VectorIndex halves(VectorIndex::Precision::half);
        for (int i = 0; i < 1500; ++i) {
            const Vector v = stored(dimensions);
            floats.add("r" + std::to_string(i), v);
            halves.add("r" + std::to_string(i), v);
        }
        // Each index keeps only its own precision's storage: the half index 1500 × dimensions
        // halves and no floats, the float index no halves.
        EXPECT_EQ(halves.halves().size(), 1500 * dimensions);
        EXPECT_TRUE(halves.flat().empty());
        EXPECT_TRUE(floats.halves().empty());
        for (int q = 0; q < 3; ++q) {
            const Vector query = stored(dimensions);
            const auto expected = floats.nearest(query, 60, -infinity, infinity);
            EXPECT_EQ(expected.size(), 60u);
            // Whole matches are compared: the same ids in the same order with the same float
            // scores, not merely close ones.
            EXPECT_EQ(halves.nearest(query, 60, -infinity, infinity), expected) << dimensions;
            EXPECT_EQ(halves.nearest(query, 30, 0.05f, 0.08f), floats.nearest(query, 30, 0.05f, 0.08f));
        }
    }
}

TEST(VectorIndexTest, AHalfIndexAddsAndRemovesLikeAFloatIndex) {
    VectorIndex index(VectorIndex::Precision::half);
    index.add("a", Vector::unnormalised({1, 0, 0}));
    // Two components against the fixed three: ignored.
    index.add("short", Vector::unnormalised({1, 0}));
    index.add("b", Vector::unnormalised({0, -2, 0}));
    index.add("a", Vector::unnormalised({0, 0, 0.5f}));
    index.add("c", Vector::unnormalised({0.25f, 0.25f, 0}));
    // Both rows under a go, leaving b (0, −2, 0) and c (0.25, 0.25, 0), kept unnormalised.
    index.remove({"a"});
    EXPECT_EQ(index.ids(), (std::vector<std::string>{"b", "c"}));
    // binary16: 0xC000 is -2, 0x3400 is 0.25.
    EXPECT_EQ(std::vector<std::uint16_t>(index.halves().begin(), index.halves().end()),
              (std::vector<std::uint16_t>{0, 0xC000, 0, 0x3400, 0x3400, 0}));
    // Against (0, 1, 0), c scores 0.25 and b −2, so c ranks first.
    EXPECT_EQ(idsOf(index.nearest(Vector::unnormalised({0, 1, 0}), 10, -infinity, infinity)),
              (std::vector<std::string>{"c", "b"}));
    index.remove({"b", "c"});
    // Emptying resets the dimensions and leaves no halves.
    EXPECT_EQ(index.dimensions(), 0);
    EXPECT_TRUE(index.halves().empty());
}

// Rows added straight from their stored bytes are the rows a Vector read from those bytes
// gives, in both precisions, with the same refusals (no bytes, an odd byte, another length).
TEST(VectorIndexTest, StoredBytesAddTheRowsTheirVectorsAdd) {
    std::mt19937 rng(11);
    std::normal_distribution<float> normal;
    std::vector<std::vector<std::uint8_t>> rows;
    for (int i = 0; i < 40; ++i) {
        std::vector<float> v(37);
        for (auto& x : v) x = normal(rng);
        rows.push_back(Vector(std::move(v)).data());
    }
    // Refused inputs are mixed in: no bytes, three bytes, a two-dimensional vector's bytes, and
    // one byte put at the front, which shifts the rest so ids r0 to r43 cover all 44 rows.
    rows.insert(rows.begin() + 5, std::vector<std::uint8_t>{});
    rows.insert(rows.begin() + 9, std::vector<std::uint8_t>{0x00, 0x3c, 0x00});
    rows.insert(rows.begin() + 12, Vector::unnormalised({1, 0}).data());
    rows.insert(rows.begin(), std::vector<std::uint8_t>{0x00});
    for (const auto precision : {VectorIndex::Precision::single, VectorIndex::Precision::half}) {
        VectorIndex fromBytes(precision);
        VectorIndex fromVectors(precision);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            fromBytes.add("r" + std::to_string(i), std::span<const std::uint8_t>(rows[i]));
            // The reference index only gets rows that Vector::fromData accepts; the byte overload
            // must refuse the same ones.
            if (const auto vector = Vector::fromData(rows[i])) fromVectors.add("r" + std::to_string(i), *vector);
        }
        // 37 comes from the first accepted row, rows[1]; the two-dimensional row is refused rather
        // than fixing 2.
        EXPECT_EQ(fromBytes.dimensions(), 37);
        EXPECT_EQ(fromBytes.ids(), fromVectors.ids());
        EXPECT_TRUE(std::ranges::equal(fromBytes.halves(), fromVectors.halves()));
        EXPECT_TRUE(std::ranges::equal(fromBytes.flat(), fromVectors.flat()));
        // After the insertions rows[3] is one of the 37-dimensional rows, so fromData succeeds.
        const Vector query = *Vector::fromData(rows[3]);
        EXPECT_EQ(fromBytes.nearest(query, 10, -infinity, infinity), fromVectors.nearest(query, 10, -infinity, infinity));
    }
}

TEST(MeaningfulTest, JoinsTrimmedTitleAndTextAndCutsToTheLimit) {
    struct Case {
        std::string title;
        std::string text;
        std::size_t limit;
        std::string expected;
    };
    // Trimmed parts are joined by a newline only when both are non-empty; "Title\nB" is 5 + 1 + 1
    // = 7 characters.
    const Case cases[] = {
        {"", "  body text\n", 1200, "body text"},
        {"   ", "", 1200, ""},
        {" Title \t", "\n", 1200, "Title"},
        {"\nTitle", " Body ", 1200, "Title\nBody"},
        {"Title", "Body", 7, "Title\nB"},
        {"Title", "Body", 0, ""},
        // Characters, not bytes: e + combining acute is one.
        {"", "e\u0301e\u0301e\u0301", 2, "e\u0301e\u0301"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Meaningful::text(c.title, c.text, c.limit), c.expected) << c.title << "|" << c.text;
    }
}

TEST(MeaningfulTest, ALongTextGivesExactlyTheLimit) {
    std::string body;
    for (int i = 0; i < 500; ++i) body += "wörd ";
    // 500 × "wörd " is 2500 characters, so with the title the result must be cut at exactly 1200
    // graphemes, each ö counting as one.
    const std::string result = Meaningful::text("Title", body, 1200);
    EXPECT_EQ(text::graphemeCount(result), 1200u);
    EXPECT_EQ(result.rfind("Title\nwörd", 0), 0u);
}

}  // namespace
}  // namespace quillory
