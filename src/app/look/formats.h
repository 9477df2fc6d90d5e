// Dates, times, counts, lists and byte sizes as the views write them, in the current locale.
// Dates and times are local, with offsets from the system tz database (the core's calendar
// kit), never from ICU's own zone data; date fields come from ICU's pattern generator. The
// locale is the environment's: LC_ALL, then LC_TIME for dates, LC_NUMERIC for numbers and
// sizes, LC_MESSAGES for lists, then LANG.
// Instants are seconds since 1970.
#pragma once

#include "core/time/date_format.h"

#include <QString>
#include <QStringList>

namespace quillory::Formats {

// A time of day without a date: hours and minutes on the locale's 12- or 24-hour clock
// ("2:07 PM", "14:07"), or with seconds too ("2:07:05 PM").
QString time(double t);
QString timeWithSeconds(double t);

// A date and a time in the locale's styles, combined as the locale combines them; a style of
// DateStyle::none leaves that half out ("Mar 5, 2026, 2:07 PM").
QString dateTime(double t, DateStyle date, DateStyle time);

// The fields of a Unicode date skeleton in the locale's order and punctuation.
QString skeleton(double t, const char* skeleton);
QString monthDay(double t);         // MMMMd: "March 5"
QString shortMonthDay(double t);    // MMMd: "Mar 5"
QString weekdayDayMonth(double t);  // EEEEMMMMd: "Thursday, March 5"
QString monthYear(double t);        // yMMMM: "March 2026"
// The hour alone, as the locale writes it: "3 PM" in English, "15 Uhr" in German.
QString hour(double t);

// Whether the locale writes times on a 24-hour clock.
bool uses24HourClock();

// Where a day lies from `now`, by the local calendar.
enum class RelativeDay { today, yesterday, other };
RelativeDay relativeDay(double t, double now);

// A whole number with the locale's grouping ("12,345").
QString count(qint64 number);
// A fraction as a whole percentage ("57%" for 0.57).
QString percent(double fraction);
// A number with exactly `fractionDigits` digits after the locale's decimal separator, with
// its grouping ("1,234.5"); a value exactly halfway goes to the even digit.
QString decimal(double number, int fractionDigits);
// Items joined as the locale lists them, with "and" ("Mail, Slack, and Firefox").
QString list(const QStringList& items);
// A byte count as file managers write it ("4.7 GB"; "0 KB" for nothing).
QString byteSize(qint64 bytes);

}  // namespace quillory::Formats
