// The built quillory-mcp driven through pipes, as an assistant's MCP client drives it.
#include "library_fixture.h"
#include "mcp/json.h"
#include "mcp/server.h"
#include "program.h"

#include "store/history_store_test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include <sys/stat.h>

namespace fs = std::filesystem;
using quillory::mcp::JSON;
using quillory::testing::moment;
using quillory::testing::Program;
using quillory::testing::TempFolder;
using quillory::testing::writeLibrary;

namespace {

const std::string program = QUILLORY_MCP_PROGRAM;

std::string usage(const std::string& defaultLibrary) {
    return "quillory-mcp \xe2\x80\x94 Quillory's screen history over MCP, read-only.\n\n"
           "  claude mcp add quillory -- " + program + "\n\n"
           "Options:\n"
           "  --library <path>   A Quillory library other than " + defaultLibrary + "\n\n";
}

}  // namespace

TEST(ProgramStartUp, OptionsLibraryAndFailures) {
    TempFolder scratch;
    const fs::path home = scratch.path() / "home";
    const fs::path data = scratch.path() / "data";
    const fs::path work = scratch.path() / "work";
    const fs::path defaultLibrary = data / "Quillory";
    fs::create_directories(work);
    writeLibrary(defaultLibrary, {});
    writeLibrary(home / "lib", {});
    const fs::path other = scratch.path() / "other";
    writeLibrary(other, {});
    const fs::path missing = scratch.path() / "missing";
    // "link/../lib" is a library beside the link's target, not "lib" beside the link.
    fs::create_directories(scratch.path() / "real" / "inner");
    writeLibrary(scratch.path() / "real" / "lib", {});
    fs::create_directory_symlink(scratch.path() / "real" / "inner", work / "link");

    const auto noLibrary = [](const fs::path& folder) {
        return "quillory-mcp: No Quillory library at " + folder.string() + ".\n";
    };
    const struct {
        std::vector<std::string> args;
        int status;
        std::string error;
    } cases[] = {
        {{}, 0, ""},
        {{"--help"}, 0, usage(defaultLibrary.string())},
        {{"-h", "--bogus"}, 0, usage(defaultLibrary.string())},
        {{"--bogus", "--help"}, 1, "quillory-mcp: Unknown option --bogus\n"},
        {{"--library"}, 1, "quillory-mcp: --library needs a path\n"},
        {{"--library", "--help"}, 1, noLibrary(work / "--help")},
        {{"--library", missing.string(), "--library", other.string()}, 0, ""},
        {{"--library", other.string(), "--library", missing.string()}, 1, noLibrary(missing)},
        {{"--library", "~/lib"}, 0, ""},
        {{"--library", "../other"}, 0, ""},
        {{"--library", "link/../lib"}, 0, ""},
        {{"--library", missing.string()}, 1, noLibrary(missing)},
    };
    for (const auto& c : cases) {
        std::string where;
        for (const auto& a : c.args) where += a + " ";
        const auto run = Program::run(
            program, {c.args, {{"HOME", home.string()}, {"XDG_DATA_HOME", data.string()}}, work});
        EXPECT_EQ(run.status, c.status) << where;
        EXPECT_EQ(run.error, c.error) << where;
        EXPECT_EQ(run.output, "") << where;  // standard output carries protocol lines only
    }
    EXPECT_FALSE(fs::exists(missing));  // a read-only server creates nothing

    // Without any library in the default place the message names that folder.
    fs::remove_all(defaultLibrary);
    const auto run = Program::run(program, {{}, {{"HOME", home.string()}, {"XDG_DATA_HOME", data.string()}}, work});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.error, noLibrary(defaultLibrary));
}

