/*
 * Checks Formats' dates, times, relative days, numbers, lists and byte sizes against fixed
 * strings. Those strings are what an English (US) locale gives with times shown in Berlin's zone.
 * ScopedEnvironment and ScopedTimeZone change the locale or the zone for a single test only.
 */
#include "app/look/formats.h"

#include "core/time/local_calendar.h"
#include "support/scratch.h"
#include "support/view_harness.h"

namespace quillory {
namespace {

using quillory::testing::ScopedEnvironment;
using quillory::testing::utc;

// ICU writes a narrow no-break space before the day period.
const QString nnbsp = QString(QChar(0x202f));

// Thursday, March 5, 2026, 14:07:05 in Berlin (CET, UTC+1).
const double march5 = utc(2026, 3, 5, 13, 7, 5);

class FormatsTest : public testing::ViewTest {};

TEST_F(FormatsTest, TimesAndDatesInTheLocaleAndZone) {
    struct Case {
        const char* what;
        QString actual;
        QString expected;
    };
    const Case cases[] = {
        {"time", Formats::time(march5), "2:07" + nnbsp + "PM"},
        {"time with seconds", Formats::timeWithSeconds(march5), "2:07:05" + nnbsp + "PM"},
        {"abbreviated date and time", Formats::dateTime(march5, DateStyle::medium, DateStyle::shortened),
         "Mar 5, 2026, 2:07" + nnbsp + "PM"},
        {"complete date", Formats::dateTime(march5, DateStyle::full, DateStyle::none), "Thursday, March 5, 2026"},
        {"month and day", Formats::monthDay(march5), "March 5"},
        {"short month and day", Formats::shortMonthDay(march5), "Mar 5"},
        {"weekday, day and month", Formats::weekdayDayMonth(march5), "Thursday, March 5"},
        {"month and year", Formats::monthYear(march5), "March 2026"},
        {"hour", Formats::hour(march5), "2" + nnbsp + "PM"},
    };
    // The streamed name tells which case failed, since all of them share one loop.
    for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected) << c.what;
}

TEST_F(FormatsTest, TheClockAndNumbersFollowTheLocale) {
    EXPECT_FALSE(Formats::uses24HourClock());
    // From here to the end of the test the German locale applies: a 24-hour clock, dots grouping
    // thousands, a decimal comma and "und" joining a list.
    const ScopedEnvironment german("LC_ALL", "de_DE.UTF-8");
    EXPECT_TRUE(Formats::uses24HourClock());
    EXPECT_EQ(Formats::time(march5), QStringLiteral("14:07"));
    EXPECT_EQ(Formats::hour(march5), QStringLiteral("14 Uhr"));
    EXPECT_EQ(Formats::weekdayDayMonth(march5), QStringLiteral("Donnerstag, 5. März"));
    EXPECT_EQ(Formats::count(1234567), QStringLiteral("1.234.567"));
    EXPECT_EQ(Formats::byteSize(4'700'000'000), QStringLiteral("4,7 GB"));
    EXPECT_EQ(Formats::list({QStringLiteral("Mail"), QStringLiteral("Slack")}), QStringLiteral("Mail und Slack"));
}

// Today and yesterday are calendar days of the local zone, also across a change of offset.
TEST_F(FormatsTest, TodayAndYesterdayAreLocalCalendarDays) {
    // The zone is set by name so that this test covers a known change of offset.
    const ScopedTimeZone berlin("Europe/Berlin");
    // Monday, March 30, 2026, 00:30 in Berlin, the night after the clocks went forward.
    const double now = utc(2026, 3, 29, 22, 30);
    struct Case {
        const char* what;
        double t;
        Formats::RelativeDay expected;
    };
    // Now is 00:30 CEST on March 30, so that day began at 22:00 UTC. March 29 lost an hour and
    // began at 23:00 UTC on March 28. So now - 86400 is 22:30 UTC on March 28, which is 23:30 on
    // March 28 locally, two days back. A time later on March 30 still counts as today.
    const Case cases[] = {
        {"the same minute", now, Formats::RelativeDay::today},
        {"local midnight", utc(2026, 3, 29, 22, 0), Formats::RelativeDay::today},
        {"a minute before local midnight", utc(2026, 3, 29, 21, 59), Formats::RelativeDay::yesterday},
        {"the short day's first hour", utc(2026, 3, 28, 23, 0), Formats::RelativeDay::yesterday},
        // 24 hours before now is already the day before yesterday: that day had 23 hours.
        {"24 hours earlier", now - 86400, Formats::RelativeDay::other},
        {"later today", utc(2026, 3, 30, 20, 0), Formats::RelativeDay::today},
    };
    // relativeDay takes the time to place first and the reference "now" second.
    for (const Case& c : cases) EXPECT_EQ(Formats::relativeDay(c.t, now), c.expected) << c.what;
}

TEST_F(FormatsTest, CountsListsPercentagesAndSizes) {
    EXPECT_EQ(Formats::count(1), QStringLiteral("1"));
    EXPECT_EQ(Formats::count(1234567), QStringLiteral("1,234,567"));
    EXPECT_EQ(Formats::percent(0.57), QStringLiteral("57%"));
    EXPECT_EQ(Formats::percent(1.0), QStringLiteral("100%"));
    EXPECT_EQ(Formats::decimal(1234.56, 1), QStringLiteral("1,234.6"));
    // 0.01875 keeps only one decimal, so it rounds down to 0.0 rather than showing a tiny value.
    EXPECT_EQ(Formats::decimal(0.01875, 1), QStringLiteral("0.0"));
    // Exact halves go to the even digit.
    EXPECT_EQ(Formats::decimal(0.25, 1), QStringLiteral("0.2"));
    // 0.75 rounds up because 8 is the even neighbour, while 0.25 went down to 2.
    EXPECT_EQ(Formats::decimal(0.75, 1), QStringLiteral("0.8"));
    // An empty list gives an empty string, not a separator.
    EXPECT_EQ(Formats::list({}), QString());
    EXPECT_EQ(Formats::list({QStringLiteral("Mail")}), QStringLiteral("Mail"));
    EXPECT_EQ(Formats::list({QStringLiteral("Mail"), QStringLiteral("Slack")}), QStringLiteral("Mail and Slack"));
    EXPECT_EQ(Formats::list({QStringLiteral("Mail"), QStringLiteral("Slack"), QStringLiteral("Firefox")}),
              QStringLiteral("Mail, Slack, and Firefox"));
    // Zero bytes are shown in kilobytes.
    EXPECT_EQ(Formats::byteSize(0), QStringLiteral("0 KB"));
    // 4,700,000,000 / 1,000,000,000 = 4.7, so a gigabyte here is 10^9 bytes; dividing by 2^30
    // would give 4.4.
    EXPECT_EQ(Formats::byteSize(4'700'000'000), QStringLiteral("4.7 GB"));
}

}  // namespace
}  // namespace quillory
