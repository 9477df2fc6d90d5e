#include "core/text/counts.h"

#include <unicode/numberformatter.h>

#include <cstdlib>
#include <string_view>

namespace quillory::text {

icu::Locale environmentLocale(const char* category) {
    for (const char* name : {"LC_ALL", category, "LANG"}) {
        const char* value = std::getenv(name);
        if (!value || !*value) continue;
        std::string id(value);
        id = id.substr(0, id.find_first_of(".@"));
        if (id.empty() || id == "C" || id == "POSIX") continue;
        return icu::Locale(id.c_str());
    }
    // ICU would take C or POSIX for POSIX English, which writes 172523 where the texts around
    // it are English: they group as English does.
    const icu::Locale fallback = icu::Locale::getDefault();
    if (std::string_view(fallback.getVariant()) == "POSIX") return icu::Locale("en");
    return fallback;
}

std::string formattedCount(std::int64_t number) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString text =
        icu::number::NumberFormatter::withLocale(environmentLocale("LC_NUMERIC")).formatInt(number, status).toString(status);
    if (U_FAILURE(status)) return std::to_string(number);
    std::string out;
    text.toUTF8String(out);
    return out;
}

}  // namespace quillory::text
