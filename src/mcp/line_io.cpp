/*
 * Reads line-framed input from a raw descriptor and writes output in full, waiting with poll
 * whenever a non-blocking descriptor is not ready. LineReader::next drives reading. It looks for a
 * line feed in the buffered bytes and hands a found line to cut, or else calls fill for more.
 * Between calls, scanned_ records how far the buffer is known to be free of line feeds, and
 * skipping_ records that an overlong line is still being discarded.
 */
#include "mcp/line_io.h"

#include <cerrno>
#include <utility>

#include <poll.h>
#include <unistd.h>

namespace quillory::mcp {
namespace {

// A descriptor inherited in non-blocking mode reports "try again" instead of waiting: wait
// here until it is ready (or in error, which the retried call then reports).
bool wouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

// Waits with no timeout and retries only an interrupted poll; any other poll failure returns at
// once, and the caller's retried call then reports the real state.
void waitUntilReady(int fd, short events) {
    pollfd p{fd, events, 0};
    while (::poll(&p, 1, -1) < 0 && errno == EINTR) {
    }
}

}  // namespace

std::optional<LineReader::Line> LineReader::next() {
    for (;;) {
        if (const std::size_t feed = buffer_.find('\n', scanned_); feed != std::string::npos) {
            // When skipping_ was set, the bytes up to this line feed are the tail of an overlong
            // line already reported, so they are dropped and no Line is returned.
            if (!std::exchange(skipping_, false)) return cut(feed, feed + 1);
            buffer_.erase(0, feed + 1);
            scanned_ = 0;
            continue;
        }
        scanned_ = buffer_.size();
        if (skipping_) {
            buffer_.clear();
            scanned_ = 0;
        } else if (buffer_.size() > longest_ + 1) {  // the byte after the longest line may be its CR
            buffer_.clear();
            scanned_ = 0;
            skipping_ = true;
            return Line{{}, true};
        }
        if (ended_) {
            if (buffer_.empty()) return std::nullopt;
            return cut(buffer_.size(), buffer_.size());
        }
        fill();
    }
}

LineReader::Line LineReader::cut(std::size_t length, std::size_t consumed) {
    if (length > 0 && buffer_[length - 1] == '\r') --length;
    Line line;
    line.tooLong = length > longest_;
    if (!line.tooLong) line.text.assign(buffer_, 0, length);
    buffer_.erase(0, consumed);
    scanned_ = 0;
    return line;
}

void LineReader::fill() {
    char chunk[65536];
    for (;;) {
        const ssize_t got = ::read(fd_, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && wouldBlock(errno)) {
            waitUntilReady(fd_, POLLIN);
            continue;
        }
        // A return of zero is end of file; any other failed read also ends the input.
        if (got <= 0) {
            ended_ = true;
        } else {
            buffer_.append(chunk, static_cast<std::size_t>(got));
        }
        return;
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
