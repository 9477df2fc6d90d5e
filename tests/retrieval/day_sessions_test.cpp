/*
 * Exercises DaySessions, which orders a day's memories by timestamp with ties kept in input order
 * and groups them into sessions. A pause longer than the gap splits a session, and so does a span
 * that would exceed the longest length. Each session is summarised by its applications, its most
 * frequent titles and its distinctive keywords. Keywords come from occurrences, which tokenises
 * text, and distinctive, which scores words by count, a capital factor and their spread across
 * sessions. sample picks evenly spaced memories to limit how many texts are read. Timestamps are
 * plain seconds, so no time zone is set.
 */
#include "core/retrieval/day_sessions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_set>
#include <vector>

namespace quillory {
namespace {

constexpr double nine = 1'718'182'800;  // 2024-06-12 09:00:00 UTC; the grouping is zone-free

Memory memory(std::string id, double timestamp, std::string app = "Editor", std::string bundle = "org.editor",
              std::string text = "", std::string title = "") {
    Memory m;
    m.id = std::move(id);
    m.timestamp = timestamp;
    m.appName = std::move(app);
    m.bundleID = std::move(bundle);
    m.text = std::move(text);
    m.title = std::move(title);
    m.filename = m.id + ".jpg";
    return m;
}

std::vector<std::string> idsOf(const std::vector<Memory>& memories) {
    std::vector<std::string> ids;
    for (const auto& m : memories) ids.push_back(m.id);
    return ids;
}

// n memories 30 seconds apart with ids "0" to "n-1", all within one session.
std::vector<Memory> numbered(std::size_t n) {
    std::vector<Memory> list;
    for (std::size_t i = 0; i < n; ++i) list.push_back(memory(std::to_string(i), nine + 30.0 * double(i)));
    return list;
}

// A lone memory gives a session with equal start and end, zero duration, and the memory's own id.
TEST(DaySessionsTest, NoMemoriesNoSessionsAndOneMemoryOneInstant) {
    EXPECT_TRUE(DaySessions::sessions({}, 600, 3600, 4).empty());

    const std::vector<Memory> one = {memory("only", nine, "Editor", "org.editor", "", "Notes")};
    const auto sessions = DaySessions::sessions(one, 600, 3600, 4);
    ASSERT_EQ(sessions.size(), 1u);
    const Session& s = sessions[0];
    EXPECT_EQ(s.id, "only");
    EXPECT_EQ(s.start, nine);
    EXPECT_EQ(s.end, nine);
    EXPECT_EQ(s.duration(), 0);
    EXPECT_EQ(s.count(), 1);
    EXPECT_FALSE(s.continues);
    EXPECT_EQ(s.apps, (std::vector<SessionApp>{{"Editor", "org.editor", 1}}));
    EXPECT_EQ(s.titles, (std::vector<std::string>{"Notes"}));
}

// A memory every 30 s for 2.5 h gives 301 memories. The memory at +3630 s would stretch the first
// session past 3600 s, so it opens a second one marked as continuing. The same happens at +7260 s.
// Each session's id is its earliest memory's id.
TEST(DaySessionsTest, LongRunsSplitAtTheLongestLengthAndContinue) {
    std::vector<Memory> list;
    for (double t = nine; t <= nine + 2.5 * 3600; t += 30) list.push_back(memory(std::to_string(t - nine), t));
    std::reverse(list.begin(), list.end());  // input order does not matter

    const auto sessions = DaySessions::sessions(list, 600, 3600, 4);
    struct Expected {
        double start;
        double end;
        bool continues;
    };
    const Expected expected[] = {
        {nine, nine + 3600, false},
        {nine + 3630, nine + 7230, true},
        {nine + 7260, nine + 9000, true},
    };
    ASSERT_EQ(sessions.size(), std::size(expected));
    for (std::size_t i = 0; i < sessions.size(); ++i) {
        EXPECT_EQ(sessions[i].start, expected[i].start) << i;
        EXPECT_EQ(sessions[i].end, expected[i].end) << i;
        EXPECT_EQ(sessions[i].continues, expected[i].continues) << i;
        EXPECT_EQ(sessions[i].id, sessions[i].memories.front().id);
        EXPECT_TRUE(std::is_sorted(sessions[i].memories.begin(), sessions[i].memories.end(),
                                   [](const Memory& a, const Memory& b) { return a.timestamp < b.timestamp; }));
    }
    EXPECT_EQ(sessions[0].count() + sessions[1].count() + sessions[2].count(), std::ssize(list));
}

// A pause equal to the gap keeps one session, and a pause of gap + 1 splits without continuing. A
// span equal to the longest length also stays whole. A split forced by length is flagged as
// continuing.
TEST(DaySessionsTest, APauseSplitsOnlyWhenLongerThanTheGap) {
    struct Case {
        double pause;
        double longest;
        std::vector<bool> continues;  // one per session
    };
    const Case cases[] = {
        {600, 3600, {false}},
        {601, 3600, {false, false}},
        {600, 600, {false}},       // a span equal to the longest stays
        {600, 599, {false, true}}, // split by length, not by the pause
        {0, 0, {false}},
    };
    for (const auto& c : cases) {
        const std::vector<Memory> pair = {memory("a", nine), memory("b", nine + c.pause)};
        const auto sessions = DaySessions::sessions(pair, 600, c.longest, 4);
        std::vector<bool> continues;
        for (const auto& s : sessions) continues.push_back(s.continues);
        EXPECT_EQ(continues, c.continues) << "pause " << c.pause << " longest " << c.longest;
    }
}

// The sort is stable: x, y and z share a timestamp and keep their input order, and x, the first of
// them, names the session.
TEST(DaySessionsTest, EqualTimestampsKeepTheirInputOrder) {
    const std::vector<Memory> list = {memory("late", nine + 60), memory("x", nine), memory("y", nine),
                                      memory("z", nine)};
    const auto sessions = DaySessions::sessions(list, 600, 3600, 4);
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0].id, "x");
    EXPECT_EQ(idsOf(sessions[0].memories), (std::vector<std::string>{"x", "y", "z", "late"}));
}

