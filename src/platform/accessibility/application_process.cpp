#include "platform/accessibility/application_process.h"

#include "core/capture/process_table.h"

#include <QString>

#include <filesystem>
#include <set>
#include <string>
#include <system_error>

namespace quillory::accessibility {
namespace {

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
        if (wanted.contains(folded(program))) found.push_back(pid);
    }
    return found;
}

std::vector<std::int32_t> processesNamed(const std::vector<std::string>& names) {
    std::vector<std::pair<std::int32_t, std::string>> programs;
    for (const std::int32_t pid : processesOfThisUser()) {
        // The program's file, else its short name (which the kernel cuts at 15 bytes).
        std::error_code unreadable;
        const auto program = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", unreadable);
        if (!unreadable) {
            programs.emplace_back(pid, program.filename().string());
        } else if (auto command = processFile(pid, "comm")) {
            if (!command->empty() && command->back() == '\n') command->pop_back();
            programs.emplace_back(pid, *command);
        }
    }
    return processesNamedIn(programs, names);
}

}  // namespace quillory::accessibility
