#include "core/store/history_store.h"
#include "core/store/vector.h"
#include "core/time/local_calendar.h"
#include "library_fixture.h"
#include "mcp/json.h"
#include "mcp/meaning.h"
#include "mcp/tools.h"
#include "program.h"

#include "ollama/fake_server.h"
#include "store/history_store_test_support.h"

#include <gtest/gtest.h>

using quillory::CivilDate;
using quillory::HistoryStore;
using quillory::Memory;
using quillory::Ollama;
using quillory::ScopedTimeZone;
using quillory::Vector;
using quillory::mcp::JSON;
using quillory::mcp::Tools::Meaning;
using quillory::testing::Exchange;
using quillory::testing::FakeServer;
using quillory::testing::moment;
using quillory::testing::Program;
using quillory::testing::ScopedEnvironment;
using quillory::testing::TempFolder;
using quillory::testing::writeLibrary;
namespace Tools = quillory::mcp::Tools;

namespace {

double at(CivilDate date, int hour, int minute) { return quillory::Calendar().instant(date, hour, minute, 0); }

const CivilDate saturday{2024, 3, 9};
const CivilDate sunday{2024, 3, 10};

// Two keyword moments for "invoice total", three moments about it without its words (one
// of them on another day), one far from it, and one that only the smaller model knows.
std::vector<Memory> moments() {
    return {
        moment("k1", at(saturday, 10, 0), "Firefox", "Invoice total 120 EUR", "Invoice"),
        moment("k2", at(saturday, 9, 0), "Firefox", "The invoice was paid on time"),
        moment("m1", at(saturday, 11, 0), "Mail", "Payment due to Acme Ltd"),
        moment("m2", at(saturday, 12, 0), "Mail", "Receipt for the March order"),
        moment("far", at(sunday, 8, 0), "Mail", "Billing statement for March"),
        moment("low", at(saturday, 13, 0), "Mail", "Lunch with the team"),
        moment("nn", at(saturday, 14, 0), "Notes", "Only the narrow model knows this"),
    };
}

// "wide" holds five vectors, "narrow" two. A question embeds as (1, 0, 0) in the wide model
// and (0, 1, 0) in the narrow one.
void writeVectors(const std::filesystem::path& root) {
    HistoryStore store(root);
    store.saveEmbeddings({{"k1", Vector({1, 0, 0})},
                          {"far", Vector({0.95f, 0.05f, 0})},
                          {"m1", Vector({0.9f, 0.1f, 0})},
                          {"m2", Vector({0.7f, 0.7f, 0})},
                          {"low", Vector({0.2f, 0.98f, 0})}},
                         "wide");
    store.saveEmbeddings({{"nn", Vector({0, 1, 0})}, {"low", Vector({0, 1, 0})}}, "narrow");
}

void embedder(Exchange& exchange) {
    const auto body = JSON::parse(exchange.request().body);
    const JSON* model = body ? body->member("model") : nullptr;
    const bool wide = model && model->asString() && *model->asString() == "wide";
    exchange.reply(200, wide ? R"({"embeddings":[[1,0,0]]})" : R"({"embeddings":[[0,1,0]]})");
}

std::string modelOf(const quillory::testing::Request& request) {
    const auto body = JSON::parse(request.body);
    return body && body->member("model") && body->member("model")->asString() ? *body->member("model")->asString() : "";
}

// The evidence lines, en_US in UTC.
const std::string k1 = "[1] \xc2\xb7 Mar 9, 2024, 10:00\xe2\x80\xaf" "AM \xc2\xb7 Firefox \xc2\xb7 Invoice\nInvoice total 120 EUR";
// `time` as "9:00 AM"; ICU writes a narrow no-break space before the AM or PM.
std::string entry(int number, std::string time, const std::string& app, const std::string& text) {
    time.replace(time.find(' '), 1, "\xe2\x80\xaf");
    return "[" + std::to_string(number) + "] \xc2\xb7 Mar 9, 2024, " + time + " \xc2\xb7 " + app + "\n" + text;
}
const std::string keywordsOnly = k1 + "\n\n" + entry(2, "9:00 AM", "Firefox", "The invoice was paid on time");

class AskTool : public ::testing::Test {
protected:
    AskTool() { writeLibrary(library.path(), moments()); }

