// quillory-mcp: serves one history library, read-only, to an AI assistant over MCP: JSON-RPC
// 2.0, one message per line on standard input and output. Standard error carries only the
// usage text and start-up failures; every later failure is answered as a JSON-RPC error.
#pragma once

#include "mcp/json.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

namespace quillory {
class HistoryStore;
}

namespace quillory::mcp {

// One decoded request line. An absent or null "id" means a notification; an absent or null
// "params" means no params. Every other member, "jsonrpc" included, is ignored.
struct Request {
    std::optional<JSON> id;
    std::string method;
    std::optional<JSON> params;

    // None unless the value is an object whose "method" is a string.
    static std::optional<Request> from(const JSON& value);
};

// What the command line asks for.
struct Options {
    enum class Action { serve, help, fail };
    Action action = Action::serve;
    std::filesystem::path library;  // serve: the folder to open
    std::string failure;            // fail: the message

    // Reads the arguments after the program's own path (args[0]).
    static Options read(const std::vector<std::string>& args, const std::filesystem::path& defaultLibrary);
};

// A path as typed on the command line made absolute: a leading "~" or "~user" becomes that
// home folder, a relative path is resolved against the working directory. ".." stays, for
// the system to follow through any link before it.
std::filesystem::path expandedPath(std::string_view typed);

// The usage text (several lines, each ending in a line feed).
std::string usage(std::string_view programPath, const std::filesystem::path& defaultLibrary);

class Server {
public:
    Server(std::unique_ptr<HistoryStore> store, std::filesystem::path library);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // The program: options, then the store, then serving standard input until it ends.
    // Returns the exit status.
    static int main(int argc, char** argv);
    // "quillory-mcp: " and the message on standard error, then exit status 1.
    [[noreturn]] static void fail(std::string_view message);
    // The version of the application this server was built with.
    static constexpr std::string_view version = QUILLORY_VERSION;

    // Answers lines of `input` on `output`, one at a time, until the input ends (true) or the
    // output can no longer be written (false).
    bool run(int input = STDIN_FILENO, int output = STDOUT_FILENO);
    // The reply line (with its line feed) for one input line; none when the line gets no
    // reply (blank lines and notifications).
    std::optional<std::string> reply(std::string_view line);
    // The result of a request that has an id. Throws StoreError for failures of its own.
    JSON answer(const Request& request);

    // A result reply line. When the result cannot be encoded the client still gets an
    // answer: the error reply for the same id.
    static std::string resultLine(const JSON& id, const JSON& result);
    // An error reply line; an id that cannot be encoded is replaced by null.
    static std::string errorLine(const JSON& id, std::string_view message, int code);
    // The reply to a line too long to be read (LineReader::longestLine): an unreadable line.
    static std::string tooLongLine();

    static constexpr int unreadableCode = -32700;
    static constexpr int failureCode = -32000;

    HistoryStore& store() { return *store_; }
    const std::filesystem::path& library() const { return library_; }

private:
    std::unique_ptr<HistoryStore> store_;
    std::filesystem::path library_;
};

// Whether the protocol version a client asks for is one this server honours.
bool honoursProtocolVersion(std::string_view version);

}  // namespace quillory::mcp
