#include "platform/accessibility/application_process.h"

#include "core/capture/process_table.h"

#include <QString>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>

namespace quillory::accessibility {
namespace {

using Places = std::function<std::optional<ProcessPlace>(std::int32_t)>;

// Up a process's forebears at most this many steps: further than any real tree goes.
constexpr int maximumAncestry = 64;

bool mapsHold(std::string_view maps, std::string_view library) {
    for (std::size_t at = maps.find(library); at != std::string_view::npos; at = maps.find(library, at + 1)) {
        // The file's own name, not a folder or a longer name that starts alike.
        if (at > 0 && maps[at - 1] == '/') return true;
    }
    return false;
}

std::string folded(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size())).toCaseFolded().toStdString();
}

// The file name at the end of a path.
std::string fileNameOf(std::string_view path) {
    const auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// The names a process's program is called by, as processesNamed() reads them.
std::vector<std::string> programNamesOf(std::int32_t pid) {
    std::vector<std::string> names;
    std::error_code unreadable;
    const auto program = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", unreadable);
    if (!unreadable) names.push_back(program.filename().string());
    if (auto command = processFile(pid, "comm")) {
        if (!command->empty() && command->back() == '\n') command->pop_back();
        names.push_back(*command);
    }
    if (const auto commandLine = processFile(pid, "cmdline")) {
        names.push_back(fileNameOf(std::string_view(*commandLine).substr(0, commandLine->find('\0'))));
    }
    return names;
}

// The whole numbers after `label` on its line of /proc/PID/status.
std::vector<std::int32_t> numbersOf(std::string_view status, std::string_view label) {
    std::vector<std::int32_t> numbers;
    for (std::size_t start = 0; start < status.size();) {
        const std::size_t end = std::min(status.find('\n', start), status.size());
        const std::string_view line = status.substr(start, end - start);
        start = end + 1;
        if (!line.starts_with(label)) continue;
        const char* at = line.data() + label.size();
        const char* const last = line.data() + line.size();
        while (at < last) {
            if (*at == ' ' || *at == '\t') {
                ++at;
                continue;
            }
            std::int32_t number = 0;
            const auto [next, failed] = std::from_chars(at, last, number);
            if (failed != std::errc()) break;
            numbers.push_back(number);
            at = next;
        }
        break;
    }
    return numbers;
}

// Whether `pid` descends from `forebear`.
bool descends(std::int32_t pid, std::int32_t forebear, const Places& placeOf) {
    for (int step = 0; step < maximumAncestry && pid > 1; ++step) {
        const auto place = placeOf(pid);
        if (!place) return false;
        pid = place->parent;
        if (pid == forebear) return true;
    }
    return false;
}

// What started the sandbox `pid` runs in: its nearest forebear outside the process's PID
// namespace. None for a process outside any sandbox (every forebear up to the first process
// shares its namespace), or where a forebear cannot be read.
std::optional<std::int32_t> sandboxStarter(std::int32_t pid, const Places& placeOf) {
    const auto own = placeOf(pid);
    if (!own || own->pidNamespace.empty()) return std::nullopt;
    for (std::int32_t at = own->parent, step = 0; step < maximumAncestry && at > 1; ++step) {
        const auto place = placeOf(at);
        if (!place || place->pidNamespace.empty()) return std::nullopt;
        if (place->pidNamespace != own->pidNamespace) return at;
        at = place->parent;
    }
    return std::nullopt;
}

}  // namespace

BusBridge busBridgeIn(std::string_view maps, std::string_view commandLine) {
    // Both hold back their pages until an assistive tool shows itself, and then join at the
    // next key press.
    if (mapsHold(maps, "libxul.so") || hasArgument(commandLine, "--force-renderer-accessibility"))
        return BusBridge::joinsOnInput;
    // GTK 2 loads its bridge only when GTK_MODULES names it (Debian's X sessions do; Wayland
    // sessions, and so Xwayland, do not): without it such a process counts as one that can never
    // show itself, so that GIMP 2.10 is recorded there, though a GTK 2 password prompt that does
    // not hold the keyboard is then kept.
    const bool bridge = mapsHold(maps, "libatk-bridge-2.0.so") || mapsHold(maps, "libgtk-4.so") ||
                        (mapsHold(maps, "libQt6Gui.so") && mapsHold(maps, "libQt6DBus.so")) ||
                        (mapsHold(maps, "libQt5Gui.so") && mapsHold(maps, "libQt5DBus.so"));
    return bridge ? BusBridge::loaded : BusBridge::none;
}

BusBridge busBridgeOf(std::int32_t pid) {
    if (pid <= 0) return BusBridge::unreadable;
    const auto maps = processFile(pid, "maps");
    const auto commandLine = processFile(pid, "cmdline");
    // A process of another user shows an empty map.
    if (!maps || !commandLine || maps->empty()) return BusBridge::unreadable;
    return busBridgeIn(*maps, *commandLine);
}

std::vector<std::int32_t> processesNamedIn(const std::vector<std::pair<std::int32_t, std::string>>& programs,
                                           const std::vector<std::string>& names) {
    std::set<std::string> wanted;
    for (const std::string& name : names) {
        if (name.empty()) continue;
        wanted.insert(folded(name));
        if (const auto dot = name.rfind('.'); dot != std::string::npos && dot + 1 < name.size())
            wanted.insert(folded(std::string_view(name).substr(dot + 1)));
    }
    std::vector<std::int32_t> found;
    for (const auto& [pid, program] : programs) {
        if (wanted.contains(folded(program)) && std::find(found.begin(), found.end(), pid) == found.end())
            found.push_back(pid);
    }
    return found;
}

std::vector<std::int32_t> processesNamed(const std::vector<std::string>& names) {
    std::vector<std::pair<std::int32_t, std::string>> programs;
    for (const std::int32_t pid : processesOfThisUser()) {
        for (std::string& name : programNamesOf(pid)) programs.emplace_back(pid, std::move(name));
    }
    return processesNamedIn(programs, names);
}

std::optional<ProcessPlace> placeOf(std::int32_t pid) {
    if (pid <= 0) return std::nullopt;
    const auto status = processFile(pid, "status");
    if (!status) return std::nullopt;
    const auto parent = numbersOf(*status, "PPid:");
    if (parent.size() != 1) return std::nullopt;
    // Kernels before 4.1 tell no NSpid: such a process has its own number only.
    const auto numbers = numbersOf(*status, "NSpid:");
    ProcessPlace place{parent.front(), numbers.empty() ? pid : numbers.back(), {}};
    std::error_code unreadable;
    const auto space = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/ns/pid", unreadable);
    if (!unreadable) place.pidNamespace = space.string();
    return place;
}

bool mayShowForIn(std::int32_t connection, std::int32_t window, const Places& placeOf) {
    if (connection <= 0 || window <= 0) return false;
    if (connection == window) return true;
    const auto place = placeOf(connection);
    if (!place) return false;
    if (place->ownNumber == window || descends(connection, window, placeOf)) return true;
    const auto starter = sandboxStarter(window, placeOf);
    return starter && descends(connection, *starter, placeOf);
}

bool mayShowFor(std::int32_t connection, std::int32_t window) { return mayShowForIn(connection, window, placeOf); }

}  // namespace quillory::accessibility
