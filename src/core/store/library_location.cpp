#include "core/store/library_location.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

namespace quillory::LibraryLocation {

namespace {

std::filesystem::path home() {
    if (const char* value = std::getenv("HOME"); value && *value) return value;
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) return entry->pw_dir;
    return "/";
}

std::filesystem::path dataHome() {
    // Relative values are invalid and ignored.
    if (const char* value = std::getenv("XDG_DATA_HOME"); value && *value == '/') return value;
    return home() / ".local" / "share";
}

}  // namespace

std::filesystem::path library() {
    const auto data = dataHome();
    const auto older = data / "Brenok";
    std::error_code error;
    if (std::filesystem::is_regular_file(older / "history.sqlite", error)) return older;
    return data / "Quillory";
}

}  // namespace quillory::LibraryLocation
