// This process's memory as Linux reports it, for benchmarks that measure what a structure
// keeps resident and the high-water mark of building it.
#pragma once

#include <fstream>
#include <string>

namespace quillory::bench {

// A field of /proc/self/status in kilobytes ("VmRSS", "VmHWM"); 0 when absent.
inline long statusKilobytes(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
    }
    return 0;
}

// Starts the resident high-water mark (VmHWM) again from the present resident size.
inline void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

}  // namespace quillory::bench
