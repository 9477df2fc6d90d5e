/*
 * Tests the Server without a child process: its reply to single lines, its encoding of results,
 * the command-line Options and usage text, and days read after the time zone changes. The fixture
 * writes an empty library and gives the server a read-only store and the library path. reply takes
 * one input line and returns the whole reply line with its line feed, or nullopt when nothing is
 * answered. The helpers unreadable, failed and initialized spell out the exact JSON of each kind
 * of reply, so each case compares a whole line.
 */
#include "core/store/history_store.h"
#include "core/time/local_calendar.h"
#include "library_fixture.h"
#include "mcp/server.h"
#include "mcp/tools.h"

#include "store/history_store_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace fs = std::filesystem;
using quillory::mcp::JSON;
using quillory::mcp::Options;
using quillory::mcp::Server;
using quillory::testing::ScopedEnvironment;
using quillory::testing::TempFolder;
using quillory::testing::writeLibrary;

namespace {

// A line that cannot be parsed gets code -32700 and a null id, because no id could be read from
// it.
const std::string unreadable =
    R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"The line could not be read as JSON-RPC."}})";

std::string failed(const std::string& id, const std::string& message) {
    return R"({"jsonrpc":"2.0","id":)" + id + R"(,"error":{"code":-32000,"message":")" + message + R"("}})";
}

// The server version comes from Server::version, so each case differs only in the protocol version
// it expects back.
std::string initialized(const std::string& id, const std::string& version) {
    return R"({"jsonrpc":"2.0","id":)" + id + R"(,"result":{"protocolVersion":")" + version +
           R"(","capabilities":{"tools":{}},"serverInfo":{"name":"quillory","version":")" +
           std::string(Server::version) + R"("}}})";
}

// A server on a real library that holds nothing.
class ServerTransport : public ::testing::Test {
protected:
    // Static so it can run in the member initializer of server below; the library must exist on
    // disk before the store is opened.
    static std::unique_ptr<quillory::HistoryStore> emptyLibrary(const fs::path& root) {
        writeLibrary(root, {});
        return quillory::HistoryStore::openReadingOnly(root);
    }

    // Declared before server on purpose: members are initialized in declaration order, so the
    // folder and its path exist when server is built, and server is destroyed before the folder is
    // removed.
    TempFolder library;
    Server server{emptyLibrary(library.path()), library.path()};
};

}  // namespace

