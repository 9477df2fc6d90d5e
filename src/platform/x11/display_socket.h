// Where the X server of a display of this machine takes its clients: the abstract socket
// "@/tmp/.X11-unix/XN", which XCB tries first, and the socket file of the same path.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>

namespace quillory::x11 {

struct DisplaySocket {
    sockaddr_un address{};
    socklen_t length = 0;

    DisplaySocket(int number, bool abstract) {
        const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
        address.sun_family = AF_UNIX;
        // An abstract name begins with a NUL and has no end of its own.
        const std::size_t skip = abstract ? 1 : 0;
        std::memcpy(address.sun_path + skip, path.data(), path.size());
        length = socklen_t(offsetof(sockaddr_un, sun_path) + skip + path.size() + (abstract ? 0 : 1));
    }
    const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&address); }
};

}  // namespace quillory::x11
