// Local calendar arithmetic over the system tz database (the C library's localtime_r and
// mktime, which follow TZ and /etc/localtime). ICU's own zone data is not used for offsets:
// Debian 12's copy is from 2022.
//
// A point in time is seconds since 1970 as a double. A local day is the half-open interval
// [start of the day, start of the next day); it lasts 23 or 25 hours on DST days, and starts
// at the first existing instant of its date when local midnight is skipped (America/Santiago
// 2024-09-08 starts at 01:00). Changing TZ at run time needs tzset() before the next call
// (tests use ScopedTimeZone), and so does a change of the system's zone: see
// readTimeZoneAgain().
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillory {

// Posted on the workspace notification centre when the system's time zone changed (the
// session layer watches /etc/localtime).
inline constexpr std::string_view timeZoneChangedNotification = "SystemTimeZoneDidChange";

// Reads the local time zone again: TZ, else /etc/localtime. The C library keeps the zone it
// read first until it is told to look again, so a program that runs for long calls this when
// the system's zone may have changed.
void readTimeZoneAgain();

struct CivilDate {
    int year = 1970;
    int month = 1;  // 1-12
    int day = 1;    // 1-31
    auto operator<=>(const CivilDate&) const = default;
};

struct WallTime {
    CivilDate date;
    int hour = 0;
    int minute = 0;
    double second = 0;    // with the fraction of the instant
    int weekday = 0;      // 0 = Sunday
    long utcOffset = 0;   // seconds east of UTC at that instant
};

struct DayInterval {
    double start = 0;
    double end = 0;  // exclusive: the start of the next day
    double duration() const { return end - start; }
    bool contains(double t) const { return t >= start && t < end; }
    bool operator==(const DayInterval&) const = default;
};

// The current calendar: Gregorian, in the process's local time zone.
//
// It works on the instants from the start of year 1 to the end of year 9999 (UTC). Every
// function takes any double: a time beyond either end is read as that end, and NaN as 1970.
class Calendar {
public:
    static constexpr double earliest = -62135596800.0;  // 0001-01-01 00:00:00 UTC
    static constexpr double latest = 253402300799.0;    // 9999-12-31 23:59:59 UTC
    // Whether t is a time the calendar works on as it is (finite, within the two ends).
    static bool holds(double t) { return t >= earliest && t < latest + 1; }

    WallTime wallTime(double t) const;
    CivilDate date(double t) const { return wallTime(t).date; }
    long utcOffset(double t) const { return wallTime(t).utcOffset; }

    // The first existing instant of a local date.
    double startOf(CivilDate date) const;
    double startOfDay(double t) const;
    // The day holding t. Always present with the system database; optional because callers
    // must cope with a calendar that has no interval for an instant.
    std::optional<DayInterval> dayInterval(double t) const;
    DayInterval dayInterval(CivilDate date) const;

    // The same wall-clock time `days` days later (earlier when negative). A wall time that
    // does not exist on the target day moves forward by the length of the gap.
    double addingDays(double t, int days) const;
    // The instant at the given wall-clock time on t's local date (same gap rule).
    double settingTime(double t, int hour, int minute, double second) const;
    // The instant of a wall time: the first of two when it repeats, moved forward by the
    // length of the gap when it was skipped.
    double instant(CivilDate date, int hour, int minute, double second) const;

    // The start of the local hour that holds t, and the start of the next one.
    double startOfHour(double t) const;
    double nextHour(double t) const;

    static CivilDate addDays(CivilDate date, int days);
};

// Sets TZ for the life of the object and restores it afterwards (tests and benchmarks).
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const std::string& zone);
    ~ScopedTimeZone();
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    std::optional<std::string> previous_;
};

}  // namespace quillory