TEST_F(ServerTransport, AnswersEachLineWithItsExactReply) {
    // Blank lines, including those made of other space separators, get no reply, while a vertical
    // tab is unreadable. Notifications and a null id get no reply even for an unknown method. The
    // id is written back as a number (7.0 becomes 7) or as an escaped string. A missing or wrong
    // jsonrpc field is still answered with 2.0, and a missing or non-string tool name gives
    // "Unknown tool " with an empty name.
    const struct {
        std::string line;
        std::optional<std::string> reply;
    } cases[] = {
        {"", std::nullopt},
        {" \t  ", std::nullopt},
        {"\xc2\xa0\xe2\x80\x83", std::nullopt},  // other space separators
        {"\x0b", unreadable},                    // a line break is not white space here
        {"not json", unreadable},
        {"{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"ping\"", unreadable},
        {R"({"jsonrpc":"2.0","id":1})", unreadable},
        {R"({"jsonrpc":"2.0","id":1,"method":5})", unreadable},
        {R"([{"jsonrpc":"2.0","id":1,"method":"ping"}])", unreadable},
        {R"("ping")", unreadable},
        {R"({"jsonrpc":"2.0","method":"notifications/initialized"})", std::nullopt},
        {R"({"jsonrpc":"2.0","id":null,"method":"ping"})", std::nullopt},
        {R"({"jsonrpc":"2.0","method":"no/such/method"})", std::nullopt},
        {R"({"jsonrpc":"2.0","id":0,"method":"ping"})", R"({"jsonrpc":"2.0","id":0,"result":{}})"},
        {R"({"jsonrpc":"2.0","id":7.0,"method":"ping"})", R"({"jsonrpc":"2.0","id":7,"result":{}})"},
        {R"({"jsonrpc":"2.0","id":7.5,"method":"ping"})", R"({"jsonrpc":"2.0","id":7.5,"result":{}})"},
        {R"({"jsonrpc":"2.0","id":-3,"method":"ping"})", R"({"jsonrpc":"2.0","id":-3,"result":{}})"},
        {R"({"jsonrpc":"2.0","id":"a\"b","method":"ping"})", R"({"jsonrpc":"2.0","id":"a\"b","result":{}})"},
        {R"({"jsonrpc":"2.0","id":"","method":"ping"})", R"({"jsonrpc":"2.0","id":"","result":{}})"},
        {R"({"id":[1,{"k":true}],"method":"ping"})", R"({"jsonrpc":"2.0","id":[1,{"k":true}],"result":{}})"},
        {R"({"jsonrpc":"1.0","id":1,"method":"ping","extra":{}})", R"({"jsonrpc":"2.0","id":1,"result":{}})"},
        {"  {\"id\":1,\"method\":\"ping\"}\t", R"({"jsonrpc":"2.0","id":1,"result":{}})"},
        {R"({"jsonrpc":"2.0","id":1,"method":"Ping"})", failed("1", "Unknown method Ping")},
        {R"({"jsonrpc":"2.0","id":"x","method":"resources/list"})", failed("\"x\"", "Unknown method resources/list")},
        {R"({"jsonrpc":"2.0","id":2,"method":"tools/call"})", failed("2", "Unknown tool ")},
        {R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":null})", failed("2", "Unknown tool ")},
        {R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":5}})", failed("2", "Unknown tool ")},
        {R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"Search_Screen_History"}})",
         failed("2", "Unknown tool Search_Screen_History")},
        {R"({"jsonrpc":"2.0","id":3,"method":"tools/call","params":{"name":"search_screen_history"}})",
         failed("3", "search_screen_history needs a query.")},
        {R"({"id":3,"method":"tools/call","params":{"name":"search_screen_history","arguments":{"query":"\n"}}})",
         failed("3", "search_screen_history needs a query.")},
        {R"({"id":3,"method":"tools/call","params":{"name":"search_screen_history","arguments":{"query":"x","day":"2024-02-30"}}})",
         failed("3", "2024-02-30 is not a day on the calendar. Days are YYYY-MM-DD.")},
        // A NUL character is part of the message like any other.
        {R"({"jsonrpc":"2.0","id":1,"method":"a\u0000b"})", failed("1", "Unknown method a\\u0000b")},
        {R"({"id":3,"method":"tools/call","params":{"name":"search_screen_history","arguments":{"query":"x","day":"\u00002024"}}})",
         failed("3", "\\u00002024 is not a date Quillory can read. Days are YYYY-MM-DD.")},
        // A missing query is reported before a bad day.
        {R"({"id":3,"method":"tools/call","params":{"name":"search_screen_history","arguments":{"day":"soon"}}})",
         failed("3", "search_screen_history needs a query.")},
    };
    for (const auto& c : cases) {
        const auto reply = server.reply(c.line);
        if (!c.reply) {
            EXPECT_EQ(reply, std::nullopt) << c.line;
        } else {
            // The expected lines are written without a line feed, and reply returns a complete
            // line, so one is appended before comparing.
            EXPECT_EQ(reply, *c.reply + "\n") << c.line;
        }
    }
}

// Far beyond what an assistant sends: the query is refused by its length before anything is
// searched, and an over-long line is an unreadable line.
TEST_F(ServerTransport, RefusesWhatIsFarBeyondAnyRequest) {
    // Repeats "word " until the query reaches at least 4u << 20 = 4,194,304 bytes, far past the
    // 2,000-character limit.
    std::string query;
    while (query.size() < (4u << 20)) query += "word ";
    const std::string search = R"({"id":3,"method":"tools/call","params":{"name":"search_screen_history",)"
                               R"("arguments":{"query":")" + query + R"("}}})";
    EXPECT_EQ(server.reply(search), failed("3", "search_screen_history takes a query of at most 2,000 characters.") + "\n");
    // tooLongLine is static and takes no input, so the refusal for a line over 1,048,576 bytes is
    // checked as a fixed string.
    EXPECT_EQ(Server::tooLongLine(), R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":")"
                                     R"(The line could not be read as JSON-RPC: it is longer than 1,048,576 bytes."}})"
                                     "\n");
    // A refused request leaves the server answering, so a ping right after it still gets its
    // result.
    EXPECT_EQ(server.reply(R"({"id":4,"method":"ping"})"), R"({"jsonrpc":"2.0","id":4,"result":{}})" "\n");
}