// Applications are counted per bundle, including the empty one, and ordered by count and then
// name. The name comes from the bundle's latest memory by timestamp: memory 1 at +40 s beats
// memory 2, which is earlier in time though later in the list.
TEST(DaySessionsTest, ApplicationsCountByBundleAndTakeTheLatestName) {
    const std::vector<Memory> list = {
        memory("1", nine + 40, "Firefox Nightly", "org.mozilla.firefox"),
        memory("2", nine, "Firefox", "org.mozilla.firefox"),
        memory("3", nine + 10, "Terminal", "org.terminal"),
        memory("4", nine + 20, "Mail", "org.mail"),
        memory("5", nine + 30, "Unknown", ""),
        memory("6", nine + 50, "Calendar", "org.calendar"),
        memory("7", nine + 60, "Calendar", "org.calendar"),
    };
    const auto sessions = DaySessions::sessions(list, 600, 3600, 4);
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0].apps, (std::vector<SessionApp>{{"Calendar", "org.calendar", 2},
                                                          {"Firefox Nightly", "org.mozilla.firefox", 2},
                                                          {"Mail", "org.mail", 1},
                                                          {"Terminal", "org.terminal", 1},
                                                          {"Unknown", "", 1}}));
}

// Empty titles never count. Titles rank by frequency, and equal counts follow byte order of the
// title, so "Alpha", "Beta" and the merged café (two shots) share rank 2. The wanted number also
// caps the keywords.
TEST(DaySessionsTest, HeadlinesAreTheMostFrequentNonEmptyTitles) {
    std::vector<Memory> list;
    const std::pair<const char*, int> titles[] = {{"Beta", 2}, {"", 5}, {"Alpha", 2}, {"Gamma", 3}, {"Delta", 1},
                                                  {"caf\u00e9", 1}, {"cafe\u0301", 1}};
    int n = 0;
    for (const auto& [title, count] : titles) {
        for (int i = 0; i < count; ++i, ++n) list.push_back(memory(std::to_string(n), nine + n, "Editor", "e", "", title));
    }
    struct Case {
        std::size_t wanted;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {4, {"Gamma", "Alpha", "Beta", "caf\u00e9"}},  // the two spellings of café are one title
        {1, {"Gamma"}},
        {0, {}},
        {10, {"Gamma", "Alpha", "Beta", "caf\u00e9", "Delta"}},
    };
    for (const auto& c : cases) {
        const auto sessions = DaySessions::sessions(list, 600, 3600, c.wanted);
        ASSERT_EQ(sessions.size(), 1u);
        std::vector<std::string> normalised;
        // Which spelling the merged café title keeps is not pinned, so both are mapped to the
        // composed form before comparing.
        for (const auto& t : sessions[0].titles) normalised.push_back(t == "cafe\u0301" ? "caf\u00e9" : t);
        EXPECT_EQ(normalised, c.expected) << c.wanted;
        EXPECT_LE(sessions[0].keywords.size(), c.wanted);
    }
}