// A FIFO in place of the database or its log would hold the opening for good, a link would
// be followed out of the library, a hard link is a file that lies elsewhere too: each fails at
// once, and nothing reaches standard output. A link is refused with the reason the
// application gives, a hard link with one of quillory-mcp's own (it saves nothing); a FIFO as
// a database that cannot be opened.
TEST(ProgramStartUp, ADatabaseFileThatIsALinkOrAFifoFailsAtOnce) {
    enum class Kind { fifo, link, hardLink };
    for (const char* name : {"history.sqlite", "history.sqlite-wal"}) {
        for (const Kind kind : {Kind::fifo, Kind::link, Kind::hardLink}) {
            SCOPED_TRACE(std::string(name) + (kind == Kind::fifo ? " as a FIFO" : kind == Kind::link ? " as a link" : " as a hard link"));
            TempFolder scratch;
            const fs::path library = scratch.path() / "lib";
            writeLibrary(library, {moment("a", 1'700'000'000, "Editor", "hello")});
            fs::remove(library / name);
            std::ofstream(scratch.path() / "document") << "a document";
            std::string reason;
            switch (kind) {
            case Kind::fifo:
                ASSERT_EQ(::mkfifo((library / name).c_str(), 0600), 0);
                reason = "Could not open the history database at " + (library / "history.sqlite").string() + ".";
                break;
            case Kind::link:
                fs::create_symlink(scratch.path() / "document", library / name);
                reason = (library / name).string() +
                         " is a link to another file. Quillory does not follow links in its library folder, so it "
                         "leaves the history database as it is.";
                break;
            case Kind::hardLink:
                fs::create_hard_link(scratch.path() / "document", library / name);
                reason = (library / name).string() +
                         " is a hard link: the same file also has another name elsewhere. A change made to it under "
                         "that other name would get round the locks that keep reading apart from writing, so "
                         "quillory-mcp could read the history halfway through the change. It reads nothing from it. "
                         "To keep using this history, put a plain copy of the file in its place.";
                break;
            }
            Program server(program, {{"--library", library.string()}, {}, {}});
            server.send(R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{}})" "\n");
            const auto finished = server.finishWithin(30);
            ASSERT_TRUE(finished.has_value()) << "still opening the library";
            EXPECT_EQ(finished->status, 1);
            EXPECT_EQ(finished->error, "quillory-mcp: " + reason + "\n");
            EXPECT_EQ(finished->output, "");
        }
    }
}

TEST(ProgramTransport, FramesLinesAsClientsSendThem) {
    TempFolder scratch;
    writeLibrary(scratch.path(), {});
    // CR LF endings, blank lines, a notification, and a last line without a line feed.
    const std::string input =
        "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"ping\"}\r\n"
        "\n"
        "   \r\n"
        "{\"jsonrpc\":\"2.0\",\"method\":\"notifications/initialized\"}\n"
        "garbage\r\n"
        "{\"jsonrpc\":\"2.0\",\"id\":\"last\",\"method\":\"ping\"}";
    const auto run = Program::run(program, {{"--library", scratch.path().string()}, {}, {}}, input);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.error, "");
    EXPECT_EQ(run.output,
              "{\"jsonrpc\":\"2.0\",\"id\":1,\"result\":{}}\n"
              "{\"jsonrpc\":\"2.0\",\"id\":null,\"error\":{\"code\":-32700,\"message\":\"The line could not be read as "
              "JSON-RPC.\"}}\n"
              "{\"jsonrpc\":\"2.0\",\"id\":\"last\",\"result\":{}}\n");
}

// A line far beyond any request is refused as soon as it is that long, before its end has
// come and without being held, and the next request on the connection is answered.
TEST(ProgramTransport, ALineFarBeyondAnyRequestIsRefusedAtOnce) {
    TempFolder scratch;
    writeLibrary(scratch.path(), {});
    Program server(program, {{"--library", scratch.path().string()}, {}, {}});
    const std::string ping = R"({"jsonrpc":"2.0","id":1,"method":"ping"})"
                             "\n";
    server.send(ping);
    EXPECT_EQ(server.readLine(), R"({"jsonrpc":"2.0","id":1,"result":{}})");
    const std::size_t before = server.peakMemory();

    const std::string megabyte(1 << 20, 'x');
    server.send(megabyte + megabyte);
    EXPECT_EQ(server.readLine(), R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"The line could not )"
                                 R"(be read as JSON-RPC: it is longer than 1,048,576 bytes."}})");
    for (int i = 0; i < 62; ++i) server.send(megabyte);
    server.send("\n" + ping);
    EXPECT_EQ(server.readLine(), R"({"jsonrpc":"2.0","id":1,"result":{}})");
    EXPECT_LT(server.peakMemory() - before, std::size_t(16) << 20) << "a line of 64 MiB was held";

    const auto end = server.finish();
    EXPECT_EQ(end.status, 0);
    EXPECT_EQ(end.error, "");
}