TEST_F(ServerTransport, InitializeAnswersAVersionItHonours) {
    const struct {
        std::string params;
        std::string version;
    } cases[] = {
        {"", "2024-11-05"},
        {R"(,"params":{})", "2024-11-05"},
        {R"(,"params":{"capabilities":{}})", "2024-11-05"},
        {R"(,"params":{"protocolVersion":20251125})", "2024-11-05"},
        {R"(,"params":{"protocolVersion":"2024-11-05"})", "2024-11-05"},
        {R"(,"params":{"protocolVersion":"2025-03-26"})", "2025-03-26"},
        {R"(,"params":{"protocolVersion":"2025-06-18"})", "2025-06-18"},
        {R"(,"params":{"protocolVersion":"2025-11-25","capabilities":{},"clientInfo":{"name":"c","version":"1"}})",
         "2025-11-25"},
        {R"(,"params":{"protocolVersion":"2099-01-01"})", "2025-11-25"},
        {R"(,"params":{"protocolVersion":""})", "2025-11-25"},
    };
    // A missing or non-string protocolVersion is answered with 2024-11-05; the versions the server
    // knows are echoed back; any other string, even an empty one or a later date, gets 2025-11-25.
    for (const auto& c : cases) {
        const std::string line = R"({"jsonrpc":"2.0","id":0,"method":"initialize")" + c.params + "}";
        EXPECT_EQ(server.reply(line), initialized("0", c.version) + "\n") << line;
    }
}

TEST_F(ServerTransport, ListsTheCatalogue) {
    const auto reply = server.reply(R"({"jsonrpc":"2.0","id":1,"method":"tools/list","params":{}})");
    // The reply embeds Tools::all() as encoded, so the list must match the catalogue byte for
    // byte.
    EXPECT_EQ(reply, R"({"jsonrpc":"2.0","id":1,"result":{"tools":)" + quillory::mcp::Tools::all().encoded() + "}}\n");
}

TEST_F(ServerTransport, AReplyThatCannotBeEncodedStillAnswersTheRequest) {
    // Infinity has no JSON form: resultLine then answers with an error under the same id, and when
    // the id itself is infinite, under a null id.
    const JSON inf = JSON(std::numeric_limits<double>::infinity());
    EXPECT_EQ(Server::resultLine(7, JSON::object({{"n", inf}})),
              failed("7", "The reply could not be encoded as JSON.") + "\n");
    // When even the id cannot be written, the error goes out with a null id.
    EXPECT_EQ(Server::resultLine(inf, JSON::object()), failed("null", "The reply could not be encoded as JSON.") + "\n");
    // Text that is not UTF-8 is repaired rather than refused.
    EXPECT_EQ(Server::resultLine(1, "\xff"), "{\"jsonrpc\":\"2.0\",\"id\":1,\"result\":\"\xef\xbf\xbd\"}\n");
}

