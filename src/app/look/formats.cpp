/*
 * Formats values for the views, handing dates, times, counts and byte sizes to the core's helpers
 * and formatting decimals, percentages and lists with ICU in the environment's locale. ICU's
 * failures fall back to plain Qt text, so a locale ICU cannot serve still yields a result.
 */
#include "app/look/formats.h"

#include "core/text/counts.h"
#include "core/text/file_size.h"
#include "core/time/local_calendar.h"

#include <unicode/dtptngen.h>
#include <unicode/listformatter.h>
#include <unicode/locid.h>
#include <unicode/numberformatter.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace quillory::Formats {
namespace {

// Both types hold 16-bit UTF-16 units, so the buffer is read as QChar with its length, needing no
// terminator.
QString fromUnicode(const icu::UnicodeString& text) {
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

icu::UnicodeString toUnicode(const QString& text) {
    return icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()), static_cast<int32_t>(text.size()));
}

using text::environmentLocale;

icu::Locale numberLocale() { return environmentLocale("LC_NUMERIC"); }

}  // namespace

// The date half is DateStyle::none; the time half is shortened here and medium, with seconds,
// below.
QString time(double t) { return dateTime(t, DateStyle::none, DateStyle::shortened); }

QString timeWithSeconds(double t) { return dateTime(t, DateStyle::none, DateStyle::medium); }

QString dateTime(double t, DateStyle date, DateStyle time) {
    return QString::fromStdString(formatDateTime(t, date, time));
}

QString skeleton(double t, const char* skeleton) { return QString::fromStdString(formatSkeleton(t, skeleton)); }

QString monthDay(double t) { return skeleton(t, "MMMMd"); }
QString shortMonthDay(double t) { return skeleton(t, "MMMd"); }
QString weekdayDayMonth(double t) { return skeleton(t, "EEEEMMMMd"); }
QString monthYear(double t) { return skeleton(t, "yMMMM"); }
// The skeleton "j" asks for the hour on the locale's preferred clock.
QString hour(double t) { return skeleton(t, "j"); }

bool uses24HourClock() {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale(dateLocale().c_str());
    std::unique_ptr<icu::DateTimePatternGenerator> generator(icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_FAILURE(status) || !generator) return false;
    // A pattern using H (0 to 23) or k (1 to 24) is a 24-hour clock; any ICU failure counts as
    // 12-hour.
    const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(u"j"), status);
    if (U_FAILURE(status)) return false;
    return pattern.indexOf(u'H') >= 0 || pattern.indexOf(u'k') >= 0;
}

RelativeDay relativeDay(double t, double now) {
    // Comparing civil dates, 23:59 and 00:01 of the next day are a day apart; a t after now's day
    // is other.
    const Calendar calendar;
    const CivilDate day = calendar.date(t);
    const CivilDate today = calendar.date(now);
    if (day == today) return RelativeDay::today;
    if (day == Calendar::addDays(today, -1)) return RelativeDay::yesterday;
    return RelativeDay::other;
}

QString count(qint64 number) { return QString::fromStdString(text::formattedCount(number)); }

QString decimal(double number, int fractionDigits) {
    UErrorCode status = U_ZERO_ERROR;
    // Half-even: decimal(2.25, 1) gives 2.2 and decimal(2.75, 1) gives 2.8; on failure
    // QString::number writes '.' with no grouping.
    const icu::UnicodeString text = icu::number::NumberFormatter::withLocale(numberLocale())
                                        .precision(icu::number::Precision::fixedFraction(fractionDigits))
                                        .roundingMode(UNUM_ROUND_HALFEVEN)
                                        .formatDouble(number, status)
                                        .toString(status);
    if (U_FAILURE(status)) return QString::number(number, 'f', fractionDigits);
    return fromUnicode(text);
}

QString percent(double fraction) {
    UErrorCode status = U_ZERO_ERROR;
    // Scaled by 100 and rounded to a whole number before the sign goes on: 0.574 gives 57%, 1.5
    // gives 150%.
    const icu::UnicodeString text = icu::number::NumberFormatter::withLocale(numberLocale())
                                        .unit(icu::NoUnit::percent())
                                        .scale(icu::number::Scale::powerOfTen(2))
                                        .precision(icu::number::Precision::integer())
                                        .formatDouble(fraction, status)
                                        .toString(status);
    if (U_FAILURE(status)) return QString::number(qRound(fraction * 100)) + QLatin1Char('%');
    return fromUnicode(text);
}

QString list(const QStringList& items) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::ListFormatter> formatter(
        icu::ListFormatter::createInstance(environmentLocale("LC_MESSAGES"), ULISTFMT_TYPE_AND, ULISTFMT_WIDTH_WIDE, status));
    // Without a formatter, or when formatting fails, the items are joined with ", " and no "and".
    if (U_FAILURE(status) || !formatter) return items.join(QStringLiteral(", "));
    std::vector<icu::UnicodeString> parts;
    parts.reserve(static_cast<std::size_t>(items.size()));
    for (const QString& item : items) parts.push_back(toUnicode(item));
    icu::UnicodeString text;
    formatter->format(parts.data(), static_cast<int32_t>(parts.size()), text, status);
    if (U_FAILURE(status)) return items.join(QStringLiteral(", "));
    return fromUnicode(text);
}

QString byteSize(qint64 bytes) {
    return QString::fromStdString(text::formattedFileSize(bytes, numberLocale().getName()));
}

}  // namespace quillory::Formats
