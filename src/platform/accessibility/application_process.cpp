#include "platform/accessibility/application_process.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>

namespace quillory::accessibility {
namespace {

std::optional<std::string> readProcFile(std::int32_t pid, const char* name) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/" + name, std::ios::binary);
    if (!file) return std::nullopt;
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) return std::nullopt;
    return text;
}

bool mapsHold(std::string_view maps, std::string_view library) {
    for (std::size_t at = maps.find(library); at != std::string_view::npos; at = maps.find(library, at + 1)) {
        // The file's own name, not a folder or a longer name that starts alike.
        if (at > 0 && maps[at - 1] == '/') return true;
    }
    return false;
}

// The parent of a process from /proc/PID/stat, whose second field (the command in
// parentheses) may itself hold spaces and parentheses.
std::optional<std::int32_t> parentOf(std::int32_t pid) {
    const auto stat = readProcFile(pid, "stat");
    if (!stat) return std::nullopt;
    const auto close = stat->rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::istringstream rest(stat->substr(close + 1));
    char state = 0;
    std::int32_t parent = 0;
    if (!(rest >> state >> parent)) return std::nullopt;
    return parent;
}

}  // namespace

BusBridge busBridgeIn(std::string_view maps, std::string_view commandLine) {
    const bool bridge = mapsHold(maps, "libatk-bridge-2.0.so") || mapsHold(maps, "libgtk-4.so") ||
                        (mapsHold(maps, "libQt6Gui.so") && mapsHold(maps, "libQt6DBus.so")) ||
                        (mapsHold(maps, "libQt5Gui.so") && mapsHold(maps, "libQt5DBus.so"));
    if (bridge) return BusBridge::loaded;
    for (std::size_t start = 0; start < commandLine.size();) {
        const std::size_t end = std::min(commandLine.find('\0', start), commandLine.size());
        if (commandLine.substr(start, end - start) == "--force-renderer-accessibility") return BusBridge::loaded;
        start = end + 1;
    }
    return BusBridge::none;
}

BusBridge busBridgeOf(std::int32_t pid) {
    if (pid <= 0) return BusBridge::unreadable;
    const auto maps = readProcFile(pid, "maps");
    const auto commandLine = readProcFile(pid, "cmdline");
    // A process of another user shows an empty map.
    if (!maps || !commandLine || maps->empty()) return BusBridge::unreadable;
    return busBridgeIn(*maps, *commandLine);
}

bool descendsFrom(std::int32_t pid, std::int32_t ancestor) {
    if (ancestor <= 1) return false;
    // The chain of parents is short; the bound only guards against a table read while it changes.
    for (int step = 0; step < 64 && pid > 1; ++step) {
        if (pid == ancestor) return true;
        const auto parent = parentOf(pid);
        if (!parent) return false;
        pid = *parent;
    }
    return false;
}

}  // namespace quillory::accessibility
