#include "core/retrieval/search_highlight.h"

#include <gtest/gtest.h>

#include <string>

using namespace quillory;
using Ranges = std::vector<TextRange>;

TEST(SearchHighlight, MarksWholeWordsThatBeginWithATerm) {
    struct Case { std::string text, query; Ranges marks; };
    const Case cases[] = {
        {"anything", "", {}},
        {"anything", " ,.-!? ", {}},
        {"", "word", {}},
        {"HELLO World", "hello", {{0, 5}}},
        {"Café crème", "cafe CREME", {{0, 4}, {5, 10}}},                 // accents and case ignored
        {"Cafe\u0301 menu", "café", {{0, 5}}},                           // decomposed text
        {"rebuild builder", "build", {{8, 15}}},                         // middle and end of words never
        {"abuild", "build", {}},
        {"4build x-build \"build' (build", "build", {{9, 14}, {16, 21}, {24, 29}}},  // a digit joins the word
        {"don't stop", "don", {{0, 3}}},                                 // an apostrophe ends the word
        {"invoices due", "inv invoice", {{0, 8}}},                       // prefix terms: one mark
        {"invoice and invoice", "invoice invoice", {{0, 7}, {12, 19}}},  // a term given twice
        {"blue chair", "blue chair", {{0, 4}, {5, 10}}},                 // a space keeps marks apart
        {"a to be or not", "a be", {{0, 1}, {5, 7}}},                    // short words and stop words count
        {"Istanbul", "ıstanbul", {{0, 8}}},                              // dotless term, dotted text
        {"ılık su", "ilik", {{0, 4}}},                                   // dotted term, dotless text
        {"ıiı bilgi", "iii", {{0, 3}}},
        {"😀 notes", "note", {{3, 8}}},                                  // UTF-16 units: the emoji takes two
        {"x 2024-05-01", "05", {{7, 9}}},
        {"naïve", "NAI", {{0, 5}}},
    };
    for (const auto& c : cases) EXPECT_EQ(SearchHighlight::ranges(c.text, c.query), c.marks) << c.text << " / " << c.query;
}

TEST(SearchHighlight, TermOfCombiningMarksAloneReturns) {
    // Such a term folds to nothing; searching for it must neither match everywhere nor stall.
    const std::string text = "e\u0301t\u00E9 \u0301 cafe\u0301";
    for (const std::string query : {"\u0301", "\u0301\u0308", "\u0301 caf"}) {
        const Ranges expected = query == "\u0301 caf" ? Ranges{{7, 12}} : Ranges{};
        EXPECT_EQ(SearchHighlight::ranges(text, query), expected);
    }
}

TEST(SearchHighlight, MergesOverlappingAndTouchingRanges) {
    struct Case { Ranges in, out; };
    const Case cases[] = {
        {{}, {}},
        {{{0, 3}}, {{0, 3}}},
        {{{0, 3}, {3, 5}}, {{0, 5}}},            // touching
        {{{0, 4}, {2, 6}}, {{0, 6}}},            // overlapping
        {{{0, 9}, {2, 4}, {5, 6}}, {{0, 9}}},    // contained
        {{{0, 2}, {3, 5}}, {{0, 2}, {3, 5}}},    // a gap
        {{{1, 2}, {1, 7}, {8, 9}}, {{1, 7}, {8, 9}}},
    };
    for (const auto& c : cases) EXPECT_EQ(SearchHighlight::merged(c.in), c.out);
}
