/*
 * Checks the day tool of the MCP server: Tools::day takes a JSON argument object and a store
 * opened for reading only, and returns a plain-text layout of one local day, split into stretches
 * with the time away between them. Fixtures are written and read under one ScopedTimeZone, because
 * that zone's Calendar turns each wall time into an instant. Tools::minutes is checked on its own,
 * and the last test runs the built program over stdin under several locale settings.
 */
#include "core/store/history_store.h"
#include "core/time/local_calendar.h"
#include "library_fixture.h"
#include "mcp/json.h"
#include "mcp/tools.h"
#include "program.h"

#include "store/history_store_test_support.h"

#include <gtest/gtest.h>

#include <ctime>

using quillory::CivilDate;
using quillory::HistoryStore;
using quillory::Memory;
using quillory::ScopedTimeZone;
using quillory::mcp::JSON;
using quillory::testing::Program;
using quillory::testing::ScopedEnvironment;
using quillory::testing::TempFolder;
using quillory::testing::writeLibrary;
namespace Tools = quillory::mcp::Tools;

namespace {

// A moment of an application (one bundle identifier per name) at a local wall time.
Memory shot(const std::string& id, CivilDate date, int hour, int minute, int second, const std::string& app,
            const std::string& title = {}) {
    // The instant comes from the Calendar of the zone in effect when shot runs, so fixtures must
    // be built under the zone the store is later read in; the bundle identifier is derived from
    // the app name.
    return Memory{id, quillory::Calendar().instant(date, hour, minute, second), app, "org.example." + app,
                  "text of " + id, id + ".jpg", 1000, title, {}};
}

// Saturday 9 March 2024, local time: a morning of four applications, a long break, an hour
// of writing cut in two by the length rule, and an evening visit; plus a moment either side
// of the day.
std::vector<Memory> saturdayMemories() {
    const CivilDate day{2024, 3, 9};
    const std::string invoice = "Invoice 117 \xe2\x80\x94 Acme";
    return {
        shot("before", {2024, 3, 8}, 23, 59, 59, "Firefox", "Late"),
        shot("a1", day, 9, 0, 0, "Firefox", invoice),
        shot("a2", day, 9, 5, 0, "Firefox", invoice),
        shot("a3", day, 9, 10, 0, "Terminal", "make test"),
        shot("a4", day, 9, 15, 0, "Firefox", "Pricing"),
        shot("a5", day, 9, 20, 0, "Mail", "Inbox"),
        shot("a6", day, 9, 25, 0, "Terminal", "make test"),
        shot("a7", day, 9, 30, 0, "Notes"),
        shot("a8", day, 9, 35, 0, "Firefox", invoice),
        shot("a9", day, 9, 40, 0, "Mail", "Inbox"),
        shot("a10", day, 9, 45, 0, "Terminal", "git log"),
        shot("b1", day, 11, 5, 30, "Writer"),
        shot("b2", day, 11, 15, 30, "Writer"),
        shot("b3", day, 11, 25, 30, "Writer"),
        shot("b4", day, 11, 35, 30, "Writer"),
        shot("b5", day, 11, 45, 30, "Writer"),
        shot("b6", day, 11, 55, 30, "Writer"),
        shot("b7", day, 12, 5, 30, "Writer"),
        shot("c1", day, 12, 10, 0, "Writer"),
        shot("c2", day, 12, 12, 0, "Terminal", "ssh build"),
        shot("d1", day, 21, 0, 0, "Firefox", "Evening news"),
        shot("d2", day, 21, 1, 59, "Firefox", "Evening news"),
        shot("after", {2024, 3, 10}, 0, 0, 0, "Firefox", "Next day"),
    };
}

// Only the 21 moments dated 9 March count: 'before' is a second short of the day and 'after' lies
// exactly on the next midnight. The first stretch leaves out Notes (1) and the git log title,
// because it lists three applications and four titles. Times drop their seconds, so d2 at 21:01:59
// reads 21:01. a10 to b1 is 4830 s, written 1 h 20 min; c2 to d1 is 31680 s, 8 h 48 min. c1 starts
// a stretch by the length rule, not by a gap, so no away line comes before it.
const std::string saturdayText =
    "2024-03-09 (Saturday): 21 screenshots in 4 stretches\n\n"
    "09:00\xe2\x80\x93" "09:45  Firefox (4), Terminal (3), Mail (2)  \xc2\xb7 10 screenshots\n"
    "    Invoice 117 \xe2\x80\x94 Acme \xc2\xb7 Inbox \xc2\xb7 make test \xc2\xb7 Pricing\n\n"
    "  (away 1 h 20 min)\n"
    "11:05\xe2\x80\x93" "12:05  Writer (7)  \xc2\xb7 7 screenshots\n\n"
    "12:10\xe2\x80\x93" "12:12  Terminal (1), Writer (1)  \xc2\xb7 2 screenshots\n"
    "    ssh build\n\n"
    "  (away 8 h 48 min)\n"
    "21:00\xe2\x80\x93" "21:01  Firefox (2)  \xc2\xb7 2 screenshots\n"
    "    Evening news";

}  // namespace

