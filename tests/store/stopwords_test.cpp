/*
 * Checks the sizes of the stopword sets and how membership treats different spellings of a word.
 */
#include "core/store/stopwords.h"

#include <gtest/gtest.h>

namespace Stopwords = quillory::Stopwords;

TEST(Stopwords, Sizes) {
    EXPECT_EQ(Stopwords::common().size(), 82u);  // "her" is listed twice
    EXPECT_EQ(Stopwords::asking().size(), 100u);
    // 182 equals 82 plus 100, as a union of the two lists with no shared word would give.
    EXPECT_EQ(Stopwords::inQuestions().size(), 182u);
    EXPECT_TRUE(Stopwords::inQuestions().contains("the"));
    EXPECT_TRUE(Stopwords::inQuestions().contains("remember"));
    EXPECT_TRUE(Stopwords::common().contains("her"));
    EXPECT_FALSE(Stopwords::common().contains("remember"));
}

TEST(Stopwords, OnlyTheStoredSpellingUnderCanonicalEquivalence) {
    struct Case { const char* word; bool member; };
    const Case cases[] = {
        {"i\xC3\xA7in", true},       // için
        {"ic\xCC\xA7in", true},      // c + combining cedilla
        {"\xC4\xB0\xC3\xA7in", false},  // İçin
        {"icin", false},
        {"The", false},              // callers lower-case first
        {"m\xC4\xB1", true},         // mı
    };
    // Membership matches a word and its canonically equivalent spelling, but neither upper case
    // nor the letters without their marks.
    for (const auto& c : cases) EXPECT_EQ(Stopwords::common().contains(c.word), c.member) << c.word;
}
