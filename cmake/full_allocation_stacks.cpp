// AddressSanitizer's options for quillory in sanitizer builds (cmake/QuillorySanitize.cmake):
// whole allocation stacks when Qt is to run on its Wayland platform plugin (named first in
// QT_QPA_PLATFORM, or, without it, on a Wayland desktop), so that the leaks of Qt's Wayland
// plugin are seen with the frames cmake/leak-suppressions.txt names them by.
//
// AddressSanitizer asks as the process starts, before libc has set up the environment and
// before the sanitizers' versions of the library's functions are ready: the environment is
// read from /proc/self/environ by system calls, and compared by hand.
#include <cstddef>

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The environment as the process was started with it, the first 64 KiB; the last byte stays 0.
char environment[1 << 16];

bool beginsWith(const char* text, const char* start) {
    while (*start != 0)
        if (*text++ != *start++) return false;
    return true;
}

// The value of `name` among the first `size` bytes of the environment, or nullptr.
const char* valueOf(const char* name, std::size_t size) {
    for (std::size_t at = 0; at < size;) {
        const char* entry = environment + at;
        std::size_t length = 0;
        while (name[length] != 0 && entry[length] == name[length]) ++length;
        if (name[length] == 0 && entry[length] == '=') return entry + length + 1;
        while (at < size && environment[at] != 0) ++at;
        ++at;
    }
    return nullptr;
}

}  // namespace

extern "C" const char* __asan_default_options() {
    const long file = syscall(SYS_openat, AT_FDCWD, "/proc/self/environ", O_RDONLY | O_CLOEXEC);
    if (file < 0) return "";
    std::size_t size = 0;
    while (size < sizeof environment - 1) {
        const long got = syscall(SYS_read, file, environment + size, sizeof environment - 1 - size);
        if (got <= 0) break;
        size += static_cast<std::size_t>(got);
    }
    syscall(SYS_close, file);
    const char* platform = valueOf("QT_QPA_PLATFORM", size);
    const bool wayland = platform && *platform != 0 ? beginsWith(platform, "wayland")
                                                    : valueOf("WAYLAND_DISPLAY", size) != nullptr;
    return wayland ? "fast_unwind_on_malloc=0" : "";
}
