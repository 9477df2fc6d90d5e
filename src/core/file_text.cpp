#include "core/file_text.h"

#include "core/unique_fd.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace quillory {

// Plain reads: the C++ file streams throw from inside their buffer when read(2) fails,
// whatever their exception mask, and /proc fails reads of a process that went away.
std::optional<std::string> fileText(const std::filesystem::path& path) {
    const UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (!file) return std::nullopt;
    std::string text;
    std::size_t filled = 0;
    std::size_t chunk = 4096;
    for (;;) {
        text.resize(filled + chunk);
        const ssize_t got = ::read(file.get(), text.data() + filled, chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
        // Files under /proc report no size; a large one (the maps of a browser) grows the
        // chunk instead of taking thousands of reads.
        if (static_cast<std::size_t>(got) == chunk) chunk = std::min<std::size_t>(chunk * 2, 1 << 20);
    }
    text.resize(filled);
    return text;
}

}  // namespace quillory
