/*
 * Serves JSON-RPC over standard input and output. main reads options, opens the library read-only,
 * ignores SIGPIPE and then runs the server. run takes lines from a LineReader, and reply turns
 * each one into at most one reply line. Blank lines and notifications get no reply. Unreadable
 * lines get an unreadableCode error with a null id. Requests go to answer, which handles
 * initialize, ping, tools/list and tools/call and passes tool calls to Tools::run. Any exception
 * thrown while answering becomes a failureCode error carrying the request's id. The helpers below
 * expand the --library path and build the usage text.
 */
#include "mcp/server.h"

#include "core/store/history_store.h"
#include "core/store/library_location.h"
#include "core/store/store_error.h"
#include "core/text/unicode.h"
#include "core/time/local_calendar.h"
#include "mcp/line_io.h"
#include "mcp/tools.h"

#include <array>
#include <csignal>
#include <cstdlib>
#include <pwd.h>

namespace quillory::mcp {
namespace {

constexpr std::string_view unreadableMessage = "The line could not be read as JSON-RPC.";
constexpr std::string_view unencodableMessage = "The reply could not be encoded as JSON.";
// Answered when a client asks for a version this server does not know.
constexpr std::string_view latestProtocolVersion = "2025-11-25";
// Answered when a client names no version at all.
constexpr std::string_view assumedProtocolVersion = "2024-11-05";

// Blank for the request loop: nothing but space separators and tabs (line breaks are not
// white space here).
bool isBlankLine(std::string_view line) {
    // Leading spaces and tabs are skipped. If the first other byte is ASCII the line is not blank.
    // Otherwise the whole line counts as blank only when text::trimmedSpaces leaves nothing of it.
    for (const char c : line) {
        if (c != ' ' && c != '\t') {
            return static_cast<unsigned char>(c) >= 0x80 && text::trimmedSpaces(line).empty();
        }
    }
    return true;
}

// With no user name, uses HOME when it is set and non-empty, and otherwise the password entry of
// the current user. A named user is looked up with getpwnam. An empty path means no home folder
// was found.
std::filesystem::path homeFolder(std::string_view user) {
    if (user.empty()) {
        if (const char* home = std::getenv("HOME"); home && *home) return home;
        if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) return entry->pw_dir;
        return {};
    }
    const std::string name(user);
    if (const passwd* entry = getpwnam(name.c_str()); entry && entry->pw_dir) return entry->pw_dir;
    return {};
}

std::string withoutTrailingSlashes(std::string text) {
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

std::string plainPath(const std::filesystem::path& path) {
    // Unlike expandedPath, shortens ".." lexically; it is used only to show the default library in
    // the usage text.
    return withoutTrailingSlashes(path.lexically_normal().string());
}

// With no params, or no string protocolVersion, answers 2024-11-05. A known version is echoed
// back. Any other string, such as "2099-01-01", gets the latest version, 2025-11-25.
JSON initializeResult(const std::optional<JSON>& params) {
    std::string version(assumedProtocolVersion);
    if (params && params->isNonEmptyObject()) {
        if (const JSON* asked = params->member("protocolVersion"); asked && asked->asString()) {
            version = honoursProtocolVersion(*asked->asString()) ? *asked->asString()
                                                                  : std::string(latestProtocolVersion);
        }
    }
    return JSON::object({
        {"protocolVersion", version},
        {"capabilities", JSON::object({{"tools", JSON::object()}})},
        {"serverInfo", JSON::object({{"name", "quillory"}, {"version", Server::version}})},
    });
}

}  // namespace

std::optional<Request> Request::from(const JSON& value) {
    if (!value.asObject()) return std::nullopt;
    const JSON* method = value.member("method");
    if (!method || !method->asString()) return std::nullopt;
    Request request;
    request.method = *method->asString();
    // A null id is treated like a missing one, so the request becomes a notification and gets no
    // reply.
    if (const JSON* id = value.member("id"); id && !id->isNull()) request.id = *id;
    if (const JSON* params = value.member("params"); params && !params->isNull()) request.params = *params;
    return request;
}

Options Options::read(const std::vector<std::string>& args, const std::filesystem::path& defaultLibrary) {
    Options options;
    options.library = defaultLibrary;
    // Starts at index 1 to skip the program's path. A later --library overrides an earlier one.
    // --help returns at once, even after other options.
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--library") {
            // For ["quillory-mcp", "--library"] there is no path left to read, so the result is a
            // failure.
            if (i + 1 >= args.size()) return {Action::fail, {}, "--library needs a path"};
            options.library = expandedPath(args[++i]);
        } else if (arg == "--help" || arg == "-h") {
            return {Action::help, {}, {}};
        } else {
            return {Action::fail, {}, "Unknown option " + arg};
        }
    }
    return options;
}