// Each word is lower-cased to its NFC form and flagged when written with a leading capital. Only
// words of 3 to 24 characters that are not all digits are kept, and stop words drop. "x86_64"
// yields "x86" and "e-mail" yields "mail".
TEST(DaySessionsTest, OccurrencesKeepOnlyWordsThatCanBeKeywords) {
    struct Case {
        std::string text;
        std::vector<WordOccurrence> expected;
    };
    const Case cases[] = {
        {"The Invoice, invoice; and MP3 files from 2024", {{"invoice", true}, {"invoice", false}, {"mp3", true}, {"files", false}}},
        {"ab abc abcdefghijklmnopqrstuvwx abcdefghijklmnopqrstuvwxy", {{"abc", false}, {"abcdefghijklmnopqrstuvwx", false}}},
        {"12345 ٢٠٢٤ 三千三 x86_64 e-mail", {{"x86", false}, {"mail", false}}},
        // Root lower-casing: İ becomes i with a combining dot, whatever the desktop's language.
        {"Çiçek İstanbul için ÇİÇEK", {{"çiçek", true}, {"i\u0307stanbul", true}, {"çi\u0307çek", true}}},
        {"cafe\u0301 caf\u00e9 Éclair", {{"caf\u00e9", false}, {"caf\u00e9", false}, {"éclair", true}}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(DaySessions::occurrences(c.text), c.expected) << c.text;

    // Only the first 4000 characters are read.
    std::string longText(3996, ' ');
    longText += "abcdef";
    // The 4000-character cut falls inside the word, leaving only the four-letter "abcd".
    EXPECT_EQ(DaySessions::occurrences(longText), (std::vector<WordOccurrence>{{"abcd", false}}));
}

TEST(DaySessionsTest, KeywordsRankCapitalisedAndRareWordsFirst) {
    // One session: every word has the same spread, so count x capital factor decides.
    const std::vector<Memory> one = {
        memory("1", nine, "Editor", "e", "apple apple zebra mango"),
        memory("2", nine + 30, "Editor", "e", "Banana. banana kiwi lemon"),
    };
    // banana and apple both occur twice, but banana's capital lifts it. The single-count words tie
    // and are ordered alphabetically, which keeps kiwi and lemon over mango and zebra.
    EXPECT_EQ(DaySessions::sessions(one, 600, 3600, 4)[0].keywords,
              (std::vector<std::string>{"banana", "apple", "kiwi", "lemon"}));
    EXPECT_TRUE(DaySessions::sessions(one, 600, 3600, 0)[0].keywords.empty());

    // Two sessions: a word in both (ln 3/2 x 2) loses to a word in one (ln 3 x 1).
    const std::vector<Memory> two = {
        memory("1", nine, "Editor", "e", "shared shared unique"),
        memory("2", nine + 7200, "Editor", "e", "shared solo"),
    };
    const auto sessions = DaySessions::sessions(two, 600, 3600, 4);
    ASSERT_EQ(sessions.size(), 2u);
    EXPECT_EQ(sessions[0].keywords, (std::vector<std::string>{"unique", "shared"}));
    EXPECT_EQ(sessions[1].keywords, (std::vector<std::string>{"solo", "shared"}));
}

TEST(DaySessionsTest, TheDistinctiveScoreFollowsItsFormula) {
    const std::vector<std::vector<WordOccurrence>> lists = {
        {{"alpha", false}, {"beta", true}, {"alpha", false}},
        {{"gamma", false}, {"beta", false}, {"delta", false}},
    };
    const std::unordered_map<std::string, std::int64_t> spread = {{"alpha", 3}, {"beta", 5}, {"gamma", 1}, {"delta", 1}};
    // S = 5: alpha ln(6/3)x2 = 1.386, beta ln(6/5)x2x1.8 = 0.656, gamma = delta = ln 6 = 1.792.
    EXPECT_EQ(DaySessions::distinctive(lists, spread, 5, 10, {}),
              (std::vector<std::string>{"delta", "gamma", "alpha", "beta"}));
    // S = 1 and each word in this one session: ln 2 x C x F.
    const std::unordered_map<std::string, std::int64_t> alone = {{"alpha", 1}, {"beta", 1}, {"gamma", 1}, {"delta", 1}};
    // beta scores ln 2 × 2 × 1.8 ≈ 2.50 and alpha ln 2 × 2 ≈ 1.39. delta and gamma tie at ln 2 ≈
    // 0.69 and fall back to alphabetical order.
    EXPECT_EQ(DaySessions::distinctive(lists, alone, 1, 10, {}),
              (std::vector<std::string>{"beta", "alpha", "delta", "gamma"}));
    // No lists, or only empty ones, give no keywords.
    EXPECT_TRUE(DaySessions::distinctive({}, alone, 1, 10, {}).empty());
    EXPECT_TRUE(DaySessions::distinctive({{}, {}}, alone, 1, 10, {}).empty());
}

TEST(DaySessionsTest, WordsOfTheSessionsApplicationNamesAreNeverKeywords) {
    std::vector<Memory> list;
    for (int i = 0; i < 5; ++i) {
        list.push_back(memory(std::to_string(i), nine + 30 * i, "Firefox Web-Browser", "org.mozilla.firefox",
                              "Firefox Firefox Browser report"));
    }
    list.push_back(memory("t", nine + 200, "Terminal", "org.terminal", "make"));
    // The application name is split into words like any text, so its hyphenated second part is
    // excluded as well; report, seen five times, ranks above make.
    const auto sessions = DaySessions::sessions(list, 600, 3600, 4);
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0].keywords, (std::vector<std::string>{"report", "make"}));

    // In a session without that application the same words may stand.
    const std::vector<Memory> elsewhere = {memory("m", nine, "Mail", "org.mail", "Firefox report")};
    // Here both words occur once, and the capitalised first word outranks report.
    EXPECT_EQ(DaySessions::sessions(elsewhere, 600, 3600, 4)[0].keywords,
              (std::vector<std::string>{"firefox", "report"}));
}

