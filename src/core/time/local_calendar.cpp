#include "core/time/local_calendar.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>

namespace quillory {
namespace {

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
long long daysFromCivil(CivilDate d) {
    long long y = d.year - (d.month <= 2 ? 1 : 0);
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    const long long mp = (d.month + 9) % 12;
    const long long doy = (153 * mp + 2) / 5 + d.day - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

CivilDate civilFromDays(long long z) {
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    const int year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
    return {year, month, day};
}

// The whole seconds of t, held to the calendar's range so that no conversion overflows.
long long wholeSeconds(double t) {
    if (std::isnan(t)) return 0;
    return static_cast<long long>(std::floor(std::clamp(t, Calendar::earliest, Calendar::latest)));
}

long offsetAt(long long t) {
    const std::time_t seconds = static_cast<std::time_t>(t);
    std::tm tm{};
    localtime_r(&seconds, &tm);
    return tm.tm_gmtoff;
}

}  // namespace

WallTime Calendar::wallTime(double t) const {
    const std::time_t seconds = static_cast<std::time_t>(wholeSeconds(t));
    const double fraction = holds(t) ? t - std::floor(t) : 0;
    std::tm tm{};
    localtime_r(&seconds, &tm);
    WallTime w;
    w.date = {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
    w.hour = tm.tm_hour;
    w.minute = tm.tm_min;
    w.second = tm.tm_sec + fraction;
    w.weekday = tm.tm_wday;
    w.utcOffset = tm.tm_gmtoff;
    return w;
}

double Calendar::instant(CivilDate date, int hour, int minute, double second) const {
    // The wall time read as if it were UTC; the instant is that minus the offset in force.
    // Whole seconds add up exactly in a double; the fraction joins at the end.
    const double whole = std::floor(second);
    const double read = static_cast<double>(daysFromCivil(date)) * 86400.0 + hour * 3600.0 + minute * 60.0 + whole;
    const long long wall = wholeSeconds(read);
    const double fraction = holds(read) ? second - whole : 0;
    const long before = offsetAt(wall - 86400);
    const long after = offsetAt(wall + 86400);
    const long long early = wall - before;
    const long long late = wall - after;
    const bool earlyValid = early + offsetAt(early) == wall;
    const bool lateValid = late + offsetAt(late) == wall;
    long long t;
    if (earlyValid && lateValid) {
        t = early < late ? early : late;
    } else if (earlyValid) {
        t = early;
    } else if (lateValid) {
        t = late;
    } else {
        // Skipped wall time: read it with the offset from before the gap, which lands the
        // length of the gap later on the clock.
        t = early;
    }
    return static_cast<double>(t) + fraction;
}

double Calendar::startOf(CivilDate date) const { return instant(date, 0, 0, 0); }

DayInterval Calendar::dayInterval(CivilDate date) const {
    return {startOf(date), startOf(addDays(date, 1))};
}

std::optional<DayInterval> Calendar::dayInterval(double t) const {
    if (!std::isfinite(t)) return std::nullopt;
    const CivilDate d = date(t);
    DayInterval interval = dayInterval(d);
    // Around a repeated midnight the wall date and the interval can disagree by one day.
    if (t < interval.start) interval = dayInterval(addDays(d, -1));
    if (t >= interval.end) interval = dayInterval(addDays(d, 1));
    return interval;
}

double Calendar::startOfDay(double t) const {
    const auto interval = dayInterval(t);
    return interval ? interval->start : t;
}

double Calendar::addingDays(double t, int days) const {
    const WallTime w = wallTime(t);
    return instant(addDays(w.date, days), w.hour, w.minute, w.second);
}

double Calendar::settingTime(double t, int hour, int minute, double second) const {
    return instant(date(t), hour, minute, second);
}

double Calendar::startOfHour(double t) const {
    const WallTime w = wallTime(t);
    return t - (w.minute * 60.0 + w.second);
}

double Calendar::nextHour(double t) const { return startOfHour(t) + 3600.0; }

CivilDate Calendar::addDays(CivilDate date, int days) { return civilFromDays(daysFromCivil(date) + days); }

void readTimeZoneAgain() { tzset(); }

ScopedTimeZone::ScopedTimeZone(const std::string& zone) {
    if (const char* old = std::getenv("TZ")) previous_ = old;
    setenv("TZ", zone.c_str(), 1);
    tzset();
}

ScopedTimeZone::~ScopedTimeZone() {
    if (previous_) {
        setenv("TZ", previous_->c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

}  // namespace quillory
