#include "core/capture/process_table.h"

#include "core/file_text.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace quillory {

std::vector<std::int32_t> processesOfThisUser() {
    std::vector<std::int32_t> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        std::int32_t pid = 0;
        const auto [end, failed] = std::from_chars(name.data(), name.data() + name.size(), pid);
        if (failed != std::errc() || end != name.data() + name.size() || pid <= 0) continue;
        if (isProcessOfThisUser(pid)) found.push_back(pid);
    }
    return found;
}

bool isProcessOfThisUser(std::int32_t pid) {
    struct stat info {};
    const std::string folder = "/proc/" + std::to_string(pid);
    return ::stat(folder.c_str(), &info) == 0 && info.st_uid == ::getuid();
}

std::optional<std::string> processFile(std::int32_t pid, const char* name) {
    return fileText("/proc/" + std::to_string(pid) + "/" + name);
}

bool hasArgument(std::string_view commandLine, std::string_view wanted) {
    for (std::size_t start = 0; start < commandLine.size();) {
        const std::size_t end = std::min(commandLine.find('\0', start), commandLine.size());
        if (commandLine.substr(start, end - start) == wanted) return true;
        start = end + 1;
    }
    return false;
}

}  // namespace quillory