// Keywords are read from a sample of at most twelve memories. With thirteen, sample skips position
// 6, so that memory's word never appears.
TEST(DaySessionsTest, AtMostTwelveMemoriesAreReadForKeywords) {
    const auto session = [](std::size_t n) {
        std::vector<Memory> list;
        for (std::size_t i = 0; i < n; ++i) {
            list.push_back(memory(std::to_string(i), nine + 30.0 * double(i), "Editor", "e",
                                  "word" + std::string(1, char('a' + i))));
        }
        return DaySessions::sessions(list, 600, 3600, 100).at(0).keywords;
    };
    const auto twelve = session(12);
    EXPECT_EQ(twelve.size(), 12u);
    const auto thirteen = session(13);
    std::vector<std::string> expected;
    for (char c = 'a'; c <= 'm'; ++c) {
        if (c != 'g') expected.push_back(std::string("word") + c);  // position 6 is skipped
    }
    EXPECT_EQ(thirteen, expected);
}

TEST(DaySessionsTest, SamplePicksEvenlySpacedMemories) {
    struct Case {
        std::size_t n;
        std::int64_t count;
        std::vector<std::string> expected;
    };
    // The cases fit index = round(i × (n − 1) / (count − 1)), with halves rounded away from zero.
    // For n = 13 and count = 12 the step is 12 / 11, so i = 6 gives 6.55, which rounds to 7, and
    // position 6 is skipped. A count of one or less, or at least n, returns every memory.
    const Case cases[] = {
        {10, 5, {"0", "2", "5", "7", "9"}},  // 2.25 x 2 = 4.5 rounds away from zero
        {6, 5, {"0", "1", "3", "4", "5"}},   // 1.25 x 2 = 2.5 as well
        {13, 12, {"0", "1", "2", "3", "4", "5", "7", "8", "9", "10", "11", "12"}},
        {6, 2, {"0", "5"}},
        {6, 1, {"0", "1", "2", "3", "4", "5"}},
        {6, 0, {"0", "1", "2", "3", "4", "5"}},
        {6, -4, {"0", "1", "2", "3", "4", "5"}},
        {6, 6, {"0", "1", "2", "3", "4", "5"}},
        {3, 12, {"0", "1", "2"}},
        {0, 5, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(idsOf(DaySessions::sample(numbered(c.n), c.count)), c.expected) << c.n << " / " << c.count;
    }
}

// SessionApp equality and hashing treat composed and decomposed names as one, while the count
// still takes part in equality. id() returns the bundle.
TEST(DaySessionsTest, SessionAppsAreEqualAndHashAlikeUnderCanonicalEquivalence) {
    const SessionApp composed{"Caf\u00e9", "org.cafe", 2};
    const SessionApp decomposed{"Cafe\u0301", "org.cafe", 2};
    EXPECT_EQ(composed, decomposed);
    EXPECT_EQ(std::hash<SessionApp>()(composed), std::hash<SessionApp>()(decomposed));
    EXPECT_NE(composed, (SessionApp{"Caf\u00e9", "org.cafe", 3}));
    EXPECT_EQ(composed.id(), "org.cafe");
}

}  // namespace
}  // namespace quillory
