#include "app/model/demo_libraries.h"

#include "app/model/number_text.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace quillory::DemoLibraries {

namespace {

constexpr std::string_view prefixes[] = {"QuilloryDemo-", "BrenokDemo-"};

// The process id a demo folder's name carries: digits only, above 0.
std::optional<pid_t> pidOf(std::string_view name) {
    for (const std::string_view prefix : prefixes) {
        if (!name.starts_with(prefix)) continue;
        const std::string_view digits = name.substr(prefix.size());
        if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
        const auto pid = NumberText::integer(digits);
        if (!pid || *pid <= 0 || *pid > std::numeric_limits<pid_t>::max()) return std::nullopt;
        return static_cast<pid_t>(*pid);
    }
    return std::nullopt;
}

// A real folder (lstat: links are not followed) that this user owns.
bool isOwnFolder(const std::filesystem::path& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid();
}

bool hasEnded(pid_t pid) { return kill(pid, 0) != 0 && errno == ESRCH; }

}  // namespace

std::filesystem::path parentFolder() { return std::filesystem::temp_directory_path(); }

std::filesystem::path folderFor(pid_t pid, const std::filesystem::path& parent) {
    return parent / ("QuilloryDemo-" + std::to_string(pid));
}

void create(const std::filesystem::path& folder) {
    if (mkdir(folder.c_str(), 0700) == 0) return;
    int failure = errno;
    if (failure == EEXIST && isOwnFolder(folder)) {
        std::filesystem::remove_all(folder);
        if (mkdir(folder.c_str(), 0700) == 0) return;
        failure = errno;
    }
    throw std::filesystem::filesystem_error("cannot create the demo library folder", folder,
                                            std::error_code(failure, std::generic_category()));
}

std::vector<std::filesystem::path> tidy(const std::filesystem::path& parent, const std::filesystem::path& own) {
    std::vector<std::filesystem::path> removed;
    std::error_code error;
    std::filesystem::directory_iterator entries(parent, error);
    if (error) return removed;
    for (const auto& entry : entries) {
        const std::filesystem::path path = entry.path();
        if (path == own) continue;
        const auto pid = pidOf(path.filename().string());
        if (!pid || !isOwnFolder(path) || !hasEnded(*pid)) continue;
        std::error_code ignored;
        if (std::filesystem::remove_all(path, ignored) != static_cast<std::uintmax_t>(-1)) removed.push_back(path);
    }
    return removed;
}

}  // namespace quillory::DemoLibraries