// The same wall-clock day reads the same in every zone, and on the 24-hour clock whether the
// locale writes times on a 12-hour clock (en_US) or not.
TEST(DayTool, LaysOutTheStretchesOfADay) {
    // Los Angeles and the half-hour offset of Kolkata put the same wall times at different
    // instants; the library is rewritten inside each zone, and the layout must come out the same.
    for (const char* zone : {"America/Los_Angeles", "Asia/Kolkata"}) {
        ScopedTimeZone timeZone(zone);
        TempFolder library;
        writeLibrary(library.path(), saturdayMemories());
        const auto store = HistoryStore::openReadingOnly(library.path());
        for (const char* locale : {"en_GB.UTF-8", "en_US.UTF-8"}) {
            SCOPED_TRACE(std::string(zone) + " " + locale);
            // en_US would usually write times on a 12-hour clock; the expected text stays on the
            // 24-hour clock.
            ScopedEnvironment language("LC_ALL", locale);
            EXPECT_EQ(Tools::day(JSON::object({{"day", "2024-03-09"}}), *store), saturdayText);
        }
    }
}

TEST(DayTool, EmptyAndSingleScreenshotDays) {
    // 23:30 in Auckland is half an hour before local midnight and must still fall on 11 March.
    ScopedTimeZone timeZone("Pacific/Auckland");
    ScopedEnvironment language("LC_ALL", "en_GB.UTF-8");
    TempFolder library;
    writeLibrary(library.path(), {shot("one", {2024, 3, 11}, 23, 30, 0, "Firefox")});
    const auto store = HistoryStore::openReadingOnly(library.path());
    EXPECT_EQ(Tools::day(JSON::object({{"day", "2024-03-11"}}), *store),
              "2024-03-11 (Monday): 1 screenshots in 1 stretch\n\n"
              "23:30\xe2\x80\x93" "23:30  Firefox (1)  \xc2\xb7 1 screenshots");
    // A day with no screenshots still names its weekday, whether it comes just after the recorded
    // day or long before any.
    EXPECT_EQ(Tools::day(JSON::object({{"day", "2024-03-12"}}), *store),
              "Nothing was recorded on 2024-03-12 (Tuesday).");
    EXPECT_EQ(Tools::day(JSON::object({{"day", "1999-12-31"}}), *store),
              "Nothing was recorded on 1999-12-31 (Friday).");
}

