#include "core/store/history_store.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using quillory::HistoryStore;

namespace {

struct VariantCase {
    std::string word;
    std::vector<std::string> spellings;
};

struct ExpressionCase {
    std::string input;
    std::optional<std::string> expression;
};

}  // namespace

TEST(HistoryStoreExpressions, DotlessVariants) {
    const std::vector<VariantCase> cases = {
        {"araba", {"araba"}},
        {"", {""}},
        {"kitap", {"kitap", "k\u0131tap"}},
        {"bilgi", {"bilgi", "bilg\u0131", "b\u0131lgi", "b\u0131lg\u0131"}},
        {"\u0131l\u0131k", {"ilik", "il\u0131k", "\u0131lik", "\u0131l\u0131k"}},
        {"iii",
         {"iii", "ii\u0131", "i\u0131i", "i\u0131\u0131", "\u0131ii", "\u0131i\u0131", "\u0131\u0131i",
          "\u0131\u0131\u0131"}},
        {"iiii", {"iiii"}},
        {"i\u0131i\u0131", {"i\u0131i\u0131"}},
        // Capital I and İ are not the letters that vary.
        {"Iris", {"Iris", "Ir\u0131s"}},
        {"\u0130stanbul", {"\u0130stanbul"}},
        // An i carrying a combining mark is another character.
        {"i\u0307stanbul", {"i\u0307stanbul"}},
        {"ni\u0301", {"ni\u0301"}},
        {"i18n", {"i18n", "\u0131" "18n"}},
        // Letters outside the Basic Multilingual Plane pass through whole.
        {"\U00010428i", {"\U00010428i", "\U00010428\u0131"}},
        {"\U0001D48A", {"\U0001D48A"}},
    };
    for (const auto& c : cases) EXPECT_EQ(HistoryStore::dotlessVariants(c.word), c.spellings) << c.word;
}

TEST(HistoryStoreExpressions, SearchRequiresEveryWordInEverySpelling) {
    const std::vector<ExpressionCase> cases = {
        {"", std::nullopt},
        {"   \n\t", std::nullopt},
        {"?!.,\"*()-:^", std::nullopt},
        {"\xF0\x9F\x98\x80", std::nullopt},
        {"kitap, bilgi",
         "(\"kitap\"* OR \"k\u0131tap\"*) AND (\"bilgi\"* OR \"bilg\u0131\"* OR \"b\u0131lgi\"* OR "
         "\"b\u0131lg\u0131\"*)"},
        {"Invoice", "(\"invoice\"* OR \"invo\u0131ce\"* OR \"\u0131nvoice\"* OR \"\u0131nvo\u0131ce\"*)"},
        // FTS5 syntax typed by the owner stays plain quoted words.
        {"Error 404 AND not NEAR(x)",
         "\"error\"* AND \"404\"* AND \"and\"* AND \"not\"* AND \"near\"* AND \"x\"*"},
        {"\"drop\"* OR col:umn", "\"drop\"* AND \"or\"* AND \"col\"* AND \"umn\"*"},
        {"a+b \xF0\x9F\x98\x80 c", "\"a\"* AND \"b\"* AND \"c\"*"},
        // Root-locale lower-casing: I becomes i, İ becomes i with a combining dot.
        {"I\u015EIK", "(\"i\u015Fik\"* OR \"i\u015F\u0131k\"* OR \"\u0131\u015Fik\"* OR \"\u0131\u015F\u0131k\"*)"},
        {"\u0130stanbul", "\"i\u0307stanbul\"*"},
        {"Cafe\u0301 menu", "\"cafe\u0301\"* AND \"menu\"*"},
        {"\U00010400\U00010401", "\"\U00010428\U00010429\"*"},
        // A word asked for again adds nothing; it would only lengthen the parse.
        {"total Total TOTAL due total", "\"total\"* AND \"due\"*"},
    };
    for (const auto& c : cases) EXPECT_EQ(HistoryStore::searchExpression(c.input), c.expression) << c.input;
}

TEST(HistoryStoreExpressions, QuestionMatchesAnyTellingWord) {
    const std::vector<ExpressionCase> cases = {
        {"", std::nullopt},
        {"?! a b c", std::nullopt},
        {"Where did I see the invoice for the blue chair?",
         "\"blue\"* OR \"chair\"* OR \"cha\u0131r\"* OR \"invoice\"* OR \"invo\u0131ce\"* OR "
         "\"\u0131nvoice\"* OR \"\u0131nvo\u0131ce\"*"},
        // Nothing telling: every word of two characters or more, stop words and numbers too.
        {"what is it", "\"is\"* OR \"\u0131s\"* OR \"it\"* OR \"\u0131t\"* OR \"what\"*"},
        {"What about 2024?", "\"2024\"* OR \"about\"* OR \"what\"*"},
        {"the 2024 budget", "\"budget\"*"},
        {"\u0662\u0660\u0662\u0664 receipt", "\"receipt\"* OR \"rece\u0131pt\"*"},
        // Duplicates, also across case and canonically equivalent spellings.
        {"Budget budget BUDGET", "\"budget\"*"},
        {"caf\u00E9 Cafe\u0301 cafe", "\"cafe\"* OR \"caf\u00E9\"*"},
        // Lengths count characters: two accented letters are two, however they are encoded.
        {"e\u0301e\u0301 zebra", "\"zebra\"*"},
        {"I\u015F\u0131k nerede", "\"i\u015Fik\"* OR \"i\u015F\u0131k\"* OR \"\u0131\u015Fik\"* OR \"\u0131\u015F\u0131k\"*"},
        {"\U00010400\U00010401\U00010402?", "\"\U00010428\U00010429\U0001042A\"*"},
        // The twelve longest (ties alphabetical), then listed alphabetically.
        {"yoga xray vector umbrella tango sunday romeo quebec papa oscar novel mocha lemma kalo "
         "hotel golf echo delta bravo alpha",
         "\"alpha\"* OR \"bravo\"* OR \"delta\"* OR \"hotel\"* OR \"lemma\"* OR \"mocha\"* OR "
         "\"novel\"* OR \"oscar\"* OR \"quebec\"* OR \"sunday\"* OR \"umbrella\"* OR \"vector\"*"},
    };
    for (const auto& c : cases) EXPECT_EQ(HistoryStore::questionExpression(c.input), c.expression) << c.input;
}