    std::string ask(Meaning& meaning, JSON arguments) {
        const auto store = HistoryStore::openReadingOnly(library.path());
        return Tools::ask(arguments, *store, meaning);
    }

    ScopedTimeZone zone{"UTC"};
    ScopedEnvironment language{"LC_ALL", "en_US.UTF-8"};
    TempFolder library;
};

}  // namespace

// The widest model's neighbours join the keyword candidates turn about; a neighbour that is
// also a candidate keeps its candidate place, one on another day is dropped, one below the
// floor never comes.
TEST_F(AskTool, MeaningMatchesInterleaveWithTheKeywordCandidates) {
    writeVectors(library.path());
    FakeServer server(embedder);
    Meaning meaning(Ollama({server.port()}));
    const auto store = HistoryStore::openReadingOnly(library.path());

    EXPECT_EQ(Tools::ask(JSON::object({{"question", "invoice total"}, {"day", "2024-03-09"}}), *store, meaning),
              k1 + "\n\n" + entry(2, "11:00 AM", "Mail", "Payment due to Acme Ltd") + "\n\n" +
                  entry(3, "9:00 AM", "Firefox", "The invoice was paid on time") + "\n\n" +
                  entry(4, "12:00 PM", "Mail", "Receipt for the March order"));
    // Without a day the other day's neighbour comes in its rank; an application keeps its own.
    EXPECT_EQ(Tools::ask(JSON::object({{"question", "invoice total"}, {"limit", 3}}), *store, meaning),
              k1 + "\n\n" +
                  "[2] \xc2\xb7 Mar 10, 2024, 8:00\xe2\x80\xaf" "AM \xc2\xb7 Mail\nBilling statement for March\n\n" +
                  entry(3, "9:00 AM", "Firefox", "The invoice was paid on time"));
    EXPECT_EQ(Tools::ask(JSON::object({{"question", "invoice total"}, {"app", "Firefox"}}), *store, meaning),
              keywordsOnly);
    // Nothing by its words, something by its meaning.
    EXPECT_EQ(Tools::ask(JSON::object({{"question", "money owed"}, {"limit", 1}}), *store, meaning), k1);

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 4u);
    for (const auto& request : requests) EXPECT_EQ(modelOf(request), "wide");
}

// No vectors: no request, ever, even once vectors arrive later in the process's life.
TEST_F(AskTool, ALibraryWithoutVectorsAnswersByKeywordsWithoutAskingTheServer) {
    FakeServer server(embedder);
    Meaning meaning(Ollama({server.port()}));
    EXPECT_EQ(ask(meaning, JSON::object({{"question", "invoice total"}})), keywordsOnly);
    writeVectors(library.path());
    EXPECT_EQ(ask(meaning, JSON::object({{"question", "invoice total"}})), keywordsOnly);
    EXPECT_EQ(ask(meaning, JSON::object({{"question", "zebra crossing"}})),
              "Nothing in the screen history mentions this. Say so rather than guessing.");
    EXPECT_TRUE(server.requests().empty());
}

// A library left at version 3 or 4 by an older release has no table of vectors: the answer
// rests on the keywords, and the server is never asked.
TEST_F(AskTool, ALibraryBeforeVectorsAnswersByKeywords) {
    for (const int version : {3, 4}) {
        SCOPED_TRACE(version);
        TempFolder older;
        writeLibrary(older.path(), moments());
        quillory::testing::takeBackTo(older.path(), version);
        FakeServer server(embedder);
        Meaning meaning(Ollama({server.port()}));
        const auto store = HistoryStore::openReadingOnly(older.path());
        EXPECT_EQ(store->schemaVersion(), version);
        EXPECT_EQ(Tools::ask(JSON::object({{"question", "invoice total"}}), *store, meaning), keywordsOnly);
        EXPECT_TRUE(server.requests().empty());
    }
}

