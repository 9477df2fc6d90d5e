/*
 * Checks under a fixed time zone whether a memory falls on a given day and app, and that equality
 * treats canonically equivalent text as equal.
 */
#include "core/store/memory.h"

#include <gtest/gtest.h>

using quillory::Calendar;
using quillory::Memory;
using quillory::ScopedTimeZone;

TEST(Memory, IsWithinDayAndApp) {
    ScopedTimeZone zone("Europe/Berlin");
    const Calendar calendar;
    const double dayStart = calendar.startOf({2024, 5, 10});
    const double nextStart = calendar.startOf({2024, 5, 11});
    // One second before the next day starts, and exactly at its start: the two sides of the day's
    // end.
    Memory late{"a", nextStart - 1, "Firefox", "", "", "a.jpg", 0, "", ""};
    Memory midnight{"b", nextStart, "Firefox", "", "", "b.jpg", 0, "", ""};

    EXPECT_TRUE(late.isWithin(std::nullopt, std::nullopt, calendar));
    EXPECT_FALSE(late.isWithin(std::nullopt, std::string("firefox"), calendar));
    EXPECT_TRUE(late.isWithin(dayStart + 10, std::string("Firefox"), calendar));
    EXPECT_TRUE(midnight.isWithin(dayStart + 10, std::nullopt, calendar));  // end included
    EXPECT_TRUE(midnight.isWithin(nextStart + 10, std::nullopt, calendar));
    // A memory one second before midnight is not on the next day, while one at midnight itself
    // counts for both days.
    EXPECT_FALSE(late.isWithin(nextStart + 10, std::nullopt, calendar));
}

TEST(Memory, EqualityUnderCanonicalEquivalence) {
    Memory a{"x", 1.5, "Caf\xC3\xA9", "id", "t", "x.jpg", 10, "", ""};
    Memory b = a;
    b.appName = "Cafe\xCC\x81";
    EXPECT_EQ(a, b);
    b.bytes = 11;
    EXPECT_NE(a, b);
}
