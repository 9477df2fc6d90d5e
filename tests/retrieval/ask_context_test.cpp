/*
 * Pins the behaviour of AskContext, which turns a question and candidate Memory records into
 * numbered evidence and a prompt, then reads citation markers back out of the answer. The cases
 * follow the data path. First, words picks the question's telling words, mention finds where one
 * occurs in a text, and passage cuts a window of characters around it. Next, evidence filters,
 * caps and numbers the candidates and builds an excerpt and summary for each. Finally, label and
 * prompt render that evidence, and citations scans the reply. The label and prompt cases set the
 * locale and time zone first, so their expected dates follow those settings.
 */
#include "core/retrieval/ask_context.h"
#include "core/time/local_calendar.h"

#include "store/history_store_test_support.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace quillory;
using Words = std::vector<std::string>;

namespace {

// Sets only id, text, bundle, title and application name; by default every shot shares one bundle
// and an empty title, so cases that need separate screens pass their own bundle or title.
Memory shot(std::string id, std::string text, std::string bundle = "org.editor", std::string title = "",
            std::string app = "Editor") {
    Memory m;
    m.id = std::move(id);
    m.text = std::move(text);
    m.bundleID = std::move(bundle);
    m.title = std::move(title);
    m.appName = std::move(app);
    return m;
}

// Reduces evidence to memory ids so a whole filtered order can be compared in one expectation.
std::vector<std::string> ids(const std::vector<Evidence>& evidence) {
    std::vector<std::string> out;
    for (const auto& e : evidence) out.push_back(e.id());
    return out;
}

// With a multi-byte piece the result holds `times` characters but more bytes, which the passage
// cases depend on.
std::string repeated(const std::string& piece, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += piece;
    return out;
}

// Empty set of ids found by meaning, for cases where only mentions and limits decide.
const std::unordered_set<std::string> none;

}  // namespace

// Each case gives a question, an application name whose words are ignored, and the expected words.
// Words are lower-cased and kept in question order with repeats, and words split at hyphens. Stop
// words, asking words and two-character words such as "x1" drop, while three-character ones such
// as "año" and numbers such as "2024" stay.
TEST(AskContextWords, TellingWordsOfTheQuestion) {
    struct Case { std::string question, ignoring; Words words; };
    const Case cases[] = {
        {"Where did I see the invoice for the blue chair?", "", {"invoice", "blue", "chair"}},
        {"What is it about?", "", {}},                                   // stop words and short words
        {"Kafka PARTITIONS, kafka!", "", {"kafka", "partitions", "kafka"}},  // lower-cased, repeats kept
        {"kafka partitions", "Kafka Tool", {"partitions"}},              // the application's words
        {"tool-chain for the Kafka tool", "Kafka Tool", {"chain"}},
        {"İSTANBUL fiyatları", "", {"i̇stanbul", "fiyatları"}},            // İ lower-cases to i + dot above
        {"nerede gördüm o faturayı", "", {"faturayı"}},                  // Turkish asking words
        {"año 2024 x1", "", {"año", "2024"}},
    };
    for (const auto& c : cases) EXPECT_EQ(AskContext::words(c.question, c.ignoring), c.words) << c.question;
}

// Expected positions are byte offsets into the UTF-8 text. In "Uçuş: ıstanbul" the ç and ş take
// two bytes each, so the match starts at byte 8 rather than character 6. Likewise "bilgi" sits at
// byte 13 because the two ı before it are two bytes each. A longer word is preferred wherever it
// occurs; among equal lengths the earlier word in the list wins.
TEST(AskContextMention, LongestWordAnywhereThenFirstSpelling) {
    struct Case { Words words; std::string text; std::optional<std::size_t> at; };
    const Case cases[] = {
        {{"blue", "invoice"}, "blue chair, invoice 42", 12},     // the longer word wins though later
        {{"alpha", "gamma"}, "gamma then alpha", 11},            // equal lengths keep their order
        {{"cafe"}, "Le CAFÉ noir", 3},                           // case and accents ignored
        {{"café"}, "le cafe", 3},
        {{"resume"}, "Résumé", 0},
        {{"istanbul"}, "Uçuş: ıstanbul", 8},                     // dotless ı found through the i spellings
        {{"ınvoice"}, "My Invoice", 3},                          // and the other way round
        {{"ışık"}, "ACİL IŞIK", 6},
        {{"bilgi"}, "bılgı yok, bilgi var", 13},                 // the word itself comes first among its spellings
        {{"BLUE"}, "a blue sky", 2},                             // words are lower-cased first
        {{"chair"}, "no furniture here", std::nullopt},
        {{}, "anything", std::nullopt},
        {{"\u0301"}, "e\u0301 a", std::nullopt},                 // folds to nothing: never a mention
    };
    for (const auto& c : cases) EXPECT_EQ(AskContext::mention(c.words, c.text), c.at) << c.text;
}

