/*
 * Tests the argument readers of the MCP tools module: the catalogue the tools are listed with, the
 * result limit, the required query or question text, the app filter and the local day. Most cases
 * pin exact JSON text or exact error messages, so any change of wording or key order in the tools
 * must be matched here. The failure helper turns a thrown StoreError into its message, so each
 * case can compare one optional string. Day cases set the process time zone with ScopedTimeZone,
 * because days are read as local days.
 */
#include "core/store/store_error.h"
#include "core/time/local_calendar.h"
#include "mcp/tools.h"

#include <gtest/gtest.h>

#include <variant>

using quillory::ScopedTimeZone;
using quillory::StoreError;
using quillory::mcp::JSON;
namespace Tools = quillory::mcp::Tools;

namespace {

// The message a call fails with, or none when it succeeds.
template <typename F>
std::optional<std::string> failure(F&& call) {
    // Only StoreError is caught; any other exception escapes and fails the test through gtest.
    try {
        call();
    } catch (const StoreError& error) {
        return error.message();
    }
    return std::nullopt;
}

// The parseDay cases differ only in the value under "day", so they share this wrapper.
JSON withDay(JSON day) { return JSON::object({{"day", std::move(day)}}); }

}  // namespace

TEST(ToolsCatalogue, ListsTheThreeToolsExactly) {
    // The catalogue is compared byte for byte with its encoding, which fixes the tool order, the
    // key order in each schema, the escaping of quotes and every word of each description. The
    // escaped bytes sit between raw strings because a raw literal cannot hold escapes.
    const std::string expected =
        R"([{"name":"search_screen_history","description":"Find moments in the user's own screen history )"
        "\xe2\x80\x94"
        R"( screenshots Quillory saved of their computer, with the text read off them. Use this when they refer to something they saw, read or worked on and you do not have it: \"the error I saw earlier\", \"that pricing page\", \"what was in the invoice\". Every word of the query must appear, so use the words that would have been on the screen rather than a description of it.",)"
        R"("inputSchema":{"type":"object","properties":{)"
        R"("query":{"type":"string","description":"Words that were on the screen."},)"
        R"("day":{"type":"string","description":"One local day, as YYYY-MM-DD. Omit for the whole history."},)"
        R"("app":{"type":"string","description":"An application name, exactly as the desktop shows it."},)"
        R"("limit":{"type":"integer","description":"Moments to return. Default 20."}},"required":["query"]}},)"
        R"({"name":"ask_screen_history","description":"Ask a question of the user's screen history and get back the moments that answer it, each with the passage of recognized text around what was asked. Unlike search_screen_history this matches any of the question's words and ranks by relevance, so it works with a question phrased the way a person would say it. Prefer it when you are looking for an answer rather than a specific screen. The passages are what the user's screen said; read them and answer from them, and say so when they do not contain the answer. Where the library has been read by an embedding model, this also finds screenshots that were about the question without using any of its words.",)"
        R"("inputSchema":{"type":"object","properties":{)"
        R"("question":{"type":"string","description":"The question, in plain language."},)"
        R"("day":{"type":"string","description":"One local day, as YYYY-MM-DD."},)"
        R"("app":{"type":"string","description":"An application name."},)"
        R"("limit":{"type":"integer","description":"Moments to return. Default 10."}},"required":["question"]}},)"
        R"({"name":"screen_history_day","description":"What a day on the user's computer was spent on: each stretch of work in order, with when it started, how long it ran, which applications, the windows that were open and how long they were away in between. Use it for \"what was I doing yesterday\", for writing up a day, or to get your bearings before searching. Returns no recognized text, so it is cheap.",)"
        R"("inputSchema":{"type":"object","properties":{)"
        R"("day":{"type":"string","description":"A local day as YYYY-MM-DD. Defaults to today."}}}}])";
    EXPECT_EQ(Tools::all().encoded(), expected);
    // Comparing addresses rather than values shows that all() hands back one shared object on
    // every call.
    EXPECT_EQ(&Tools::all(), &Tools::all());  // built once
}

TEST(ToolsArguments, LimitIsReadLenientlyAndClamped) {
    // Each case gives the result for the search tool's default 20 in 1..100 and the ask tool's
    // default 10 in 1..40. For example 1000 is clamped to 100 and to 40, 0 and -5 are raised to 1,
    // and 2.5 gives 3.
    const struct {
        JSON limit;
        std::int64_t search;
        std::int64_t ask;
    } cases[] = {
        {JSON(), 20, 10},  // null counts as absent
        {0, 1, 1},
        {-5, 1, 1},
        {1000, 100, 40},
        {2.5, 3, 3},
        {"7", 7, 7},
        {"seven", 20, 10},
        {true, 20, 10},
        {JSON::array({5}), 20, 10},
    };
    // A numeric string such as "7" is read as its number, while a word, a boolean or an array
    // falls back to the default rather than failing.
    for (const auto& c : cases) {
        const JSON arguments = JSON::object({{"query", "x"}, {"limit", c.limit}});
        EXPECT_EQ(Tools::limit(arguments, 20, 1, 100), c.search) << c.limit.encoded();
        EXPECT_EQ(Tools::limit(arguments, 10, 1, 40), c.ask) << c.limit.encoded();
    }
    // When the arguments are not an object, the default is returned even though a limit sits
    // inside.
    EXPECT_EQ(Tools::limit(JSON::array({JSON::object({{"limit", 3}})}), 20, 1, 100), 20);
}

