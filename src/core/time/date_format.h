// Dates and times written for people, in a locale's own styles and in the local time zone.
// The offset comes from the system tz database (Calendar), never from ICU's zone data.
#pragma once

#include <string>
#include <string_view>

namespace quillory {

// ICU's date and time styles; `none` leaves that half out.
enum class DateStyle { none, shortened, medium, longer, full };

// The locale people's dates are written in: LC_ALL, else LC_TIME, else LANG (without the
// encoding), else ICU's default. "C" and "POSIX" count as unset; a locale whose language ICU
// does not know, or an empty one, gives POSIX English ("en_US_POSIX").
std::string dateLocale();

// `t` (seconds since 1970) in the local zone, e.g. "Mar 5, 2026, 2:07 PM" for en_US with
// medium date and shortened time. An empty locale means dateLocale().
std::string formatDateTime(double t, DateStyle date, DateStyle time, std::string_view locale = {});

// `t` in the local zone in the locale's own pattern for the fields of an ICU skeleton, with
// the skeleton's field widths kept: "HHmm" gives "21:07" in en_US, "EEEE" the weekday's name.
std::string formatSkeleton(double t, std::string_view skeleton, std::string_view locale = {});

}  // namespace quillory
