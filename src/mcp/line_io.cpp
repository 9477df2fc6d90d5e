#include "mcp/line_io.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace quillory::mcp {
namespace {

// A descriptor inherited in non-blocking mode reports "try again" instead of waiting: wait
// here until it is ready (or in error, which the retried call then reports).
bool wouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

void waitUntilReady(int fd, short events) {
    pollfd p{fd, events, 0};
    while (::poll(&p, 1, -1) < 0 && errno == EINTR) {
    }
}

}  // namespace

std::optional<std::string> LineReader::next() {
    for (;;) {
        const std::size_t feed = buffer_.find('\n', scanned_);
        if (feed != std::string::npos) {
            std::string line = buffer_.substr(0, feed);
            buffer_.erase(0, feed + 1);
            scanned_ = 0;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return line;
        }
        scanned_ = buffer_.size();
        if (ended_) {
            if (buffer_.empty()) return std::nullopt;
            std::string line = std::move(buffer_);
            buffer_.clear();
            scanned_ = 0;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return line;
        }
        char chunk[65536];
        const ssize_t got = ::read(fd_, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && wouldBlock(errno)) {
            waitUntilReady(fd_, POLLIN);
            continue;
        }
        if (got <= 0) {
            ended_ = true;
        } else {
            buffer_.append(chunk, static_cast<std::size_t>(got));
        }
    }
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            if (wouldBlock(errno)) {
                waitUntilReady(fd, POLLOUT);
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

}  // namespace quillory::mcp