std::filesystem::path expandedPath(std::string_view typed) {
    std::filesystem::path path{std::string(typed)};
    // "~" alone and "~/x" have an empty user and use the current home. "~bob/notes" looks up bob
    // and appends "notes". If no home is found, the text is kept literally and resolved against
    // the working directory.
    if (typed.starts_with('~')) {
        const std::size_t slash = typed.find('/');
        const std::string_view user = typed.substr(1, slash == std::string_view::npos ? std::string_view::npos : slash - 1);
        if (const auto home = homeFolder(user); !home.empty()) {
            path = home;
            if (slash != std::string_view::npos) path /= std::string(typed.substr(slash + 1));
        }
    }
    // ".." is left for the system to follow: after a link it leads elsewhere than a
    // lexical shortening would.
    std::error_code noWorkingDirectory;
    // If the working directory cannot be found, the path is kept as it was built, which may be
    // relative.
    const std::filesystem::path absolute = std::filesystem::absolute(path, noWorkingDirectory);
    return withoutTrailingSlashes((noWorkingDirectory ? path : absolute).string());
}

std::string usage(std::string_view programPath, const std::filesystem::path& defaultLibrary) {
    std::string text = "quillory-mcp \u2014 Quillory's screen history over MCP, read-only.\n\n";
    text += "  claude mcp add quillory -- ";
    text += programPath;
    text += "\n\nOptions:\n  --library <path>   A Quillory library other than ";
    text += plainPath(defaultLibrary);
    text += "\n\n";
    return text;
}

bool honoursProtocolVersion(std::string_view version) {
    static constexpr std::array<std::string_view, 4> known = {"2024-11-05", "2025-03-26", "2025-06-18", "2025-11-25"};
    for (const auto v : known) {
        if (v == version) return true;
    }
    return false;
}

Server::Server(std::unique_ptr<HistoryStore> store, std::filesystem::path library)
    : store_(std::move(store)), library_(std::move(library)) {}

Server::~Server() = default;

int Server::main(int argc, char** argv) {
    std::vector<std::string> args(argv, argv + argc);
    // argv can be empty, so a name is supplied to keep args[0] valid for the usage text.
    if (args.empty()) args.emplace_back("quillory-mcp");
    const std::filesystem::path defaultLibrary = LibraryLocation::library();
    const Options options = Options::read(args, defaultLibrary);
    if (options.action == Options::Action::help) {
        writeAll(STDERR_FILENO, usage(args[0], defaultLibrary));
        return 0;
    }
    // fail exits the process, so the code below runs only for Action::serve.
    if (options.action == Options::Action::fail) fail(options.failure);

    std::unique_ptr<HistoryStore> store;
    try {
        store = HistoryStore::openReadingOnly(options.library);
    } catch (const StoreError& error) {
        fail(error.message());
    } catch (const std::exception& error) {
        fail(error.what());
    }
    // A client that closes its end must end the loop through a failed write, not a signal.
    std::signal(SIGPIPE, SIG_IGN);
    Server server(std::move(store), options.library);
    return server.run() ? 0 : 1;
}

void Server::fail(std::string_view message) {
    std::string line = "quillory-mcp: ";
    line += message;
    line += '\n';
    writeAll(STDERR_FILENO, line);
    // Exits without unwinding, so nothing after a call to fail runs.
    std::exit(1);
}

