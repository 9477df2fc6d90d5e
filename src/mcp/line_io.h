// Line framing on raw file descriptors: the server reads requests line by line and writes
// each reply with write(2) in full, so that no buffer can hold a reply back from the client.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quillory::mcp {

class LineReader {
public:
    // One line read. A line longer than the reader keeps comes back as soon as that is clear,
    // without its text; what is left of it is then skipped up to its line feed, unkept.
    struct Line {
        std::string text;
        bool tooLong = false;

        bool operator==(const Line&) const = default;
    };

    // Far beyond any request an assistant sends: a tool call is a few hundred bytes.
    static constexpr std::size_t longestLine = 1 << 20;

    explicit LineReader(int fd, std::size_t longest = longestLine) : fd_(fd), longest_(longest) {}

    // The next line without its line feed and without one carriage return before it; a last
    // line without a line feed counts. None at the end of input or on a read error. At most
    // `longest` bytes (and one read's worth) are held, however long a line is.
    std::optional<Line> next();

private:
    // The buffer's first `length` bytes as a line (a carriage return at their end dropped);
    // `consumed` bytes leave the buffer.
    Line cut(std::size_t length, std::size_t consumed);
    // Reads more into the buffer, or marks the end of input (a read error counts as one).
    void fill();

    int fd_;
    std::size_t longest_;
    std::string buffer_;
    std::size_t scanned_ = 0;  // bytes of buffer_ already known to hold no line feed
    bool ended_ = false;
    bool skipping_ = false;    // the rest of a line too long to keep is still to come
};

// Writes all of `bytes`, retrying after interruptions and partial writes; false when the
// descriptor refuses them (the reader has gone).
bool writeAll(int fd, std::string_view bytes);

}  // namespace quillory::mcp