TEST(ServerOptions, ReadsTheCommandLine) {
    // HOME is fixed by ScopedEnvironment so that "~" expands the same way on every machine;
    // fallback is what the program opens when no --library is given.
    const fs::path home = "/home/someone";
    ScopedEnvironment homeVariable("HOME", home.string());
    const fs::path cwd = fs::current_path();
    const fs::path fallback = "/default/Quillory";
    using Action = Options::Action;
    const struct {
        std::vector<std::string> args;
        Action action;
        // With --help anywhere before an unknown option, help wins, while an unknown option seen
        // first fails. The last --library wins, and a value after --library is taken as a path
        // even when it looks like an option. A trailing slash is dropped, "~" and "~/" expand from
        // HOME, "~root/q" gives /root/q, and relative paths are joined to the working directory
        // without being normalised.
        std::string expected;  // the library to open, or the failure
    } cases[] = {
        {{}, Action::serve, fallback},
        {{"--help"}, Action::help, ""},
        {{"-h"}, Action::help, ""},
        {{"--help", "--bogus"}, Action::help, ""},
        {{"--library", "/a", "-h", "--bogus"}, Action::help, ""},
        {{"--bogus", "--help"}, Action::fail, "Unknown option --bogus"},
        {{"-library", "/a"}, Action::fail, "Unknown option -library"},
        {{"--library=/a"}, Action::fail, "Unknown option --library=/a"},
        {{"--library", "/a", "extra"}, Action::fail, "Unknown option extra"},
        {{"--library"}, Action::fail, "--library needs a path"},
        {{"--library", "/a", "--library"}, Action::fail, "--library needs a path"},
        {{"--library", "--help"}, Action::serve, cwd / "--help"},
        {{"--library", "/a", "--library", "/b"}, Action::serve, "/b"},
        {{"--library", "/a/b/"}, Action::serve, "/a/b"},
        {{"--library", "~"}, Action::serve, home},
        {{"--library", "~/Library/Q"}, Action::serve, home / "Library/Q"},
        {{"--library", "~root/q"}, Action::serve, "/root/q"},
        {{"--library", "rel/lib"}, Action::serve, cwd / "rel/lib"},
        {{"--library", "./rel/../lib"}, Action::serve, cwd / "./rel/../lib"},
        {{"--library", "/a/~b"}, Action::serve, "/a/~b"},
    };
    for (const auto& c : cases) {
        // Options::read expects the whole argument list, program name first, so the test puts one
        // in front.
        std::vector<std::string> args = {"quillory-mcp"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Options options = Options::read(args, fallback);
        std::string where;
        for (const auto& a : c.args) where += a + " ";
        EXPECT_EQ(options.action, c.action) << where;
        // A library is set only for serve and a failure only for fail; help carries neither, so
        // neither is compared.
        if (c.action == Action::serve) {
            EXPECT_EQ(options.library, fs::path(c.expected)) << where;
        } else if (c.action == Action::fail) {
            EXPECT_EQ(options.failure, c.expected) << where;
        }
    }
}

TEST(ServerOptions, UsageText) {
    // The trailing slash of the default library is dropped in the usage text.
    EXPECT_EQ(quillory::mcp::usage("/opt/quillory/quillory-mcp", "/home/someone/.local/share/Quillory/"),
              "quillory-mcp \xe2\x80\x94 Quillory's screen history over MCP, read-only.\n"
              "\n"
              "  claude mcp add quillory -- /opt/quillory/quillory-mcp\n"
              "\n"
              "Options:\n"
              "  --library <path>   A Quillory library other than /home/someone/.local/share/Quillory\n"
              "\n");
}

// The system's time zone changes while an assistant keeps quillory-mcp running (TZ stands for
// /etc/localtime and changes without the C library being told): the next call reads its days
// in the new zone, as the application and a fresh quillory-mcp do.
TEST(ServerTimeZone, ACallAfterTheSystemsZoneChangedReadsItsDaysInTheNewZone) {
    const quillory::ScopedTimeZone berlin("Europe/Berlin");
    // The locale is pinned as well, so the day text does not depend on the machine's own setting.
    ScopedEnvironment language("LC_ALL", "en_GB.UTF-8");
    TempFolder library;
    // Saturday 9 March 2024 00:30 in Berlin, Friday 8 March 18:30 in New York.
    writeLibrary(library.path(), {quillory::testing::moment("late", 1709940600, "Firefox", "evening")});
    Server server(quillory::HistoryStore::openReadingOnly(library.path()), library.path());
    const auto day = [&server](const char* date) {
        const auto reply = server.reply(R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"screen_history_day","arguments":{"day":")" +
                                        std::string(date) + "\"}}}");
        return reply.value_or("no reply");
    };
    ASSERT_NE(day("2024-03-09").find("1 screenshots"), std::string::npos);

    // Only TZ is changed, with no tzset call and no ScopedTimeZone. The server then finds nothing
    // on the 9th, which shows it reads the zone again on each call rather than keeping the one it
    // started with.
    setenv("TZ", "America/New_York", 1);
    EXPECT_NE(day("2024-03-09").find("Nothing was recorded"), std::string::npos);
    // In New York the same moment falls on Friday the 8th at 18:30, so that day now holds it.
    const std::string friday = day("2024-03-08");
    EXPECT_NE(friday.find("18:30"), std::string::npos) << friday;
}