bool Server::run(int input, int output) {
    LineReader reader(input);
    while (const auto line = reader.next()) {
        // A line that is too long gets an unreadable-line error. Any other line goes to reply, and
        // a line with no reply writes nothing.
        if (const auto answer = line->tooLong ? std::optional(tooLongLine()) : reply(line->text)) {
            if (!writeAll(output, *answer)) return false;
        }
    }
    return true;
}

std::string Server::tooLongLine() {
    return errorLine(JSON(), "The line could not be read as JSON-RPC: it is longer than " +
                                 Tools::grouped(LineReader::longestLine) + " bytes.",
                     unreadableCode);
}

std::optional<std::string> Server::reply(std::string_view line) {
    // The order matters. A blank line is skipped before parsing so it never draws an error.
    // Unparsable lines and non-requests get an error with a null id. A notification gets no reply,
    // even when its method is unknown.
    if (isBlankLine(line)) return std::nullopt;
    const auto value = JSON::parse(line);
    const auto request = value ? Request::from(*value) : std::nullopt;
    if (!request) return errorLine(JSON(), unreadableMessage, unreadableCode);
    if (!request->id) return std::nullopt;
    try {
        return resultLine(*request->id, answer(*request));
    } catch (const StoreError& error) {
        // SQLite's words for damage ("database disk image is malformed") tell the assistant
        // nothing it can pass on: the damaged parts are named as the application names them.
        if (error.isDamage()) return errorLine(*request->id, store_->damageMessage(), failureCode);
        return errorLine(*request->id, error.message(), failureCode);
    } catch (const std::exception& error) {
        return errorLine(*request->id, error.what(), failureCode);
    }
}

JSON Server::answer(const Request& request) {
    const std::string& method = request.method;
    if (method == "initialize") return initializeResult(request.params);
    if (method == "ping") return JSON::object();
    if (method == "tools/list") return JSON::object({{"tools", Tools::all()}});
    if (method == "tools/call") {
        std::string name;
        // Arguments default to an empty object. A non-object "arguments" value is passed on
        // unchanged, and the tool helpers then read it as having no arguments. Params without a
        // string name leave the name empty, which Tools::run rejects as an unknown tool.
        JSON arguments = JSON::object();
        if (request.params && request.params->isNonEmptyObject()) {
            if (const JSON* n = request.params->member("name"); n && n->asString()) name = *n->asString();
            if (const JSON* a = request.params->member("arguments")) arguments = *a;
        }
        // An assistant may keep this server for days: its days and times follow the system's
        // zone as it is when asked (one stat of /etc/localtime).
        readTimeZoneAgain();
        const std::string text = Tools::run(name, arguments, *store_);
        // The tool's text becomes the MCP result: a content array holding one text item.
        return JSON::object({{"content", JSON::array({JSON::object({{"type", "text"}, {"text", text}})})}});
    }
    // Thrown as a StoreError so that reply answers it like any other failure, with failureCode and
    // the request's id.
    throw StoreError("Unknown method " + method);
}

std::string Server::resultLine(const JSON& id, const JSON& result) {
    try {
        // Encoding throws only for a value JSON text cannot carry, such as a non-finite number;
        // the client then gets an error reply for the same id.
        std::string line = JSON::object({{"jsonrpc", "2.0"}, {"id", id}, {"result", result}}).encoded();
        line += '\n';
        return line;
    } catch (const JSON::EncodingError&) {
        return errorLine(id, unencodableMessage, failureCode);
    }
}

std::string Server::errorLine(const JSON& id, std::string_view message, int code) {
    const JSON error = JSON::object({{"code", code}, {"message", message}});
    std::string line;
    try {
        line = JSON::object({{"jsonrpc", "2.0"}, {"id", id}, {"error", error}}).encoded();
    } catch (const JSON::EncodingError&) {
        // The error object holds only an integer code and a string. So only the id can make
        // encoding fail, and the retry with a null id encodes.
        line = JSON::object({{"jsonrpc", "2.0"}, {"id", JSON()}, {"error", error}}).encoded();
    }
    line += '\n';
    return line;
}

}  // namespace quillory::mcp
