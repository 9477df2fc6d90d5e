/*
 * Date arithmetic behind the month grid, built on the shared Calendar type. WeekStyle::ofLocale
 * asks ICU for a locale's first weekday and narrow weekday names, and keeps a Sunday start and
 * English letters for whatever ICU cannot give. The CalendarMonth functions turn an instant into
 * its month's start, length, day starts and neighbouring months. leadingBlanks and weekdayRow both
 * read the week style's first weekday, so the grid's columns and header names line up only when
 * one WeekStyle feeds both.
 */
#include "app/views/daystrip/calendar_month.h"

#include "core/time/date_format.h"

#include <unicode/calendar.h>
#include <unicode/dtfmtsym.h>
#include <unicode/locid.h>

#include <algorithm>
#include <memory>

namespace quillory {

namespace {

// The fallback names, Sunday first, kept wherever ICU fails or gives an empty name.
constexpr std::array<const char*, 7> englishNarrowWeekdays = {"S", "M", "T", "W", "T", "F", "S"};

bool isLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Month runs 1 to 12; February gets 29 days in leap years, so daysIn(2024, 2) is 29.
int daysIn(int year, int month) {
    static constexpr std::array<int, 12> days = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && isLeap(year)) return 29;
    return days[static_cast<std::size_t>(month - 1)];
}

}  // namespace

WeekStyle WeekStyle::ofLocale(const std::string& locale) {
    WeekStyle week;
    for (std::size_t i = 0; i < 7; ++i) week.narrowWeekdays[i] = QString::fromLatin1(englishNarrowWeekdays[i]);
    const icu::Locale where((locale.empty() ? dateLocale() : locale).c_str());

    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(where, status));
    if (U_SUCCESS(status) && calendar) {
        const int first = calendar->getFirstDayOfWeek(status);
        // A value outside ICU's 1 to 7 keeps the default Sunday start.
        if (U_SUCCESS(status) && first >= 1 && first <= 7) week.firstWeekday = first;
    }

    status = U_ZERO_ERROR;
    const icu::DateFormatSymbols symbols(where, status);
    if (U_FAILURE(status)) return week;
    std::int32_t count = 0;
    // Indexed by ICU's weekday numbers: 1 = Sunday ... 7 = Saturday.
    const icu::UnicodeString* names =
        symbols.getWeekdays(count, icu::DateFormatSymbols::STANDALONE, icu::DateFormatSymbols::NARROW);
    // Names are read from indexes 1 to 7, so fewer than eight entries leaves all the English
    // letters.
    if (!names || count < 8) return week;
    for (std::size_t i = 0; i < 7; ++i) {
        const icu::UnicodeString& name = names[i + 1];
        if (name.isEmpty()) continue;
        week.narrowWeekdays[i] = QString(reinterpret_cast<const QChar*>(name.getBuffer()), name.length());
    }
    return week;
}

namespace CalendarMonth {

double first(double t, const Calendar& calendar) {
    CivilDate date = calendar.date(t);
    date.day = 1;
    return calendar.startOf(date);
}

int dayCount(double t, const Calendar& calendar) {
    const CivilDate date = calendar.date(t);
    return daysIn(date.year, date.month);
}

std::optional<double> moved(double t, int months, const Calendar& calendar) {
    const WallTime wall = calendar.wallTime(t);
    // Months counted from year 0: March 2026 plus 11 gives 2026*12 + 2 + 11 = 24325, which is year
    // 2027, month 24325 % 12 + 1 = 2. An index under 12, negatives included, falls before year 1
    // and is refused.
    const long index = static_cast<long>(wall.date.year) * 12 + (wall.date.month - 1) + months;
    const long year = index / 12;
    if (index < 12 || year > 9999) return std::nullopt;
    CivilDate target{static_cast<int>(year), static_cast<int>(index % 12) + 1, 1};
    // January 31 moved by one month lands on February 28, or 29 in a leap year.
    target.day = std::min(wall.date.day, daysIn(target.year, target.month));
    return calendar.instant(target, wall.hour, wall.minute, wall.second);
}

double dayStart(double first, int day, const Calendar& calendar) {
    CivilDate date = calendar.date(first);
    date.day = day;
    return calendar.startOf(date);
}

bool sameMonth(double a, double b, const Calendar& calendar) {
    const CivilDate one = calendar.date(a);
    const CivilDate other = calendar.date(b);
    return one.year == other.year && one.month == other.month;
}

int leadingBlanks(double first, int firstWeekday, const Calendar& calendar) {
    // WallTime counts weekdays from 0 = Sunday, the week style from 1 = Sunday.
    const int weekday = calendar.wallTime(first).weekday + 1;
    // A month starting on a Wednesday (weekday 4 here) with a Monday start (2) gets (4 - 2 + 7) %
    // 7 = 2 blanks.
    return (weekday - firstWeekday + 7) % 7;
}

QStringList weekdayRow(const WeekStyle& week) {
    QStringList row;
    for (int column = 0; column < 7; ++column) {
        // With firstWeekday 2 the columns read Monday (index 1) through Sunday (index 0).
        row.append(week.narrowWeekdays[static_cast<std::size_t>((column + week.firstWeekday - 1) % 7)]);
    }
    return row;
}

double shade(std::int64_t count) {
    if (count < 1) return 0;
    // The cap is reached from 26 on: 25 gives 0.64, 26 would give 0.66.
    return std::min(static_cast<double>(count) / 50 + 0.14, 0.65);
}

}  // namespace CalendarMonth
}  // namespace quillory
