/*
 * Turns an instant in seconds since 1970 into text for people through ICU, either from a date and
 * time style pair or from a pattern ICU picks for a skeleton. Both public formatters resolve the
 * locale first, where an empty one means dateLocale(), which reads the environment and falls back
 * to POSIX English for languages ICU lacks. They then build an ICU formatter and pass it to
 * formatLocally, which installs a fixed offset taken from Calendar for that instant before
 * writing. When ICU cannot build the formatter, the result is an empty string.
 */
#include "core/time/date_format.h"

#include "core/time/local_calendar.h"

#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/simpletz.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace quillory {
namespace {

icu::DateFormat::EStyle icuStyle(DateStyle style) {
    switch (style) {
    case DateStyle::none: return icu::DateFormat::kNone;
    case DateStyle::shortened: return icu::DateFormat::kShort;
    case DateStyle::medium: return icu::DateFormat::kMedium;
    case DateStyle::longer: return icu::DateFormat::kLong;
    case DateStyle::full: return icu::DateFormat::kFull;
    }
    // Reached only by a DateStyle value outside the five enumerators, for instance one made by a
    // cast.
    return icu::DateFormat::kNone;
}

icu::Locale icuLocale(std::string_view locale) {
    // A string_view need not end in a NUL, so a non-empty locale is copied into a std::string to
    // get one.
    return icu::Locale(locale.empty() ? dateLocale().c_str() : std::string(locale).c_str());
}

// Formats in the local zone: ICU gets the offset of that instant from the system database.
std::string formatLocally(icu::DateFormat& format, double t) {
    const long offset = Calendar().utcOffset(t);
    // ICU counts in milliseconds: an offset of +3600 seconds becomes 3600000.
    format.adoptTimeZone(new icu::SimpleTimeZone(static_cast<std::int32_t>(offset * 1000), "Local"));
    icu::UnicodeString text;
    format.format(t * 1000.0, text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

// The locale itself when ICU holds data for its language, else POSIX English: ICU would
// write an unknown one in its root locale, with abbreviated weekday names and numeric months.
std::string knownOrPosix(const std::string& id) {
    static constexpr const char* posix = "en_US_POSIX";
    const icu::Locale wanted(id.c_str());
    if (wanted.isBogus() || !*wanted.getLanguage()) return posix;
    std::int32_t count = 0;
    const icu::Locale* available = icu::Locale::getAvailableLocales(count);
    // Only the language is compared, so "fr_XX" is kept when ICU lists any French locale.
    for (std::int32_t i = 0; i < count; ++i) {
        if (std::strcmp(available[i].getLanguage(), wanted.getLanguage()) == 0) return id;
    }
    return posix;
}

}  // namespace

std::string dateLocale() {
    for (const char* name : {"LC_ALL", "LC_TIME", "LANG"}) {
        const char* value = std::getenv(name);
        if (!value || !*value) continue;
        std::string id(value);
        // Drops the encoding and modifier: "de_DE.UTF-8@euro" becomes "de_DE".
        id = id.substr(0, id.find_first_of(".@"));
        // Skipping moves on to the next variable: LC_ALL=C with LANG=fr_FR.UTF-8 gives "fr_FR".
        if (id.empty() || id == "C" || id == "POSIX") continue;
        return knownOrPosix(id);
    }
    // ICU takes a variable that is set but empty for its root locale.
    return knownOrPosix(icu::Locale::getDefault().getName());
}

std::string formatDateTime(double t, DateStyle date, DateStyle time, std::string_view locale) {
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createDateTimeInstance(icuStyle(date), icuStyle(time), icuLocale(locale)));
    // createDateTimeInstance gives null when it fails.
    if (!format) return {};
    return formatLocally(*format, t);
}

std::string formatSkeleton(double t, std::string_view skeleton, std::string_view locale) {
    const icu::Locale where = icuLocale(locale);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(icu::DateTimePatternGenerator::createInstance(where, status));
    // Both the status and the pointer are checked before the generator is used.
    if (U_FAILURE(status) || !generator) return {};
    const icu::UnicodeString pattern = generator->getBestPattern(
        icu::UnicodeString::fromUTF8(icu::StringPiece(skeleton.data(), static_cast<std::int32_t>(skeleton.size()))),
        UDATPG_MATCH_ALL_FIELDS_LENGTH, status);
    if (U_FAILURE(status)) return {};
    icu::SimpleDateFormat format(pattern, where, status);
    if (U_FAILURE(status)) return {};
    return formatLocally(format, t);
}

}  // namespace quillory
