// What the process table tells of an application's process, for the question whether its
// focused object is a password field: whether it could show itself on the accessibility bus,
// and which processes it started (a page of a web view may be served by one of them).
#pragma once

#include <cstdint>
#include <string_view>

namespace quillory::accessibility {

// Whether a process carries the accessibility bridge of its toolkit.
enum class BusBridge {
    none,        // it cannot show itself on the bus (a terminal drawn by its own code)
    loaded,      // it could, though it may not have joined
    unreadable,  // its process cannot be read (it ended, or belongs to another user)
};

// From /proc/PID/maps and /proc/PID/cmdline.
BusBridge busBridgeOf(std::int32_t pid);
// From the text of a process's maps and its NUL-separated command line: GTK 3's bridge (loaded
// by GTK 3 itself, Firefox, Chromium and Electron), GTK 4 (whose bridge is built in), Qt's GUI
// with its D-Bus module, or a command line that asks for accessibility.
BusBridge busBridgeIn(std::string_view maps, std::string_view commandLine);

// Whether process `pid` is `ancestor` or descends from it, by the parents /proc names.
bool descendsFrom(std::int32_t pid, std::int32_t ancestor);

}  // namespace quillory::accessibility
