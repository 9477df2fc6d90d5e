// ReadLine framing: lines as clients send them, and lines too long to keep, which come back as
// such and are skipped to their line feed without being held.
#include "mcp/line_io.h"

#include "scratch.h"

#include <gtest/gtest.h>

#include <fstream>

#include <fcntl.h>
#include <unistd.h>

using quillory::mcp::LineReader;
using ReadLine = LineReader::Line;

namespace {

// Every line a reader that keeps at most eight bytes finds in `input`.
std::vector<ReadLine> linesOf(const std::string& input) {
    quillory::testing::TempFolder folder;
    const auto file = folder.path() / "input";
    std::ofstream(file, std::ios::binary) << input;
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    LineReader reader(fd, 8);
    std::vector<ReadLine> lines;
    while (auto line = reader.next()) lines.push_back(std::move(*line));
    ::close(fd);
    return lines;
}

ReadLine keptLine(const char* t) { return ReadLine{t, false}; }
const ReadLine refusedLine{{}, true};

}  // namespace

TEST(LineReader, KeepsLinesUpToItsLimitAndSkipsLongerOnes) {
    const std::string beyondARead(200'000, 'x');
    const struct {
        const char* what;
        std::string input;
        std::vector<ReadLine> lines;
    } cases[] = {
        {"lines as sent", "ping\r\n\nlast", {keptLine("ping"), keptLine(""), keptLine("last")}},
        {"the longest line, with or without CR", "12345678\n12345678\r\nx\n",
         {keptLine("12345678"), keptLine("12345678"), keptLine("x")}},
        {"one byte more", "123456789\nok\n", {refusedLine, keptLine("ok")}},
        {"one byte more before a CR", "123456789\r\nok", {refusedLine, keptLine("ok")}},
        {"longer than a read", beyondARead + "\nnext\n" + beyondARead + "\r\nlast\n",
         {refusedLine, keptLine("next"), refusedLine, keptLine("last")}},
        {"a long last line without a line feed", "ok\n" + beyondARead, {keptLine("ok"), refusedLine}},
        {"a carriage return alone is no line break", "a\rb\n", {keptLine("a\rb")}},
    };
    for (const auto& c : cases) EXPECT_EQ(linesOf(c.input), c.lines) << c.what;
}
