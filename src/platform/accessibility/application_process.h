// What the process table tells of an application's process, for the question whether its
// focused object is a password field: whether it could show itself on the accessibility bus,
// which processes of this user a window that names none may belong to, and which processes
// may show on the bus what a window of another process holds.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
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
// window's class), letter case aside; a reverse-domain id counts by its last part too. A
// program is called by the name of its file, by the kernel's short name of it (the name it was
// started by: a link's, as python3 for python3.11) and by the file name of its first argument
// (which a launcher or an interpreter may set).
std::vector<std::int32_t> processesNamed(const std::vector<std::string>& names);
// The same, from the names of the processes' programs, each beside its process id (a process
// may come with several).
std::vector<std::int32_t> processesNamedIn(const std::vector<std::pair<std::int32_t, std::string>>& programs,
                                           const std::vector<std::string>& names);

// Where a process stands among the others: its parent, the number the PID namespace it runs in
// gives it (its own number outside any), and that namespace; empty where it cannot be read.
struct ProcessPlace {
    std::int32_t parent = 0;
    std::int32_t ownNumber = 0;
    std::string pidNamespace;
};
// From /proc/PID/status and /proc/PID/ns/pid; none when the process cannot be read.
std::optional<ProcessPlace> placeOf(std::int32_t pid);

// Whether process `connection`, behind a connection to the accessibility bus, may show there
// what a window of process `window` holds: it is the window's process as the PID namespace that
// runs it numbers it (the number the window gave), it descends from the window's process (a web
// engine's page process, or the proxy that one reaches the bus through), or it descends from
// what started the sandbox the window's process runs in (the proxy Flatpak starts beside its
// sandbox). Another program started beside the window's process, by the same shell or session,
// does not.
bool mayShowFor(std::int32_t connection, std::int32_t window);
// The same, from the places `placeOf` tells.
bool mayShowForIn(std::int32_t connection, std::int32_t window,
                  const std::function<std::optional<ProcessPlace>(std::int32_t)>& placeOf);

}  // namespace quillory::accessibility