// The window is 420 characters and starts a third of its length (140) before the mention, clamped
// to the text's start and end. At 500 it starts at 360. At 950, 810 + 420 would pass 1,000, so it
// is pulled back to 580. An ellipsis marks each side where text was left out.
TEST(AskContextPassage, WindowAroundTheMention) {
    const std::string dash = "-";
    // 1,000 characters with "needle" starting at character `at`.
    const auto text = [&](std::size_t at, const std::string& filler) {
        // `at` fillers, the six-letter needle, then enough fillers for 1,000 characters in all, so
        // `at` is a character index whatever the filler's byte size.
        return repeated(filler, at) + "needle" + repeated(filler, 1000 - at - 6);
    };
    const auto cut = [](const std::string& filler, const std::string& s, std::size_t from, std::size_t count) {
        // Every character of these texts is "needle"'s or one filler.
        std::string out;
        std::size_t i = 0;
        std::size_t pos = 0;
        while (i < from + count) {
            // A whole filler counts as one character; otherwise one byte of the ASCII needle does.
            // So i counts characters while pos counts bytes.
            const std::size_t len = s.compare(pos, filler.size(), filler) == 0 ? filler.size() : 1;
            if (i >= from) out += s.substr(pos, len);
            pos += len;
            ++i;
        }
        return out;
    };
    const Words words = {"needle"};
    struct Case { std::size_t at; std::size_t from; bool before, after; };
    const Case cases[] = {
        {500, 360, true, true},
        {50, 0, false, true},
        {950, 580, true, false},
        {140, 0, false, true},   // 140 - 140 = 0: starts at the first character, no ellipsis
        {141, 1, true, true},
    };
    // The base-plus-mark filler shows that passage counts user-perceived characters, not code
    // points or bytes.
    for (const std::string& filler : {dash, std::string("e\u0301")}) {  // one byte, or a base and a mark
        for (const auto& c : cases) {
            const std::string t = text(c.at, filler);
            const std::string expected =
                std::string(c.before ? "…" : "") + cut(filler, t, c.from, 420) + (c.after ? "…" : "");
            EXPECT_EQ(AskContext::passage(t, words, 420), expected) << c.at;
        }
    }
}

// Whitespace is trimmed before measuring, so a blank text gives an empty passage and a text that
// fits after trimming comes back whole. In the dddd case the mention starts at character 15, and a
// third of 6 before it is 13. From there 13 + 6 reaches the end at 19, so only a leading ellipsis
// is added.
TEST(AskContextPassage, ShortBlankAndUnmentionedTexts) {
    struct Case { std::string text; Words words; std::size_t length; std::string passage; };
    const Case cases[] = {
        {"   \n\t ", {"x"}, 10, ""},
        {"  short text\n", {"absent"}, 10, "short text"},          // fits: whole, trimmed, no ellipsis
        {"short text", {"absent"}, 5, "short…"},                  // no mention: the start
        {"one two three four", {}, 7, "one two…"},
        {"naïve café déjà vu", {"absent"}, 4, "naïv…"},            // characters, not bytes
        {"aaaa bbbb cccc dddd", {"dddd"}, 6, "…c dddd"},           // clamped to the end
        {"👍🏽👍🏽👍🏽 ok", {"absent"}, 2, "👍🏽👍🏽…"},
    };
    for (const auto& c : cases) EXPECT_EQ(AskContext::passage(c.text, c.words, c.length), c.passage) << c.text;
}

