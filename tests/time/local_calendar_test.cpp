/*
 * Checks Calendar, which maps UTC instants held as double seconds to civil dates and wall times in
 * the system zone that ScopedTimeZone sets. The tests cover day starts and lengths across
 * daylight-saving changes and half-hour offsets, moving by days while keeping the wall clock, and
 * hour boundaries. They also cover date arithmetic in the static addDays and how any double,
 * including infinities and NaN, is pinned to years 1 to 9999. Each Calendar is constructed after
 * its zone is set.
 */
#include "core/time/local_calendar.h"

#include "support/scratch.h"

#include <gtest/gtest.h>

#include <limits>

using quillory::testing::utc;
using quillory::Calendar;
using quillory::CivilDate;
using quillory::ScopedTimeZone;

TEST(LocalCalendar, DaysAcrossZonesAndTransitions) {
    struct Case {
        const char* zone;
        CivilDate date;
        double start;  // UTC
        double hours;  // length of the day
    };
    // Berlin's day starts at 23:00 UTC at +1 in March but 22:00 UTC at +2 in October, giving 23-
    // and 25-hour days. Lord Howe's half-hour shift makes a 24.5-hour day, and Kolkata's +5:30
    // starts 1 January at 18:30 UTC the day before.
    const Case cases[] = {
        {"UTC", {2024, 3, 31}, utc(2024, 3, 31), 24},
        {"Europe/Berlin", {2024, 3, 31}, utc(2024, 3, 30, 23), 23},
        {"Europe/Berlin", {2024, 10, 27}, utc(2024, 10, 26, 22), 25},
        {"America/New_York", {2024, 11, 3}, utc(2024, 11, 3, 4), 25},
        {"America/New_York", {2024, 3, 10}, utc(2024, 3, 10, 5), 23},
        // Midnight is skipped: the day starts at 01:00 local (-03), i.e. 04:00 UTC.
        {"America/Santiago", {2024, 9, 8}, utc(2024, 9, 8, 4), 23},
        {"Asia/Kolkata", {2024, 1, 1}, utc(2023, 12, 31, 18, 30), 24},
        {"Australia/Lord_Howe", {2024, 4, 7}, utc(2024, 4, 6, 13), 24.5},
    };
    for (const auto& c : cases) {
        ScopedTimeZone zone(c.zone);
        const Calendar calendar;
        SCOPED_TRACE(c.zone);
        EXPECT_EQ(calendar.startOf(c.date), c.start);
        // Five hours in lies inside every row's day and past its clock change, so dayInterval must
        // find the same day that startOf gives.
        const auto interval = calendar.dayInterval(c.start + 3600 * 5);
        ASSERT_TRUE(interval);
        EXPECT_EQ(interval->start, c.start);
        EXPECT_EQ(interval->duration(), c.hours * 3600);
        // Days are half-open: half a second before end still belongs to this day, end itself
        // starts the next day, and a millisecond before start is the previous date.
        EXPECT_EQ(calendar.startOfDay(interval->end - 0.5), c.start);
        EXPECT_EQ(calendar.startOfDay(interval->end), interval->end);
        EXPECT_EQ(calendar.date(c.start), c.date);
        EXPECT_EQ(calendar.date(c.start - 0.001), Calendar::addDays(c.date, -1));
    }
}

TEST(LocalCalendar, AddingDaysKeepsTheWallClock) {
    ScopedTimeZone zone("Europe/Berlin");
    const Calendar calendar;
    // 2024-03-30 12:00 CET -> 2024-03-31 12:00 CEST is 23 hours later.
    const double noon = utc(2024, 3, 30, 11);
    // Noon in Berlin is 11:00 UTC under CET and 10:00 UTC under CEST, so one day later is 23 hours
    // later, and stepping back by one day returns exactly to noon.
    EXPECT_EQ(calendar.addingDays(noon, 1), utc(2024, 3, 31, 10));
    EXPECT_EQ(calendar.addingDays(utc(2024, 3, 31, 10), -1), noon);
    // 02:30 does not exist on 2024-03-31: it moves forward by the gap to 03:30 CEST.
    EXPECT_EQ(calendar.settingTime(noon + 86400, 2, 30, 0), utc(2024, 3, 31, 1, 30));
    // 02:30 repeats on 2024-10-27: the first of the two.
    EXPECT_EQ(calendar.instant({2024, 10, 27}, 2, 30, 0), utc(2024, 10, 27, 0, 30));
    // In June Berlin is at +2, so 08:00:00.25 local is 06:00 UTC plus the quarter second;
    // fractional seconds carry through.
    EXPECT_EQ(calendar.settingTime(utc(2024, 6, 1, 12), 8, 0, 0.25), utc(2024, 6, 1, 6) + 0.25);
}

