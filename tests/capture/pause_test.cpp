#include "core/capture/pause_length.h"

#include "support/scratch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>

using quillory::testing::utc;
using namespace quillory;

TEST(PauseLength, ChoicesAndLabels) {
    std::vector<std::string> labels;
    for (const auto length : PauseLength::allCases) labels.push_back(PauseLength(length).label());
    EXPECT_EQ(labels, (std::vector<std::string>{"15 minutes", "1 hour", "until morning"}));
}

TEST(PauseLength, Deadlines) {
    // A zone whose clocks jump from 08:00 to 09:00 on 2024-03-31 and fall back from 09:00
    // to 08:00 on 2024-10-27 (UTC+1, UTC+2 in summer).
    const char* morningShift = "XST-1XDT,M3.5.0/8,M10.5.0/9";
    struct Case {
        const char* zone;
        PauseLength length;
        double now;
        double end;
    };
    const Case cases[] = {
        {"Europe/Istanbul", PauseLength::fifteenMinutes, utc(2024, 5, 2, 7), utc(2024, 5, 2, 7, 15)},
        {"Europe/Istanbul", PauseLength::oneHour, utc(2024, 5, 2, 7), utc(2024, 5, 2, 8)},
        // 10:00 local -> 08:00 the next day.
        {"Europe/Istanbul", PauseLength::untilMorning, utc(2024, 5, 2, 7), utc(2024, 5, 3, 5)},
        // 07:00 -> 08:00 the same day; 07:59:30 -> a minute ahead; 08:00 and 08:00:30 -> tomorrow.
        {"Europe/Istanbul", PauseLength::untilMorning, utc(2024, 5, 2, 4), utc(2024, 5, 2, 5)},
        {"Europe/Istanbul", PauseLength::untilMorning, utc(2024, 5, 2, 4, 59, 30), utc(2024, 5, 2, 5, 0, 30)},
        {"Europe/Istanbul", PauseLength::untilMorning, utc(2024, 5, 2, 5), utc(2024, 5, 3, 5)},
        {"Europe/Istanbul", PauseLength::untilMorning, utc(2024, 5, 2, 5, 0, 30), utc(2024, 5, 3, 5)},
        // Across the spring change: 10:00 CET -> 08:00 CEST, 21 hours later.
        {"Europe/Berlin", PauseLength::untilMorning, utc(2024, 3, 30, 9), utc(2024, 3, 31, 6)},
        // Across the autumn change: 10:00 CEST -> 08:00 CET, 23 hours later.
        {"Europe/Berlin", PauseLength::untilMorning, utc(2024, 10, 26, 8), utc(2024, 10, 27, 7)},
        {"America/New_York", PauseLength::untilMorning, utc(2024, 3, 10, 3), utc(2024, 3, 10, 12)},
        {"America/New_York", PauseLength::oneHour, utc(2024, 3, 10, 6, 30), utc(2024, 3, 10, 7, 30)},
        // 08:00 is skipped: the first existing time after the gap, 09:00 summer time.
        {morningShift, PauseLength::untilMorning, utc(2024, 3, 30, 21), utc(2024, 3, 31, 7)},
        // 08:00 happens twice: the first of them.
        {morningShift, PauseLength::untilMorning, utc(2024, 10, 26, 20), utc(2024, 10, 27, 6)},
        {"Asia/Kolkata", PauseLength::untilMorning, utc(2024, 1, 1, 2, 29, 50), utc(2024, 1, 1, 2, 30, 50)},
    };
    for (const auto& c : cases) {
        ScopedTimeZone zone(c.zone);
        const Calendar calendar;
        EXPECT_EQ(c.length.deadline(c.now, calendar), c.end)
            << c.zone << " " << c.length.label() << " from " << static_cast<long long>(c.now);
    }
}

TEST(PauseTick, WaitsAtMostAMinute) {
    struct Case {
        double until, now;
        std::optional<double> wait;
    };
    const Case cases[] = {
        {1150, 1000, 60}, {1042.5, 1000, 42.5}, {1060, 1000, 60}, {1000.25, 1000, 0.25},
        {1000, 1000, std::nullopt}, {900, 1000, std::nullopt}, {NAN, 1000, std::nullopt},
        {1000, NAN, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(PauseTick::next(c.until, c.now), c.wait) << c.until << " at " << c.now;
}
