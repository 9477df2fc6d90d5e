/*
 * Turns a signed byte count into a short decimal-unit label. Counts below 1000 are shown as bytes;
 * larger counts are divided by 1000 per step from KB up to EB. Each step is rounded half-up to
 * that unit's fraction digits, and the result is printed by ICU in the given or default locale
 * without digit grouping. Rounding happens before the unit is chosen, so a value that rounds up to
 * 1000 moves on to the next unit.
 */
#include "core/text/file_size.h"

#include <unicode/locid.h>
#include <unicode/numberformatter.h>

#include <array>
#include <cmath>
#include <stdexcept>

namespace quillory::text {
namespace {

struct Unit {
    const char* name;
    int fractionDigits;
};

// A unit's fraction digits set both the rounding in format and the maximum digits ICU prints, so
// the two agree.
constexpr std::array<Unit, 6> units{{
    {"KB", 0}, {"MB", 1}, {"GB", 2}, {"TB", 2}, {"PB", 2}, {"EB", 2},
}};

std::string number(double value, int fractionDigits, const icu::Locale& locale) {
    UErrorCode status = U_ZERO_ERROR;
    const auto text = icu::number::NumberFormatter::withLocale(locale)
                          .precision(icu::number::Precision::maxFraction(fractionDigits))
                          .roundingMode(UNUM_ROUND_HALFUP)
                          .grouping(UNUM_GROUPING_OFF)
                          .formatDouble(value, status)
                          .toString(status);
    if (U_FAILURE(status)) throw std::runtime_error(u_errorName(status));
    std::string out;
    text.toUTF8String(out);
    return out;
}

std::string format(std::int64_t bytes, const icu::Locale& locale) {
    if (bytes == 0) return number(0, 0, locale) + " KB";
    // The magnitude as a double: exact enough at every scale and safe for INT64_MIN.
    const double sign = bytes < 0 ? -1.0 : 1.0;
    const double magnitude = std::abs(static_cast<double>(bytes));
    if (magnitude < 1000) {
        return number(sign * magnitude, 0, locale) + (magnitude == 1 ? " byte" : " bytes");
    }
    double scaled = magnitude / 1000;
    for (std::size_t i = 0; i < units.size(); ++i) {
        const double step = std::pow(10.0, units[i].fractionDigits);
        // Example: 4,700,000 bytes give 4700 KB, which is not below 1000, so the value is divided
        // again to 4.7 and shown as 4.7 MB. EB is taken whatever its size, because the int64 range
        // ends near 9.2 EB.
        const double rounded = std::round(scaled * step) / step;
        // 999,500 bytes round to 1000 KB: show them as 1 MB instead.
        if (rounded < 1000 || i + 1 == units.size()) {
            return number(sign * rounded, units[i].fractionDigits, locale) + " " + units[i].name;
        }
        scaled /= 1000;
    }
    return {};
}

}  // namespace

std::string formattedFileSize(std::int64_t bytes) {
    return format(bytes, icu::Locale::getDefault());
}

std::string formattedFileSize(std::int64_t bytes, const char* locale) {
    return format(bytes, icu::Locale(locale));
}

}  // namespace quillory::text