TEST(LocalCalendar, HourBoundaries) {
    ScopedTimeZone zone("Asia/Kolkata");
    const Calendar calendar;
    // At +5:30, local hours begin at half past the hour in UTC.
    const double t = utc(2024, 1, 1, 4, 40, 10) + 0.5;  // 10:10:10.5 local
    // 04:40:10.5 UTC is 10:10:10.5 local, so that hour began at 04:30 UTC and the next begins at
    // 05:30.
    EXPECT_EQ(calendar.startOfHour(t), utc(2024, 1, 1, 4, 30));
    EXPECT_EQ(calendar.nextHour(t), utc(2024, 1, 1, 5, 30));
    const auto w = calendar.wallTime(t);
    EXPECT_EQ(w.hour, 10);
    EXPECT_EQ(w.minute, 10);
    EXPECT_DOUBLE_EQ(w.second, 10.5);
    // The offset is in seconds: 5.5 × 3600 = 19800.
    EXPECT_EQ(w.utcOffset, 19800);
}

TEST(LocalCalendar, CivilDateArithmetic) {
    EXPECT_EQ(Calendar::addDays({2024, 2, 28}, 1), (CivilDate{2024, 2, 29}));
    EXPECT_EQ(Calendar::addDays({2023, 2, 28}, 1), (CivilDate{2023, 3, 1}));
    EXPECT_EQ(Calendar::addDays({2024, 1, 1}, -1), (CivilDate{2023, 12, 31}));
    // 1969-12-31 plus one day is 1970-01-01, and 365 more days reach 1971-01-01, crossing the
    // epoch.
    EXPECT_EQ(Calendar::addDays({1969, 12, 31}, 366), (CivilDate{1971, 1, 1}));
}

// A damaged or foreign library can hold any double as a time; beyond the calendar's years it
// reads as the nearest end, and no conversion may overflow on the way.
TEST(LocalCalendar, AnyDoubleStaysWithinYearsOneToNineThousandNineHundredNinetyNine) {
    ScopedTimeZone zone("UTC");
    const Calendar calendar;
    const double infinity = std::numeric_limits<double>::infinity();
    // The row at 253402300799.5 reads as 9999-12-31 23:59:59.5, inside the range. Every other
    // finite or infinite row lies outside and reads as the nearest end, while NaN reads as
    // 1970-01-01 00:00.
    const struct {
        double t;
        CivilDate date;
        int hour;
        double second;
    } cases[] = {
        {1e300, {9999, 12, 31}, 23, 59},
        {9.3e18, {9999, 12, 31}, 23, 59},
        {infinity, {9999, 12, 31}, 23, 59},
        {253402300799.5, {9999, 12, 31}, 23, 59.5},
        {-1e300, {1, 1, 1}, 0, 0},
        {-7e15, {1, 1, 1}, 0, 0},
        {-infinity, {1, 1, 1}, 0, 0},
        {std::numeric_limits<double>::quiet_NaN(), {1970, 1, 1}, 0, 0},
    };
    for (const auto& c : cases) {
        const auto w = calendar.wallTime(c.t);
        EXPECT_EQ(w.date, c.date) << c.t;
        EXPECT_EQ(w.hour, c.hour) << c.t;
        EXPECT_EQ(w.second, c.second) << c.t;
        // holds is true only for that in-range row.
        EXPECT_EQ(Calendar::holds(c.t), c.t == 253402300799.5) << c.t;
    }
    // Seconds, years and day steps far out of range clamp to latest or earliest instead of
    // overflowing.
    EXPECT_EQ(calendar.instant({2024, 1, 1}, 0, 0, 1e300), Calendar::latest);
    EXPECT_EQ(calendar.instant({2'000'000'000, 1, 1}, 0, 0, 0), Calendar::latest);
    EXPECT_EQ(calendar.instant({-2'000'000'000, 1, 1}, 0, 0, 0), Calendar::earliest);
    EXPECT_EQ(calendar.addingDays(1e300, 1), Calendar::latest);
    // In UTC the start of 1 January of year 1 is earliest itself, which holds while half a second
    // less does not, so the range includes that end.
    EXPECT_EQ(calendar.startOf({1, 1, 1}), Calendar::earliest);
    EXPECT_TRUE(Calendar::holds(Calendar::earliest));
    EXPECT_FALSE(Calendar::holds(Calendar::earliest - 0.5));
}
