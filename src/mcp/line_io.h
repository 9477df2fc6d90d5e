// Line framing on raw file descriptors: the server reads requests line by line and writes
// each reply with write(2) in full, so that no buffer can hold a reply back from the client.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillory::mcp {

class LineReader {
public:
    explicit LineReader(int fd) : fd_(fd) {}

    // The next line without its line feed and without one carriage return before it; a last
    // line without a line feed counts. None at the end of input or on a read error.
    std::optional<std::string> next();

private:
    int fd_;
    std::string buffer_;
    std::size_t scanned_ = 0;  // bytes of buffer_ already known to hold no line feed
    bool ended_ = false;
};

// Writes all of `bytes`, retrying after interruptions and partial writes; false when the
// descriptor refuses them (the reader has gone).
bool writeAll(int fd, std::string_view bytes);

}  // namespace quillory::mcp