TEST(ToolsArguments, TheTextArgumentMustHoldMoreThanWhiteSpace) {
    // Every refusal in this test gives this one message, whatever made the text unusable.
    const std::string message = "search_screen_history needs a query.";
    const struct {
        JSON arguments;
        std::variant<std::string, std::monostate> expected;  // the text passed on, or the failure
    } cases[] = {
        {JSON::object({{"query", "  invoice  "}}), std::string("  invoice  ")},
        {JSON::object({{"query", "\xc2\xa0x"}}), std::string("\xc2\xa0x")},
        {JSON::object({{"query", ""}}), std::monostate()},
        {JSON::object({{"query", " \t "}}), std::monostate()},
        // Line breaks and other Unicode white space are blank too.
        {JSON::object({{"query", "\n\r\n"}}), std::monostate()},
        {JSON::object({{"query", " \xe2\x80\xa8\xe3\x80\x80\xc2\x85"}}), std::monostate()},
        {JSON::object({{"query", 42}}), std::monostate()},
        {JSON::object({{"text", "invoice"}}), std::monostate()},
        {JSON::object(), std::monostate()},
        {JSON::array({"invoice"}), std::monostate()},
        {JSON(), std::monostate()},
    };
    // A usable text is passed on exactly as given, with its surrounding white space kept, so
    // callers must not expect it trimmed.
    for (const auto& c : cases) {
        std::string got;
        const auto failed = failure([&] { got = Tools::requiredText(c.arguments, "search_screen_history", "query"); });
        if (const auto* text = std::get_if<std::string>(&c.expected)) {
            EXPECT_FALSE(failed) << c.arguments.encoded();
            EXPECT_EQ(got, *text);
        } else {
            // A wrong type, a missing key, a non-object or null all fail the same way as blank
            // text.
            EXPECT_EQ(failed, message) << c.arguments.encoded();
        }
    }
}

