// What the process table tells of an application's process, for the question whether its
// focused object is a password field: whether it could show itself on the accessibility bus,
// and which processes of this user a window that names none may belong to.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillory::accessibility {

// Whether a process carries the accessibility bridge of its toolkit.
enum class BusBridge {
    none,          // it cannot show itself on the bus (a terminal drawn by its own code)
    loaded,        // it could, though it may not have joined; it joins only when started again
    joinsOnInput,  // it could, and joins once something is typed in it (Firefox, Chromium asked to)
    unreadable,    // its process cannot be read (it ended, or belongs to another user)
};

// From /proc/PID/maps and /proc/PID/cmdline.
BusBridge busBridgeOf(std::int32_t pid);
// From the text of a process's maps and its NUL-separated command line: GTK 3's bridge (loaded
// by GTK 3 itself, Firefox, Chromium and Electron), GTK 4 (whose bridge is built in), Qt's GUI
// with its D-Bus module, or a command line that asks for accessibility.
BusBridge busBridgeIn(std::string_view maps, std::string_view commandLine);

// The processes of this user whose program is called by one of `names` (an application id, a
// window's class), letter case aside; a reverse-domain id counts by its last part too.
std::vector<std::int32_t> processesNamed(const std::vector<std::string>& names);
// The same, from the program names of the processes, each beside its process id.
std::vector<std::int32_t> processesNamedIn(const std::vector<std::pair<std::int32_t, std::string>>& programs,
                                           const std::vector<std::string>& names);

}  // namespace quillory::accessibility
