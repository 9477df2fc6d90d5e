// What /proc tells of the processes of this machine, for the layers that find which process
// shows a window or serves a display: the processes of this user, a file of one process, and
// the arguments of a command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillory {

// The processes of this user; empty when /proc cannot be listed.
std::vector<std::int32_t> processesOfThisUser();
// Whether process `pid` runs as this user.
bool isProcessOfThisUser(std::int32_t pid);
// /proc/PID/`name` whole; none when it cannot be read (the process ended, or belongs to
// another user).
std::optional<std::string> processFile(std::int32_t pid, const char* name);
// Whether `commandLine`, as /proc/PID/cmdline holds it (each argument ended by a NUL), holds
// `wanted` as one whole argument.
bool hasArgument(std::string_view commandLine, std::string_view wanted);

}  // namespace quillory
