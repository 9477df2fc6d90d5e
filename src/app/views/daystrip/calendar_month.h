// The arithmetic of the month calendar, free of widgets: the start and length of a month,
// moving by months, the blanks before the first day, the weekday row in the locale's order
// and the shading of a day by its count.
#pragma once

#include "core/time/local_calendar.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace quillory {

// How a locale writes weeks: the day they start on (1 = Sunday ... 7 = Saturday) and the
// narrow standalone weekday names, Sunday first ("S", "M", "T", ... in English).
struct WeekStyle {
    int firstWeekday = 1;
    std::array<QString, 7> narrowWeekdays;

    // The week of a locale; an empty one means the locale dates are written in.
    static WeekStyle ofLocale(const std::string& locale = {});
};

namespace CalendarMonth {

// The start of the month that holds `t`.
double first(double t, const Calendar& calendar);
// The number of days of the month that holds `t`.
int dayCount(double t, const Calendar& calendar);
// The same wall time `months` months later (earlier when negative), the day of the month cut
// down to the target month's length; none beyond the calendar's years.
std::optional<double> moved(double t, int months, const Calendar& calendar);
// The start of day `day` (from 1) of the month that starts at `first`.
double dayStart(double first, int day, const Calendar& calendar);
// Whether two instants lie in the same month.
bool sameMonth(double a, double b, const Calendar& calendar);

// The empty cells before the first day of the month that starts at `first`.
int leadingBlanks(double first, int firstWeekday, const Calendar& calendar);
// The weekday names in the order of the grid's columns.
QStringList weekdayRow(const WeekStyle& week);

// The accent's opacity behind a day with `count` screenshots: 0.16 for one, 0.02 more for
// each further one, at most 0.65; 0 for none.
double shade(std::int64_t count);

}  // namespace CalendarMonth
}  // namespace quillory