TEST_F(AskTool, WithoutAServerTheAnswerRestsOnTheKeywords) {
    writeVectors(library.path());
    Meaning meaning(Ollama({FakeServer::unusedPort()}));
    EXPECT_EQ(ask(meaning, JSON::object({{"question", "invoice total"}, {"day", "2024-03-09"}})), keywordsOnly);
    EXPECT_EQ(ask(meaning, JSON::object({{"question", "money owed"}})),
              "Nothing in the screen history mentions this. Say so rather than guessing.");
}

// The vectors are read once: rows stored after the first question are not seen, and a
// moment deleted since simply drops out.
TEST_F(AskTool, TheVectorsAreReadOnceForTheLifeOfTheCache) {
    writeVectors(library.path());
    FakeServer server(embedder);
    Meaning meaning(Ollama({server.port()}));
    const JSON question = JSON::object({{"question", "money owed"}, {"day", "2024-03-09"}});
    EXPECT_EQ(ask(meaning, question), k1 + "\n\n" + entry(2, "11:00 AM", "Mail", "Payment due to Acme Ltd") + "\n\n" +
                                          entry(3, "12:00 PM", "Mail", "Receipt for the March order"));
    {
        HistoryStore store(library.path());
        store.saveEmbeddings({{"nn", Vector({1, 0, 0})}}, "wide");
        store.deleteMemory("m1");
    }
    EXPECT_EQ(ask(meaning, question), k1 + "\n\n" + entry(2, "12:00 PM", "Mail", "Receipt for the March order"));
}

TEST_F(AskTool, ArgumentsAreCheckedBeforeTheStoreIsAsked) {
    FakeServer server(embedder);
    Meaning meaning(Ollama({server.port()}));
    const struct {
        JSON arguments;
        std::string message;
    } cases[] = {
        {JSON::object(), "ask_screen_history needs a question."},
        {JSON::object({{"question", " \n "}, {"day", "nope"}}), "ask_screen_history needs a question."},
        {JSON::object({{"question", "invoice"}, {"day", "2024-02-30"}}),
         "2024-02-30 is not a day on the calendar. Days are YYYY-MM-DD."},
    };
    for (const auto& c : cases) {
        try {
            ask(meaning, c.arguments);
            ADD_FAILURE() << c.arguments.encoded();
        } catch (const quillory::StoreError& error) {
            EXPECT_EQ(std::string(error.what()), c.message);
        }
    }
}

// The program, built for the tests to find its model server through QUILLORY_OLLAMA_PORT,
// asks it; with the server gone the same question still gets an answer, by its words.
TEST_F(AskTool, TheProgramAsksTheServerAtItsPort) {
    writeVectors(library.path());
    FakeServer server(embedder);
    const std::string request =
        R"({"jsonrpc":"2.0","id":7,"method":"tools/call","params":{"name":"ask_screen_history",)"
        R"("arguments":{"question":"invoice total","day":"2024-03-09","limit":2}}})"
        "\n";
    const auto reply = [](const std::string& text) {
        return "{\"jsonrpc\":\"2.0\",\"id\":7,\"result\":{\"content\":[{\"type\":\"text\",\"text\":" +
               JSON(text).encoded() + "}]}}\n";
    };
    const struct {
        std::uint16_t port;
        std::string text;
    } cases[] = {
        {server.port(), k1 + "\n\n" + entry(2, "11:00 AM", "Mail", "Payment due to Acme Ltd")},
        {FakeServer::unusedPort(), keywordsOnly},
    };
    for (const auto& c : cases) {
        const auto run = Program::run(QUILLORY_MCP_WITH_MODEL_SERVER_PORT,
                                      {{"--library", library.path().string()},
                                       {{"TZ", "UTC"}, {"LC_ALL", "en_US.UTF-8"},
                                        {"QUILLORY_OLLAMA_PORT", std::to_string(c.port)}},
                                       {}},
                                      request);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.error, "");
        EXPECT_EQ(run.output, reply(c.text));
    }
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(modelOf(server.requests()[0]), "wide");
}