TEST(AskContextEvidence, FilterKeepsMentionsMeaningAndTitles) {
    const std::vector<Memory> candidates = {
        shot("a", "partitions table", "org.kafka", "", "Kafka Tool"),  // its app's words do not count
        shot("b", "kafka started", "org.term", "", "Terminal"),
        shot("c", "kafka started", "org.kafka", "", "Kafka Tool"),     // only the app's word: out
        shot("d", "unrelated", "org.notes", "", "Notes"),             // found by meaning
        shot("e", repeated("x", 500), "org.web", "Partitions guide", "Browser"),  // title mentions
        shot("f", "nothing to see", "org.notes", "", "Notes"),
    };
    // Each candidate's own application name is taken out of the question's words before matching.
    // That is why a's "partitions" still counts, while c keeps only "partitions" and its text
    // lacks it. d has no mention but is in the meaning set, and e passes through its title alone.
    const auto evidence = AskContext::evidence(candidates, "kafka partitions", 10, 420, 5000, {"d"});
    EXPECT_EQ(ids(evidence), (std::vector<std::string>{"a", "b", "d", "e"}));
    ASSERT_EQ(evidence.size(), 4u);
    // Numbers start at 1 and follow the kept order.
    for (std::size_t i = 0; i < evidence.size(); ++i) EXPECT_EQ(evidence[i].number, static_cast<std::int64_t>(i + 1));
    EXPECT_EQ(evidence[3].excerpt, repeated("x", 420) + "…");  // the text does not mention it: its start
    // The summary has its own fixed length of 180 characters, independent of the 420 given for the
    // excerpt.
    EXPECT_EQ(evidence[3].summary, repeated("x", 180) + "…");
    EXPECT_EQ(evidence[0].memory, candidates[0]);
}

// When no candidate mentions any telling word the mention filter is dropped, and the items cap
// alone picks the first ten in input order. Each shot has its own bundle, so the per-screen limit
// never cuts in.
TEST(AskContextEvidence, WithoutAnyMentionAllCandidatesCount) {
    std::vector<Memory> candidates;
    for (int i = 0; i < 40; ++i) candidates.push_back(shot("m" + std::to_string(i), "text " + std::to_string(i), "app" + std::to_string(i)));
    const auto evidence = AskContext::evidence(candidates, "quarterly forecast", 10, 420, 5000, none);
    std::vector<std::string> expected;
    for (int i = 0; i < 10; ++i) expected.push_back("m" + std::to_string(i));
    EXPECT_EQ(ids(evidence), expected);
    // A question without telling words lets everything through as well.
    EXPECT_EQ(ids(AskContext::evidence(candidates, "what is it?", 2, 420, 5000, none)), (std::vector<std::string>{"m0", "m1"}));
}

TEST(AskContextEvidence, ScreensAndRepeatedHeads) {
    const std::string head = repeated("y", 120);
    const std::vector<Memory> candidates = {
        shot("1", head + " first ending", "org.a", "Inbox"),
        shot("2", head + " another ending", "org.b", "Inbox"),  // same first 120 characters
        shot("3", "", "org.c", "Blank"),
        shot("4", "  \n", "org.c", "Blank"),                    // empty heads are no duplicates...
        shot("5", "", "org.c", "Blank"),                        // ...but fill their screen
        shot("6", "one", "org.a", "Inbox"),
        shot("7", "two", "org.a", "Inbox"),                     // third of its screen, though new text
        shot("8", "three", "org.b", "Inbox"),                   // another bundle, same title
        shot("9", "four", "org.a", "Drafts"),
    };
    // A screen is bundle plus title, and at most two memories per screen are kept. A memory whose
    // first 120 characters repeat those of an earlier one is dropped, but empty heads never count
    // as repeats. So 2 goes as a copy of 1, 5 as the third Blank and 7 as the third org.a Inbox.
    const auto evidence = AskContext::evidence(candidates, "why", 20, 420, 5000, none);
    EXPECT_EQ(ids(evidence), (std::vector<std::string>{"1", "3", "4", "6", "8", "9"}));
    ASSERT_EQ(evidence.size(), 6u);
    EXPECT_EQ(evidence[4].number, 5);  // numbered without gaps
    // Found by meaning changes nothing here: the limits apply to such candidates too.
    EXPECT_EQ(ids(AskContext::evidence(candidates, "why", 20, 420, 5000, {"2", "5", "7"})), ids(evidence));
}

