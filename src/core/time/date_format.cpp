#include "core/time/date_format.h"

#include "core/time/local_calendar.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/simpletz.h>

#include <cstdlib>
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
    return icu::DateFormat::kNone;
}

}  // namespace

std::string dateLocale() {
    for (const char* name : {"LC_ALL", "LC_TIME", "LANG"}) {
        const char* value = std::getenv(name);
        if (!value || !*value) continue;
        std::string id(value);
        id = id.substr(0, id.find_first_of(".@"));
        if (id.empty() || id == "C" || id == "POSIX") continue;
        return id;
    }
    return icu::Locale::getDefault().getName();
}

std::string formatDateTime(double t, DateStyle date, DateStyle time, std::string_view locale) {
    const icu::Locale where(locale.empty() ? dateLocale().c_str() : std::string(locale).c_str());
    std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateTimeInstance(icuStyle(date), icuStyle(time), where));
    if (!format) return {};
    const long offset = Calendar().utcOffset(t);
    format->adoptTimeZone(new icu::SimpleTimeZone(static_cast<std::int32_t>(offset * 1000), "Local"));
    icu::UnicodeString text;
    format->format(t * 1000.0, text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

}  // namespace quillory