// A query or question far beyond what an assistant asks is refused by its length alone,
// counted in characters however many bytes each takes.
// At most 2,000 characters, as a person counts them, and at most 8,000 code points: one
// character may carry any number of marks, and a megabyte of them would be searched all the same.
TEST(ToolsArguments, TheTextArgumentHoldsAtMostTwoThousandCharactersAndEightThousandCodePoints) {
    const std::string accented = "e\xcc\x81";            // one character of two code points
    const std::string fourMarks = "e\xcc\x81\xcc\x82\xcc\x83";  // one character of four
    // Repeats a piece n times to build long inputs of a known character and code point count.
    const auto times = [](const std::string& piece, std::size_t n) {
        std::string text;
        for (std::size_t i = 0; i < n; ++i) text += piece;
        return text;
    };
    // Which outcome a case expects: the text is taken, or refused for too many characters or too
    // many code points.
    enum Told { taken, tooManyCharacters, tooManyCodePoints };
    const struct {
        const char* what;
        std::string text;
        Told told;
    } cases[] = {
        {"two thousand letters", std::string(2000, 'x'), taken},
        {"two thousand characters of three bytes", times(accented, 2000), taken},
        {"two thousand characters of four code points", times(fourMarks, 2000), taken},
        {"one letter more", std::string(2001, 'x'), tooManyCharacters},
        {"one character of three bytes more", times(accented, 2001), tooManyCharacters},
        {"a word repeated to four megabytes", times("word ", 800'000), tooManyCharacters},
        {"white space beyond the limit", std::string(3000, ' '), tooManyCharacters},
        {"one mark more", times(fourMarks, 1999) + fourMarks + "\xcc\x84", tooManyCodePoints},
        {"one letter with four hundred thousand marks", "a" + times("\xcc\x81", 400'000), tooManyCodePoints},
    };
    // Worked limits: 2000 copies of fourMarks are 2000 characters and exactly 8000 code points, so
    // they are taken; adding one mark gives 8001 code points in still 2000 characters and the code
    // point message. 2001 accented characters are 4002 code points, so only the character limit is
    // broken.
    for (const auto& c : cases) {
        // Each case runs for both tools with their own key, showing that the messages name the
        // tool and the key they were given.
        for (const auto& [tool, key] : {std::pair{"search_screen_history", "query"}, {"ask_screen_history", "question"}}) {
            SCOPED_TRACE(std::string(c.what) + ", " + tool);
            const JSON arguments = JSON::object({{key, c.text}});
            std::string got;
            const auto failed = failure([&] { got = Tools::requiredText(arguments, tool, key); });
            // Where both limits are broken, as with the four-megabyte word, the character message
            // is expected, so characters are checked first; 3000 spaces are refused for length
            // rather than as blank, so length is checked before blankness.
            switch (c.told) {
            case taken:
                EXPECT_EQ(failed, std::nullopt);
                EXPECT_EQ(got, c.text);
                break;
            case tooManyCharacters:
                EXPECT_EQ(failed, std::string(tool) + " takes a " + key + " of at most 2,000 characters.");
                break;
            case tooManyCodePoints:
                EXPECT_EQ(failed, std::string(tool) + " takes a " + key + " of at most 8,000 Unicode code points.");
                break;
            }
        }
    }
}

// An empty string is still returned as an app, which keeps it apart from an absent or non-string
// value, both of which give no app.
TEST(ToolsArguments, AppIsAnyStringEvenEmpty) {
    EXPECT_EQ(Tools::app(JSON::object({{"app", "Firefox"}})), "Firefox");
    EXPECT_EQ(Tools::app(JSON::object({{"app", ""}})), "");
    EXPECT_EQ(Tools::app(JSON::object({{"app", 3}})), std::nullopt);
    EXPECT_EQ(Tools::app(JSON::object({{"app", nullptr}})), std::nullopt);
    EXPECT_EQ(Tools::app(JSON("Firefox")), std::nullopt);
}

// Each start is the expected instant, in seconds since the epoch, at which the named day begins in
// the zone set for that case.
TEST(ToolsParseDay, NamesTheStartOfTheLocalDay) {
    const struct {
        const char* zone;
        const char* day;
        double start;
    } cases[] = {
        {"UTC", "2024-03-10", 1710028800},
        {"America/New_York", "2024-03-10", 1710046800},   // the day the clocks go forward
        {"America/New_York", "2024-11-03", 1730606400},   // the day the clocks go back
        {"Asia/Tokyo", "2024-02-29", 1709132400},
        {"Asia/Tokyo", "2024-2-9", 1707404400},           // one-digit month and day
        {"America/Santiago", "2024-09-08", 1725768000},   // no local midnight: starts at 01:00
        {"America/Santiago", "2024-09-07", 1725681600},
    };
    for (const auto& c : cases) {
        // The zone lasts only for this iteration, so each case reads its day in its own zone.
        ScopedTimeZone zone(c.zone);
        EXPECT_EQ(Tools::parseDay(withDay(c.day)), c.start) << c.zone << " " << c.day;
    }
}

// Only a non-empty string is parsed; an empty string, a number, null, an array or arguments that
// are not an object give no day instead of an error.
TEST(ToolsParseDay, AbsentOrOfTheWrongKindIsNoDay) {
    for (const JSON& arguments : {JSON::object(), withDay(""), withDay(20240105), withDay(nullptr),
                                  withDay(JSON::array({"2024-01-05"})), JSON("2024-01-05"), JSON()}) {
        EXPECT_EQ(Tools::parseDay(arguments), std::nullopt) << arguments.encoded();
    }
}

TEST(ToolsParseDay, RejectsWhatIsNoDay) {
    // Both messages follow the day exactly as the caller wrote it, as the last check shows.
    const std::string unreadable = " is not a date Quillory can read. Days are YYYY-MM-DD.";
    const std::string notOnCalendar = " is not a day on the calendar. Days are YYYY-MM-DD.";
    const struct {
        const char* zone;
        const char* day;
        // A reference is enough here because both messages outlive the case array.
        const std::string& message;
    } cases[] = {
        {"UTC", "yesterday", unreadable},
        {"UTC", "2024/01/05", unreadable},
        {"UTC", "24-01-05", unreadable},
        {"UTC", " 2024-01-05", unreadable},
        {"UTC", "2024-01-05T10:00", unreadable},
        {"UTC", "2024-13-01", unreadable},
        {"UTC", "2024-00-10", unreadable},
        {"UTC", "2024-01-32", unreadable},
        {"UTC", "2024-001-05", unreadable},
        {"UTC", "0000-01-01", unreadable},
        {"UTC", "2024-02-30", notOnCalendar},
        {"UTC", "2023-02-29", notOnCalendar},
        {"UTC", "2024-04-31", notOnCalendar},
        {"Pacific/Apia", "2011-12-30", notOnCalendar},  // the day Samoa skipped
    };
    // Malformed text, out-of-range fields, a three-digit month and year zero are unreadable; a
    // well-formed day that the calendar or the zone lacks is not on the calendar.
    for (const auto& c : cases) {
        ScopedTimeZone zone(c.zone);
        EXPECT_EQ(failure([&] { Tools::parseDay(withDay(c.day)); }), c.day + c.message) << c.zone;
    }
}