TEST(AskContextEvidence, ItemsAndBudget) {
    // Each excerpt is the whole 300-character text and costs 380.
    std::vector<Memory> candidates;
    for (int i = 0; i < 5; ++i) candidates.push_back(shot(std::to_string(i), repeated(std::to_string(i), 300), "app" + std::to_string(i)));
    struct Case { int items, budget; std::size_t pieces; };
    const Case cases[] = {
        {10, 5000, 5}, {3, 5000, 3}, {10, 760, 2}, {10, 761, 3},  // tested before each piece
        {10, 1, 1}, {0, 5000, 0}, {-1, 5000, 0}, {10, 0, 0}, {10, -5, 0},
    };
    // The budget is tested before each piece, so a piece is added while the spent total is still
    // below the budget and may overshoot. At 380 per piece, two pieces spend exactly 760 and stop
    // a budget of 760. A budget of 761 still admits a third, reaching 1,140. Zero or negative
    // items or budget yield nothing.
    for (const auto& c : cases) {
        EXPECT_EQ(AskContext::evidence(candidates, "", c.items, 420, c.budget, none).size(), c.pieces)
            << c.items << " " << c.budget;
    }
    EXPECT_TRUE(AskContext::evidence({}, "anything", 10, 420, 5000, none).empty());
}

TEST(AskContextEvidence, ExcerptAndSummaryAroundTheMention) {
    const std::string text = repeated("a ", 300) + "target" + repeated(" b", 300);
    // The question is lower-cased and stripped of punctuation, so "Target?" finds "target" at
    // character 600. The excerpt starts 60 / 3 = 20 characters before it and the summary 180 / 3 =
    // 60 before.
    const auto evidence = AskContext::evidence({shot("1", text)}, "Target?", 10, 60, 5000, none);
    ASSERT_EQ(evidence.size(), 1u);
    EXPECT_EQ(evidence[0].excerpt, "…" + text.substr(600 - 20, 60) + "…");
    EXPECT_EQ(evidence[0].summary, "…" + text.substr(600 - 60, 180) + "…");
}

// The label is "[number] · date and time · app", followed by title and link only when they are
// non-empty. An empty application name keeps its slot, which gives "·  ·". The time is local, so
// 12:05 UTC is shown as 3:05 PM in the zone set below, with a narrow no-break space (U+202F)
// before PM.
TEST(AskContextLabel, PartsJoinedByMiddleDots) {
    quillory::testing::ScopedEnvironment locale("LC_ALL", "en_US.UTF-8");
    ScopedTimeZone zone("Europe/Istanbul");
    Memory m = shot("1", "text", "org.web", "", "Browser");
    m.timestamp = 1719835500;  // 2024-07-01 12:05 UTC
    struct Case { std::string app, title, link, label; };
    const Case cases[] = {
        {"Browser", "", "", "[3] · Jul 1, 2024, 3:05\u202FPM · Browser"},
        {"Browser", "Docs", "https://x.test/a", "[3] · Jul 1, 2024, 3:05\u202FPM · Browser · Docs · https://x.test/a"},
        {"Browser", "", "https://x.test", "[3] · Jul 1, 2024, 3:05\u202FPM · Browser · https://x.test"},
        {"", "Docs", "", "[3] · Jul 1, 2024, 3:05\u202FPM ·  · Docs"},
    };
    for (const auto& c : cases) {
        m.appName = c.app;
        m.title = c.title;
        m.link = c.link;
        // The expected labels contain neither "e" nor "s", so the label depends only on the number
        // and the memory fields set above.
        EXPECT_EQ(AskContext::label(Evidence{3, m, "e", "s"}), c.label);
    }
}

