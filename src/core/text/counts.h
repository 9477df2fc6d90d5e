// Whole numbers as every window and status writes them: with the grouping of the locale the
// environment asks numbers in (LC_ALL, then LC_NUMERIC, then LANG; "C" and "POSIX" give ICU's
// default, and English where that is POSIX's), "12,345" in English, "12.345" in German.
#pragma once

#include <unicode/locid.h>

#include <cstdint>
#include <string>

namespace quillory::text {

// The locale of a category from the environment: LC_ALL, then the category's own variable
// ("LC_NUMERIC", "LC_TIME"), then LANG. ICU's own default would take an empty LC_ALL for the
// root locale.
icu::Locale environmentLocale(const char* category);

std::string formattedCount(std::int64_t number);

}  // namespace quillory::text
