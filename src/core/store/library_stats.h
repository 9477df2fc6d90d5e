// The totals of a library, read from its 15-minute slot counters.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace quillory {

struct LibraryStats {
    std::int64_t count = 0;                           // memories
    std::int64_t bytes = 0;                           // sum of their stored sizes
    std::vector<std::string> apps;                    // distinct application names, alphabetical
    std::map<double, std::int64_t> days;              // local day start -> memories that day
    std::map<std::string, std::string> bundles;       // application name -> bundle identifier

    bool operator==(const LibraryStats&) const = default;
};

}  // namespace quillory