TEST(DayTool, WithoutADayReadsToday) {
    ScopedTimeZone timeZone("Asia/Kolkata");
    ScopedEnvironment language("LC_ALL", "en_GB.UTF-8");
    const quillory::Calendar calendar;
    const double today = calendar.startOfDay(static_cast<double>(std::time(nullptr)));
    TempFolder library;
    writeLibrary(library.path(), {Memory{"now", today + 1, "Firefox", "org.example.firefox", "", "now.jpg", 1, "", ""}});
    const auto store = HistoryStore::openReadingOnly(library.path());
    const CivilDate date = calendar.date(today);
    char label[16];
    // YYYY-MM-DD fills ten of the 16 bytes; eleven characters of the reply are compared so the
    // space after the date is checked too.
    std::snprintf(label, sizeof label, "%04d-%02d-%02d", date.year, date.month, date.day);
    // A missing day, a number (even one spelling a date) and an empty string all count as no day,
    // so each reply opens with today's date.
    for (const JSON& arguments : {JSON::object(), JSON::object({{"day", 20240309}}), JSON::object({{"day", ""}})}) {
        EXPECT_EQ(Tools::day(arguments, *store).substr(0, 11), std::string(label) + " ") << arguments.encoded();
    }
}

// The cases fit rounding to the nearest second and then dropping leftover seconds, with one minute
// as the least: 119.5 s becomes 2 min, 3599 s stays 59 min, and 3599.5 s becomes 1 h. Zero and
// negative spans read 1 min, and whole hours omit minutes, so 7200 s reads 2 h.
TEST(DayTool, MinutesInWords) {
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        {-5, "1 min"},       {0, "1 min"},         {59, "1 min"},          {59.4, "1 min"},
        {60, "1 min"},       {119.5, "2 min"},     {601, "10 min"},        {3599, "59 min"},
        {3599.5, "1 h"},     {3600, "1 h"},        {3659, "1 h"},          {3660, "1 h 1 min"},
        {5400, "1 h 30 min"}, {7200, "2 h"},       {31680, "8 h 48 min"},
    };
    for (const auto& c : cases) EXPECT_EQ(Tools::minutes(c.seconds), c.text) << c.seconds;
}

// Run as an assistant runs it: with no language set at all, one set but empty, one unknown,
// and en_GB, the times are the same 24-hour times and the weekday is named in full.
TEST(DayTool, TheProgramWritesTheSameTimesWithoutALanguage) {
    TempFolder library;
    {
        // The library is written in its own block so the zone is restored before the program runs;
        // the child gets TZ=Europe/Istanbul below and reads the same wall times.
        ScopedTimeZone timeZone("Europe/Istanbul");
        writeLibrary(library.path(), saturdayMemories());
    }
    const std::string request =
        R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"screen_history_day","arguments":{"day":"2024-03-09"}}})"
        "\n";
    // saturdayText is embedded through the same JSON encoder, so its newlines and non-ASCII bytes
    // are escaped as the server escapes them.
    const std::string reply = "{\"jsonrpc\":\"2.0\",\"id\":1,\"result\":{\"content\":[{\"type\":\"text\",\"text\":" +
                              JSON(saturdayText).encoded() + "}]}}\n";
    using Value = std::optional<std::string>;
    // Per the case names, an empty optional leaves a variable unset and an empty string sets it to
    // nothing; LC_MESSAGES stays unset in every case.
    const struct {
        const char* what;
        Value all, time, lang;
    } cases[] = {
        {"no language", {}, {}, {}},
        {"en_GB", {}, {}, "en_GB.UTF-8"},
        {"set but empty", "", {}, ""},
        {"all three empty", "", "", ""},
        {"unknown", {}, {}, "xx_YY.UTF-8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto run = Program::run(QUILLORY_MCP_PROGRAM,
                                      {{"--library", library.path().string()},
                                       {{"TZ", "Europe/Istanbul"}, {"LANG", c.lang}, {"LC_ALL", c.all},
                                        {"LC_TIME", c.time}, {"LC_MESSAGES", std::nullopt}},
                                       {}},
                                      request);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.error, "");
        EXPECT_EQ(run.output, reply);
    }
}
