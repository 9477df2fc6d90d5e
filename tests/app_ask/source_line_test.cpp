// The line over the evidence cards in each of its forms.
#include "app/views/ask/source_line.h"
#include "core/time/local_calendar.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

// Thursday 5 March 2026, 09:00 in Berlin (the tests' zone).
constexpr double now = 1772697600.0;

TEST(SourceLine, EachFormOfCountDayAndApplication) {
    const Calendar calendar;
    const double today = calendar.startOfDay(now);
    const double monday = calendar.addingDays(today, -3);
    const std::optional<std::string> notes = "Notes";
    const std::optional<std::string> none;
    struct Case {
        std::size_t count;
        std::optional<double> day;
        std::optional<std::string> app;
        QString line;
    };
    const Case cases[] = {
        {1, std::nullopt, none, "1 moment from all history"},
        {1, std::nullopt, notes, "1 moment from all history, in Notes"},
        {10, std::nullopt, none, "10 moments from all history"},
        {10, std::nullopt, notes, "10 moments from all history, in Notes"},
        {1, today, none, "1 moment from today"},
        {1, today, notes, "1 moment from today, in Notes"},
        {10, today, none, "10 moments from today"},
        {10, today, notes, "10 moments from today, in Notes"},
        {1, monday, none, "1 moment from Monday, March 2"},
        {1, monday, notes, "1 moment from Monday, March 2, in Notes"},
        {10, monday, none, "10 moments from Monday, March 2"},
        {10, monday, notes, "10 moments from Monday, March 2, in Notes"},
        // Every count but 1 takes the plural, in the locale's digits and grouping.
        {0, std::nullopt, none, "0 moments from all history"},
        {1234, today, none, "1,234 moments from today"},
        // An application named like a placeholder stays as it is.
        {2, std::nullopt, std::string("%1 Editor"), "2 moments from all history, in %1 Editor"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        EXPECT_EQ(SourceLine::text(c.count, c.day, c.app, now), c.line);
    }
}

TEST(SourceLine, TodayIsTheDayOfNowNotTheDayBeforeOrAfter) {
    const Calendar calendar;
    const double today = calendar.startOfDay(now);
    // Late in the evening the day is still today; tomorrow's start is another day.
    EXPECT_EQ(SourceLine::text(1, today, std::nullopt, today + 86'399), QStringLiteral("1 moment from today"));
    EXPECT_EQ(SourceLine::text(1, calendar.addingDays(today, 1), std::nullopt, now),
              QStringLiteral("1 moment from Friday, March 6"));
}

}  // namespace
}  // namespace quillory
