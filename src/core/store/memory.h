// One saved screenshot.
#pragma once

#include "core/time/local_calendar.h"

#include <cstdint>
#include <optional>
#include <string>

namespace quillory {

struct Memory {
    std::string id;         // a UUID string for captured screenshots
    double timestamp = 0;   // seconds since 1970
    std::string appName;
    std::string bundleID;   // empty when unknown
    std::string text;       // recognised text
    std::string filename;   // picture file in the library's Images folder
    std::int64_t bytes = 0; // size of the stored file (sealed size when sealed)
    std::string title;      // cleaned window title, empty when none
    std::string link;       // page address, empty when none

    // Whether the memory falls on the day holding `day` (both ends of the day included)
    // and belongs to `app` (exact, case-sensitive); an absent filter always matches.
    bool isWithin(std::optional<double> day, const std::optional<std::string>& app,
                  const Calendar& calendar = Calendar()) const;

    // All nine fields equal; strings under canonical equivalence.
    bool operator==(const Memory& other) const;
};

}  // namespace quillory