// The date format follows LC_ALL and always names the month in words, so the German and Japanese
// labels differ from their numeric short forms.
TEST(AskContextLabel, TheDateNamesItsMonthInEveryLocale) {
    ScopedTimeZone zone("Europe/Berlin");
    Memory m = shot("1", "text", "org.web", "", "Browser");
    m.timestamp = 1719835500;  // 2024-07-01 14:05 in Berlin
    struct Case { std::string locale, label; };
    const Case cases[] = {
        {"en_US.UTF-8", "[1] · Jul 1, 2024, 2:05\u202FPM · Browser"},
        {"de_DE.UTF-8", "[1] · 1. Juli 2024, 14:05 · Browser"},  // not 01.07.2024
        {"ja_JP.UTF-8", "[1] · 2024年7月1日 14:05 · Browser"},     // not 2024/07/01
    };
    for (const auto& c : cases) {
        quillory::testing::ScopedEnvironment locale("LC_ALL", c.locale);
        EXPECT_EQ(AskContext::label(Evidence{1, m, "e", "s"}), c.label) << c.locale;
    }
}

// The prompt is the header, two newlines, and then the blocks joined by two newlines, where each
// block is a label line and its excerpt. Two more newlines and "Question: " with the question
// verbatim come last. Memory text and summaries do not appear. With no evidence the joined part is
// empty, which leaves four newlines in a row.
TEST(AskContextPrompt, GoldenText) {
    quillory::testing::ScopedEnvironment locale("LC_ALL", "en_US.UTF-8");
    ScopedTimeZone zone("UTC");
    Memory a = shot("a", "ignored", "org.mail", "Inbox", "Mail");
    a.timestamp = 1704067200;  // 2024-01-01 00:00 UTC
    Memory b = shot("b", "ignored", "org.web", "", "Browser");
    b.timestamp = 1704110400;  // 2024-01-01 12:00 UTC
    b.link = "https://example.test/chair";
    const std::vector<Evidence> evidence = {{1, a, "Invoice 42 for the blue chair", "s"}, {2, b, "Blue chair, 120 EUR", "s"}};
    EXPECT_EQ(AskContext::prompt("How much was the blue chair?", evidence),
              "Screenshots of the user's own screen, oldest first within each entry, with the text read off them:\n"
              "\n"
              "[1] · Jan 1, 2024, 12:00\u202FAM · Mail · Inbox\n"
              "Invoice 42 for the blue chair\n"
              "\n"
              "[2] · Jan 1, 2024, 12:00\u202FPM · Browser · https://example.test/chair\n"
              "Blue chair, 120 EUR\n"
              "\n"
              "Question: How much was the blue chair?");
    EXPECT_EQ(AskContext::prompt("  odd?\n", {}),
              "Screenshots of the user's own screen, oldest first within each entry, with the text read off them:"
              "\n\n\n\nQuestion:   odd?\n");
}

// Each opening bracket pairs with the next closing one and the scan resumes after it. So in "[1
// [2]" the inner marker is swallowed by the invalid "1 [2", and in "[[1]]" by "[1". Only one or
// two ASCII digits between the pair make a citation. The digits are read as a number, so "[01]"
// cites 1. Its range is half-open in UTF-16 units: "See [1]." gives 4 to 7.
TEST(AskContextCitations, MarkersWithOneOrTwoAsciiDigits) {
    using C = AskContext::Citation;
    struct Case { std::string answer; std::vector<C> citations; };
    const Case cases[] = {
        {"See [1].", {{{4, 7}, 1}}},
        {"[01] and [0]", {{{0, 4}, 1}, {{9, 12}, 0}}},
        {"[1], [12] and [123]", {{{0, 3}, 1}, {{5, 9}, 12}}},
        {"[[1]]", {}},
        {"[[1]", {}},
        {"[1 [2]", {}},
        {"[a] [1]", {{{4, 7}, 1}}},
        {"[1a] [] [ 1] [+1] [-1]", {}},
        {"[\u0661] [\u0661\u0662] [\uFF11]", {}},     // Arabic-Indic and full-width digits
        {"[1\u0301]", {}},                            // a digit with a mark is not a digit
        {"[\u0301 [3]", {{{3, 6}, 3}}},                 // "[" with a mark is no bracket
        {"😀 [2]", {{{3, 6}, 2}}},                     // UTF-16 positions: the emoji takes two
        {"é[7] [8", {{{1, 4}, 7}}},                   // an unmatched bracket ends the scan
        {"no markers", {}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(AskContext::citations(c.answer), c.citations) << c.answer;
}