// The order of a real client: initialize with id 0, the initialized notification, then the
// tool list and a call, each reply awaited before the next request.
TEST(ProgramTransport, ServesARealClientFlow) {
    TempFolder scratch;
    writeLibrary(scratch.path(), {moment("a", 1'700'000'000, "Firefox", "Quarterly invoice from Acme", "Acme")});
    Program server(program, {{"--library", scratch.path().string()}, {{"TZ", "UTC"}}, {}});

    server.send(R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":"2025-11-25",)"
                R"("capabilities":{},"clientInfo":{"name":"client","version":"1.0.0"}}})"
                "\n");
    EXPECT_EQ(server.readLine(),
              R"({"jsonrpc":"2.0","id":0,"result":{"protocolVersion":"2025-11-25","capabilities":{"tools":{}},)"
              R"("serverInfo":{"name":"quillory","version":")" +
                  std::string(quillory::mcp::Server::version) + R"("}}})");

    server.send(R"({"jsonrpc":"2.0","method":"notifications/initialized"})"
                "\n");
    server.send(R"({"jsonrpc":"2.0","id":1,"method":"tools/list","params":{}})"
                "\n");
    const auto list = JSON::parse(server.readLine().value_or(""));
    ASSERT_TRUE(list);
    const JSON* tools = list->member("result")->member("tools");
    ASSERT_TRUE(tools && tools->asArray());
    std::vector<std::string> names;
    for (const JSON& tool : *tools->asArray()) names.push_back(*tool.member("name")->asString());
    EXPECT_EQ(names, (std::vector<std::string>{"search_screen_history", "ask_screen_history", "screen_history_day"}));

    server.send(R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"search_screen_history",)"
                R"("arguments":{"query":"invoice"}}})"
                "\n");
    EXPECT_EQ(server.readLine(),
              "{\"jsonrpc\":\"2.0\",\"id\":2,\"result\":{\"content\":[{\"type\":\"text\",\"text\":\"2023-11-14 22:13:20 "
              "\xc2\xb7 Firefox \xc2\xb7 Acme\\nQuarterly invoice from Acme\"}]}}");

    const auto end = server.finish();
    EXPECT_EQ(end.status, 0);
    EXPECT_EQ(end.output, "");
    EXPECT_EQ(end.error, "");
}

// The application keeps saving while the server answers: a reader must never see
// "database is locked".
TEST(ProgramTransport, AnswersSearchesWhileAnotherProcessSaves) {
    TempFolder scratch;
    writeLibrary(scratch.path(), {moment("seed", 1'600'000'000, "Editor", "concurrent seed")});
    Program writer(QUILLORY_MCP_TEST_WRITER, {{scratch.path().string(), "300"}, {}, {}});
    Program server(program, {{"--library", scratch.path().string()}, {}, {}});

    // Search for as long as the writer runs (bounded), and a few times more.
    for (int i = 0; i < 5000 && (i < 20 || writer.running()); ++i) {
        server.send(R"({"jsonrpc":"2.0","id":)" + std::to_string(i) +
                    R"(,"method":"tools/call","params":{"name":"search_screen_history","arguments":{"query":"concurrent","limit":5}}})"
                    "\n");
        const auto line = server.readLine();
        ASSERT_TRUE(line) << "no reply to request " << i;
        const auto reply = JSON::parse(*line);
        ASSERT_TRUE(reply) << *line;
        EXPECT_EQ(reply->member("error"), nullptr) << *line;
        EXPECT_EQ(*reply->member("id"), JSON(i));
    }
    const auto wrote = writer.finish();
    EXPECT_EQ(wrote.status, 0) << wrote.error;
    const auto served = server.finish();
    EXPECT_EQ(served.status, 0);
    EXPECT_EQ(served.error, "");
}

// Standard input and output handed over in non-blocking mode: the server waits for the next
// request and for room to write, instead of taking "try again" for the end of either.
TEST(ProgramTransport, WaitsOnStandardInputAndOutputInheritedNonBlocking) {
    TempFolder scratch;
    writeLibrary(scratch.path(), {});
    Program::Setup setup{{"--library", scratch.path().string()}, {}, {}};
    setup.nonBlocking = true;
    Program server(program, setup);
    for (int i = 0; i < 3; ++i) {
        server.send(R"({"jsonrpc":"2.0","id":)" + std::to_string(i) + R"(,"method":"ping"})"
                    "\n");
        EXPECT_EQ(server.readLine(), R"({"jsonrpc":"2.0","id":)" + std::to_string(i) + R"(,"result":{}})");
    }
    // A reply several times the size of a pipe's buffer.
    const std::string method(300'000, 'm');
    server.send(R"({"jsonrpc":"2.0","id":9,"method":")" + method + "\"}\n");
    EXPECT_EQ(server.readLine(),
              R"({"jsonrpc":"2.0","id":9,"error":{"code":-32000,"message":"Unknown method )" + method + R"("}})");
    const auto end = server.finish();
    EXPECT_EQ(end.status, 0);
    EXPECT_EQ(end.error, "");
}

// A client that stops reading ends the server (status 1) instead of leaving it blocked or
// killed by a signal mid-reply.
TEST(ProgramTransport, EndsWhenTheClientStopsReading) {
    TempFolder scratch;
    writeLibrary(scratch.path(), {});
    Program server(program, {{"--library", scratch.path().string()}, {}, {}});
    server.closeOutput();
    server.send(R"({"jsonrpc":"2.0","id":1,"method":"ping"})"
                "\n");
    const auto end = server.finish();
    EXPECT_EQ(end.status, 1);
    EXPECT_EQ(end.error, "");
}
