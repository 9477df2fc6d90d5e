/*
 * Tests the Ollama client against a local FakeServer that plays each HTTP exchange through a
 * handler. The areas covered are model listing, streamed chat answers, embeddings, failures inside
 * a transfer, and the removal of reasoning blocks. Each test builds a server, makes a client on
 * its port through clientOf, calls one client method, then checks what came back and what the
 * server recorded in requests(). Streamed answers are read through drain, which folds the pieces
 * and any final Failure or TransportError into one Outcome. Handlers report a client hang-up
 * through captured flags, which are read only after waitForFinished.
 */
#include "core/ollama/ollama.h"

#include "allocation_limit.h"
#include "fake_server.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unicode/locid.h>

#include <atomic>
#include <cstdlib>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace quillory {
namespace {

using namespace std::chrono_literals;
using testing::Exchange;
using testing::FakeServer;
using nlohmann::json;

// The default idle time-out of 120s never fires in these tests; tests about silence pass 1s, so a
// 10s pause in a handler ends by time-out.
Ollama clientOf(const FakeServer& server, std::chrono::milliseconds idle = 120s) {
    return Ollama({server.port(), idle});
}

// A 200 reply whose body is sent in small chunks, so lines arrive cut at odd places.
FakeServer::Handler streaming(std::string body, std::size_t chunk = 7) {
    // The header goes out first through begin, then the body in slices: a 20-byte body with chunk
    // 7 is sent as 7, 7 and 6 bytes. Sending stops as soon as send fails, which happens once the
    // client has closed the connection.
    return [body = std::move(body), chunk](Exchange& exchange) {
        exchange.begin();
        for (std::size_t at = 0; at < body.size(); at += chunk) {
            if (!exchange.send(body.substr(at, chunk))) return;
        }
    };
}

// dump escapes the content, so quotes and multi-byte text survive; the trailing line break makes
// this one complete NDJSON line with done false.
std::string contentLine(const std::string& content) {
    return json{{"message", {{"role", "assistant"}, {"content", content}}}, {"done", false}}.dump() + "\n";
}

struct Outcome {
    std::vector<std::string> pieces;
    std::string end;  // "" when finished, else the error's type and text
    std::optional<Ollama::TransportError::Kind> kind;  // a transport error's
};

// Pieces are collected until next returns nullopt or throws. A Failure keeps the server's message,
// and a TransportError keeps what() and its kind, so end stays empty only when the answer
// finished.
Outcome drain(Ollama::AnswerStream& stream) {
    Outcome outcome;
    try {
        while (auto piece = stream.next()) outcome.pieces.push_back(*piece);
    } catch (const Ollama::Failure& failure) {
        outcome.end = "Failure: " + failure.message();
    } catch (const Ollama::TransportError& error) {
        outcome.end = std::string("TransportError: ") + error.what();
        outcome.kind = error.kind();
    }
    return outcome;
}

// A reply without a length or chunks: its body ends where the server closes the connection.
void sendUntilClosed(Exchange& exchange, const std::string& body) {
    // With no Content-Length and no chunked encoding, the client can find the body's end only when
    // the connection closes. This lets tests tell a body cut mid-line from one that ends after
    // whole lines.
    exchange.send("HTTP/1.1 200 OK\r\nContent-Type: application/x-ndjson\r\nConnection: close\r\n\r\n" + body);
}

using Pieces = std::vector<std::string>;

// ---- listing models ----

TEST(OllamaModels, SortedBySizeThenName) {
    // The entries arrive out of order and carry fields the client does not keep (model, digest).
    // Two of them share a size, so their names must decide the order.
    FakeServer server([](Exchange& exchange) {
        exchange.reply(200, R"({"models":[
            {"name":"big","model":"big","size":4700000000,"digest":"x"},
            {"name":"b","size":1200000000},
            {"name":"a","size":1200000000}]})");
    });
    const auto models = clientOf(server).models();
    ASSERT_TRUE(models.has_value());
    ASSERT_EQ(models->size(), 3u);
    // Smaller sizes come first; "a" and "b" have equal sizes and are ordered by name.
    EXPECT_EQ((*models)[0], (Ollama::Model{"a", 1'200'000'000}));
    EXPECT_EQ((*models)[1], (Ollama::Model{"b", 1'200'000'000}));
    EXPECT_EQ((*models)[2], (Ollama::Model{"big", 4'700'000'000}));
    // One listing makes exactly one request, a GET to /api/tags.
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].path, "/api/tags");
}

// Every case must give none rather than a partial or empty list. That holds for a non-200 status
// even with a valid body, for a body that is not JSON, and for any entry whose name or size is
// missing or of the wrong type, including a size of 1.5.
TEST(OllamaModels, NoneUnlessAModelList) {
    struct Case { const char* name; int status; const char* body; };
    const Case cases[] = {
        {"status 500", 500, R"({"models":[]})"},
        {"status 404", 404, R"({"models":[]})"},
        {"not JSON", 200, "<html>"},
        {"no models key", 200, R"({"tags":[]})"},
        {"entry without size", 200, R"({"models":[{"name":"a"}]})"},
        {"size not whole", 200, R"({"models":[{"name":"a","size":1.5}]})"},
        {"name not a string", 200, R"({"models":[{"name":7,"size":1}]})"},
        {"models not an array", 200, R"({"models":{}})"},
    };
    for (const auto& c : cases) {
        // A fresh server is made per case; the handler captures c by reference, which stays alive
        // for the whole loop iteration.
        FakeServer server([&c](Exchange& exchange) { exchange.reply(c.status, c.body); });
        EXPECT_FALSE(clientOf(server).models().has_value()) << c.name;
    }
}

// A valid empty array is an empty list, kept distinct from the nullopt that failures give.
TEST(OllamaModels, EmptyListIsNotNone) {
    FakeServer server([](Exchange& exchange) { exchange.reply(200, R"({"models":[]})"); });
    const auto models = clientOf(server).models();
    ASSERT_TRUE(models.has_value());
    EXPECT_TRUE(models->empty());
}

// unusedPort names a port nothing listens on, so the connection fails and the listing is none.
TEST(OllamaModels, NoServerGivesNone) {
    EXPECT_FALSE(Ollama({FakeServer::unusedPort()}).models().has_value());
}

TEST(OllamaModels, ADesktopProxyIsBypassed) {
    FakeServer server([](Exchange& exchange) { exchange.reply(200, R"({"models":[{"name":"a","size":1}]})"); });
    // Every proxy variable points at a port nothing listens on, so the request can succeed only if
    // the client connects straight to the server. The variables are removed before any ASSERT can
    // return early, so later tests never see them.
    const std::string deadProxy = "http://127.0.0.1:" + std::to_string(FakeServer::unusedPort());
    const char* names[] = {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"};
    for (const char* name : names) setenv(name, deadProxy.c_str(), 1);
    const auto models = clientOf(server).models();
    for (const char* name : names) unsetenv(name);
    ASSERT_TRUE(models.has_value());
    EXPECT_EQ(models->size(), 1u);
}

// A server that takes the request and never answers: after 3 seconds the client gives up
// and hangs up, long before the reply would come.
TEST(OllamaModels, NoneFromAServerSilentForThreeSeconds) {
    // pause returns true when the whole wait elapsed and false when the client hung up first.
    // hungUp is atomic because the handler runs on the server's side while the test thread reads
    // it.
    std::atomic<bool> hungUp{false};
    FakeServer server([&hungUp](Exchange& exchange) {
        if (exchange.pause(8s)) {
            exchange.reply(200, R"({"models":[{"name":"a","size":1}]})");
        } else {
            hungUp = true;
        }
    });
    EXPECT_FALSE(clientOf(server).models().has_value());
    // The handler has finished once this returns, so hungUp holds its final value.
    ASSERT_TRUE(server.waitForFinished());
    EXPECT_TRUE(hungUp);
}

TEST(OllamaModels, LabelAndIdentity) {
    UErrorCode status = U_ZERO_ERROR;
    // The default locale is fixed to en_US so that the size in the label is formatted as the
    // expected strings have it, with a dot as decimal point.
    icu::Locale::setDefault(icu::Locale("en_US"), status);
    // 4,700,000,000 bytes shows as "4.7 GB" and zero bytes as "0 KB", each after a middle dot.
    // id() is the bare name.
    EXPECT_EQ((Ollama::Model{"llama3:8b", 4'700'000'000}).label(), "llama3:8b \u00B7 4.7 GB");
    EXPECT_EQ((Ollama::Model{"tiny", 0}).label(), "tiny \u00B7 0 KB");
    EXPECT_EQ((Ollama::Model{"a", 1}).id(), "a");

    // A precomposed é and an e followed by a combining acute must compare equal and hash alike, so
    // the set of three models holds two. A different size still makes two models unequal.
    const Ollama::Model composed{"caf\u00E9", 5};
    const Ollama::Model decomposed{"cafe\u0301", 5};
    EXPECT_EQ(composed, decomposed);
    EXPECT_EQ(std::hash<Ollama::Model>{}(composed), std::hash<Ollama::Model>{}(decomposed));
    EXPECT_NE(composed, (Ollama::Model{"caf\u00E9", 6}));
    const std::unordered_set<Ollama::Model> set{composed, decomposed, {"other", 5}};
    EXPECT_EQ(set.size(), 2u);
}

// ---- answering ----

TEST(OllamaAnswer, SendsTheChatRequest) {
    // The reply is a lone done line, so the answer finishes with no pieces; this test is about
    // what the client sent.
    FakeServer server(streaming(json{{"done", true}}.dump() + "\n"));
    // Large enough that a client would ask for "100 Continue" and wait for it.
    const std::string prompt(1'100'000, 'p');
    auto stream = clientOf(server).answer(prompt, "Be brief.", "llama3:8b");
    EXPECT_EQ(drain(stream).end, "");

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& request = requests[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/api/chat");
    EXPECT_EQ(request.headers.at("content-type"), "application/json");
    // A missing Expect header means the client sent the large body without waiting for the
    // server's go-ahead.
    EXPECT_EQ(request.headers.count("expect"), 0u);
    // The body must match exactly: the system text first, then the user prompt, streaming on,
    // temperature 0.2 and a context of 8192.
    const json expected = {
        {"model", "llama3:8b"},
        {"messages", {{{"role", "system"}, {"content", "Be brief."}}, {{"role", "user"}, {"content", prompt}}}},
        {"stream", true},
        {"options", {{"temperature", 0.2}, {"num_ctx", 8192}}},
    };
    EXPECT_EQ(json::parse(request.body), expected);
}

TEST(OllamaAnswer, ThreePiecesThenDoneAndNothingReadAfter) {
    bool cutOff = false;
    // After the done line, the handler offers another line every 50 ms, up to 100 times. cutOff
    // becomes true only if a pause or a send fails, meaning the client closed the connection
    // instead of reading on.
    FakeServer server([&cutOff](Exchange& exchange) {
        exchange.begin();
        exchange.send(contentLine("Hel") + contentLine("lo") + contentLine(" there"));
        // The done line has empty content, so it adds no piece.
        exchange.send(json{{"message", {{"role", "assistant"}, {"content", ""}}}, {"done", true}}.dump() + "\n");
        // Whatever follows the done line must not be read: the client hangs up instead.
        for (int i = 0; i < 100; ++i) {
            if (!exchange.pause(50ms) || !exchange.send(contentLine("more"))) {
                cutOff = true;
                return;
            }
        }
    });
    auto stream = clientOf(server).answer("q", "i", "m");
    EXPECT_EQ(drain(stream).pieces, (Pieces{"Hel", "lo", " there"}));
    // Once finished, further calls to next keep returning nullopt.
    EXPECT_EQ(stream.next(), std::nullopt);
    ASSERT_TRUE(server.waitForFinished());
    EXPECT_TRUE(cutOff);
}

// Each case runs twice. Chunks of 3 bytes split lines, and the multi-byte characters, across
// reads, while chunks of 4096 bytes deliver the body whole; both runs must give the same pieces
// and a clean end.
TEST(OllamaAnswer, ReadsLinesAsTheyCome) {
    struct Case { const char* name; std::string body; Pieces pieces; };
    // A line counts only when it decodes to an object. Its message.content must be a string to
    // give a piece, and a done that is present but not a boolean makes the whole line skipped, so
    // "x" never appears. An error field that is not a string is skipped rather than ending the
    // answer. done true ends the answer after any piece on its own line.
    const Case cases[] = {
        {"no done line finishes after the last piece",
         contentLine("a") + contentLine("b"), {"a", "b"}},
        {"last line without a line break",
         contentLine("a") + R"({"message":{"content":"b"},"done":true})", {"a", "b"}},
        {"piece on the done line itself",
         contentLine("a") + R"({"message":{"content":"end"},"done":true})" "\n" + contentLine("after"),
         {"a", "end"}},
        {"done alone ends without a piece",
         contentLine("a") + "{\"done\":true}\n" + contentLine("after"), {"a"}},
        {"empty content and done false go on",
         contentLine("a") + R"({"message":{"content":""},"done":false})" "\n" + contentLine("b"), {"a", "b"}},
        {"lines that do not decode are skipped",
         contentLine("a") + "\n" + "not json\n" + "[1,2]\n" + "\"text\"\n" +
             R"({"message":"x"})" "\n" + R"({"message":{"content":5}})" "\n" +
             R"({"message":{"content":"x"},"done":"yes"})" "\n" + R"({"error":42})" "\n" +
             R"({"unknown":{"done":true}})" "\n" + R"({"message":{"role":"assistant"}})" "\n" +
             R"({"message":null,"done":null})" "\n" + contentLine("b"),
         {"a", "b"}},
        {"CRLF line ends", "{\"message\":{\"content\":\"a\"}}\r\n{\"message\":{\"content\":\"b\"}}\r\n", {"a", "b"}},
        {"multi-byte text cut between chunks", contentLine("\u00E7ok g\u00FCzel \U0001F600"),
         {"\u00E7ok g\u00FCzel \U0001F600"}},
        {"empty body", "", {}},
    };
    for (const auto& c : cases) {
        for (std::size_t chunk : {std::size_t{3}, std::size_t{4096}}) {
            FakeServer server(streaming(c.body, chunk));
            auto stream = clientOf(server).answer("q", "i", "m");
            const auto outcome = drain(stream);
            EXPECT_EQ(outcome.pieces, c.pieces) << c.name << ", chunks of " << chunk;
            EXPECT_EQ(outcome.end, "") << c.name << ", chunks of " << chunk;
        }
    }
}

TEST(OllamaAnswer, AnErrorLineEndsTheAnswerWithIt) {
    // The server's error line ends the answer as a Failure carrying the server's text. The line
    // after it is never delivered, and next returns nullopt once the failure was thrown.
    FakeServer server(streaming(contentLine("Part") + R"({"error":"model runner ran out of memory"})" "\n" +
                                contentLine("never")));
    auto stream = clientOf(server).answer("q", "i", "m");
    EXPECT_EQ(stream.next(), "Part");
    try {
        stream.next();
        ADD_FAILURE() << "the answer ended as if complete";
    } catch (const Ollama::Failure& failure) {
        EXPECT_EQ(failure.message(), "model runner ran out of memory");
        EXPECT_STREQ(failure.what(), "model runner ran out of memory");
    }
    EXPECT_EQ(stream.next(), std::nullopt);
}

// A 404 gives the fixed refusal naming the model asked for, even when its body holds an error
// text. A 500 body with content but no error text is never shown as a piece. An empty model name
// leaves two spaces in the sentence.
TEST(OllamaAnswer, RefusalNamesTheModel) {
    struct Case { int status; const char* body; const char* model; const char* end; };
    const Case cases[] = {
        {404, R"({"error":"model 'gone:7b' not found"})", "gone:7b",
         "Failure: Ollama refused the request. Is gone:7b still installed?"},
        {500, R"({"message":{"content":"hidden"}})" "\n", "m", "Failure: Ollama refused the request. Is m still installed?"},
        {404, "", "", "Failure: Ollama refused the request. Is  still installed?"},
    };
    for (const auto& c : cases) {
        FakeServer server([&c](Exchange& exchange) { exchange.reply(c.status, c.body); });
        auto stream = clientOf(server).answer("q", "i", c.model);
        const auto outcome = drain(stream);
        EXPECT_TRUE(outcome.pieces.empty()) << c.status;
        EXPECT_EQ(outcome.end, c.end);
    }
}

TEST(OllamaAnswer, TheStatusLineAloneIsARefusal) {
    // The status is judged as soon as the reply's headers are in, whatever the body does.
    const FakeServer::Handler cases[] = {
        [](Exchange& exchange) {
            // The headers say 503 and the body then stays silent past the 1s idle time-out. The
            // result is still the refusal, not a time-out, because the status is judged before
            // waiting on the body.
            exchange.begin(503);
            exchange.pause(10s);  // silent for longer than the idle time-out
        },
        [](Exchange& exchange) {
            // Promises a body, then hangs up.
            exchange.send("HTTP/1.1 500 Internal Server Error\r\nContent-Length: 1000\r\n\r\n");
        },
    };
    for (const auto& handler : cases) {
        FakeServer server(handler);
        // A 1s idle time-out keeps the silent handler from holding the test for its full pause.
        auto stream = clientOf(server, 1s).answer("q", "i", "m");
        const auto outcome = drain(stream);
        EXPECT_TRUE(outcome.pieces.empty());
        EXPECT_EQ(outcome.end, "Failure: Ollama refused the request. Is m still installed?");
    }
}

// How an answer that does not finish ends: what the server said, or what kind of trouble it
// was, for the writer to put in words.
TEST(OllamaAnswer, AnAnswerThatDoesNotFinishSaysWhy) {
    using Kind = Ollama::TransportError::Kind;
    const std::string errorBody = R"({"error":"model runner has unexpectedly stopped, this may be due to resource limitations"})";
    struct Case {
        const char* name;
        FakeServer::Handler handler;
        Pieces pieces;
        std::string end;
        std::optional<Kind> kind;
    };
    // These cases separate the endings. A 500 with a JSON error text gives that text, and a 500
    // without one gives the refusal. A body cut mid-line is cutShort, while one ending after whole
    // lines finishes cleanly. Silence before any line is notStarted, whether or not headers came,
    // and silence after a piece is other.
    const Case cases[] = {
        {"status 500 with an error body gives the server's words",
         [&](Exchange& exchange) { exchange.reply(500, errorBody); }, {},
         "Failure: model runner has unexpectedly stopped, this may be due to resource limitations", std::nullopt},
        {"the same body sent in chunks, slowly",
         [&](Exchange& exchange) {
             // Each byte arrives well within the 1s idle time-out, so the client must gather the
             // whole error body before judging it.
             exchange.begin(500, "application/json");
             for (char c : errorBody) {
                 if (!exchange.send(std::string(1, c)) || !exchange.pause(2ms)) return;
             }
         },
         {}, "Failure: model runner has unexpectedly stopped, this may be due to resource limitations", std::nullopt},
        {"status 500 without an error text keeps the refusal",
         [](Exchange& exchange) { exchange.reply(500, "Internal Server Error", "text/plain"); }, {},
         "Failure: Ollama refused the request. Is m still installed?", std::nullopt},
        {"a line cut in half at the end of the body",
         [](Exchange& exchange) { sendUntilClosed(exchange, contentLine("Paid on") + R"({"message":{"role":"assis)"); },
         {"Paid on"}, "TransportError: The answer stopped before its end.", Kind::cutShort},
        {"whole lines, then the end of the body",
         [](Exchange& exchange) { sendUntilClosed(exchange, contentLine("Paid on") + contentLine(" Monday")); },
         {"Paid on", " Monday"}, "", std::nullopt},
        {"silent from the start",
         [](Exchange& exchange) { exchange.pause(10s); }, {},
         "TransportError: The model did not start answering in time.", Kind::notStarted},
        {"headers, then silence before any line",
         [](Exchange& exchange) {
             exchange.begin();
             exchange.pause(10s);
         },
         {}, "TransportError: The model did not start answering in time.", Kind::notStarted},
        {"silent after the answer began",
         [](Exchange& exchange) {
             exchange.begin();
             exchange.send(contentLine("a"));
             exchange.pause(10s);
         },
         {"a"}, "TransportError: The request timed out.", Kind::other},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeServer server(c.handler);
        auto stream = clientOf(server, 1s).answer("q", "i", "m");
        const auto outcome = drain(stream);
        EXPECT_EQ(outcome.pieces, c.pieces);
        EXPECT_EQ(outcome.end, c.end);
        EXPECT_EQ(outcome.kind, c.kind);
    }

    // A port nothing listens on gives the unreachable kind.
    auto stream = Ollama({FakeServer::unusedPort()}).answer("q", "i", "m");
    const auto outcome = drain(stream);
    EXPECT_EQ(outcome.end, "TransportError: Could not connect to the server.");
    EXPECT_EQ(outcome.kind, Kind::unreachable);
}

// An error body is read only so far: a server that sends an endless one is still a refusal.
TEST(OllamaAnswer, AnEndlessErrorBodyIsReadOnlySoFar) {
    std::atomic<bool> hungUp{false};
    // Spaces of 1 KB are sent up to 100,000 times. hungUp shows that the client closed the
    // connection long before, having stopped reading the error body. With no error text found in
    // what it read, the client reports the refusal.
    FakeServer server([&](Exchange& exchange) {
        exchange.begin(500, "application/json");
        for (int i = 0; i < 100'000; ++i) {
            if (!exchange.send(std::string(1024, ' '))) {
                hungUp = true;
                return;
            }
        }
    });
    auto stream = clientOf(server).answer("q", "i", "m");
    EXPECT_EQ(drain(stream).end, "Failure: Ollama refused the request. Is m still installed?");
    ASSERT_TRUE(server.waitForFinished());
    EXPECT_TRUE(hungUp);
}

TEST(OllamaAnswer, ABrokenConnectionIsAnError) {
    FakeServer server([](Exchange& exchange) {
        // Promises more than it sends, then hangs up.
        exchange.send("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + contentLine("a"));
    });
    auto stream = clientOf(server).answer("q", "i", "m");
    const auto outcome = drain(stream);
    EXPECT_EQ(outcome.pieces, Pieces{"a"});
    EXPECT_EQ(outcome.end, "TransportError: The network connection was lost.");
}

TEST(OllamaAnswer, AReaderThatWaitsLosesNothing) {
    FakeServer server(streaming(contentLine("one") + contentLine("two") + contentLine("three") + "{\"done\":true}\n"));
    // All pieces that arrived before the first call to next are kept and handed out in order.
    auto stream = clientOf(server).answer("q", "i", "m");
    // The whole reply is read and the connection closed before anything is taken.
    ASSERT_TRUE(server.waitForFinished());
    EXPECT_EQ(drain(stream).pieces, (Pieces{"one", "two", "three"}));
}

TEST(OllamaAnswer, CancellingStopsTheTransfer) {
    bool cutOff = false;
    FakeServer server([&cutOff](Exchange& exchange) {
        exchange.begin();
        // The handler offers a line every 50 ms, up to 200. After two pieces, cancel makes next
        // return nullopt with no error, and the server sees its send or pause fail.
        for (int i = 0; i < 200; ++i) {
            if (!exchange.send(contentLine(std::to_string(i))) || !exchange.pause(50ms)) {
                cutOff = true;
                return;
            }
        }
    });
    auto stream = clientOf(server).answer("q", "i", "m");
    EXPECT_EQ(stream.next(), "0");
    EXPECT_EQ(stream.next(), "1");
    stream.cancel();
    EXPECT_EQ(stream.next(), std::nullopt);
    ASSERT_TRUE(server.waitForFinished());
    EXPECT_TRUE(cutOff);
}

TEST(OllamaAnswer, DroppingTheStreamHangsUpDuringSilence) {
    bool hungUpDuringSilence = false;
    FakeServer server([&hungUpDuringSilence](Exchange& exchange) {
        exchange.begin();
        exchange.send(contentLine("thinking"));
        // Far longer than the test: only the client hanging up ends this early.
        hungUpDuringSilence = !exchange.pause(60s) && exchange.clientGone();
    });
    {
        auto stream = clientOf(server).answer("q", "i", "m");
        EXPECT_EQ(stream.next(), "thinking");
    }
    ASSERT_TRUE(server.waitForFinished());
    EXPECT_TRUE(hungUpDuringSilence);
}

TEST(OllamaAnswer, ASlowAnswerIsNotCutWhileItKeepsComing) {
    Pieces sent;
    for (int i = 0; i < 10; ++i) sent.push_back("w" + std::to_string(i) + " ");
    FakeServer server([&sent](Exchange& exchange) {
        // The time-out counts silence between reads, not the transfer's total time: 10 pieces 200
        // ms apart take about 2s, twice the 1s limit, yet none is lost.
        exchange.begin();
        // About two seconds in all, twice the idle time-out, never silent for long.
        for (const auto& piece : sent) {
            if (!exchange.send(contentLine(piece)) || !exchange.pause(200ms)) return;
        }
        exchange.send("{\"done\":true}\n");
    });
    auto stream = clientOf(server, 1s).answer("q", "i", "m");
    const auto outcome = drain(stream);
    EXPECT_EQ(outcome.pieces, sent);
    EXPECT_EQ(outcome.end, "");
}

TEST(OllamaAnswer, SilenceLongerThanTheIdleTimeOutEndsIt) {
    FakeServer server([](Exchange& exchange) {
        exchange.begin();
        exchange.send(contentLine("a"));
        exchange.pause(10s);
    });
    auto stream = clientOf(server, 1s).answer("q", "i", "m");
    const auto outcome = drain(stream);
    EXPECT_EQ(outcome.pieces, Pieces{"a"});
    EXPECT_EQ(outcome.end, "TransportError: The request timed out.");
}

// ---- failures inside a transfer ----

// Memory running out while a reply is read (here: any allocation of a megabyte or more) ends
// the transfer and closes its connection; the failure is thrown once libcurl has returned,
// never through it.
TEST(OllamaTransfer, AFailureWhileReadingEndsTheTransferAndItsConnection) {
    // 2 << 20 bytes with no line break must be held whole to find the line's end, so some
    // allocation passes the one-megabyte limit.
    const std::string body(2 << 20, 'x');  // one line of two megabytes
    std::atomic<bool> hungUp{false};
    const auto handler = [&](Exchange& exchange) {
        exchange.begin();
        for (std::size_t at = 0; at < body.size(); at += 65536) {
            if (!exchange.send(body.substr(at, 65536))) {
                hungUp = true;
                return;
            }
        }
        // When every chunk was sent, hungUp is set only if the client closes within 8s.
        hungUp = !exchange.pause(8s);
    };
    {
        FakeServer server(handler);
        Outcome outcome;
        {
            // The limit applies only inside this scope. The stream is created and drained within
            // it, and the limit is lifted before any expectation runs.
            testing::AllocationLimit limit(1 << 20);
            auto stream = clientOf(server).answer("q", "i", "m");
            outcome = drain(stream);
        }
        // For an answer, the bad_alloc reaches the caller as a TransportError whose text is the
        // bad_alloc's what().
        EXPECT_EQ(outcome.end, "TransportError: std::bad_alloc");
        ASSERT_TRUE(server.waitForFinished());
        EXPECT_TRUE(hungUp);
    }
    // The flag is reset because the same handler serves the second server.
    hungUp = false;
    {
        FakeServer server(handler);
        {
            testing::AllocationLimit limit(1 << 20);
            // For a listing, the bad_alloc is thrown as is instead of giving none.
            EXPECT_THROW(clientOf(server).models(), std::bad_alloc);
        }
        ASSERT_TRUE(server.waitForFinished());
        EXPECT_TRUE(hungUp);
    }
}

// ---- embedding ----

TEST(OllamaEmbed, UnitVectorsInOrder) {
    FakeServer server([](Exchange& exchange) {
        // Each vector is scaled to unit length: [3,4] has length 5 and becomes [0.6,0.8], and
        // [-2.5] becomes [-1]. The zero vector is left as zeros. Fields besides embeddings are
        // ignored.
        exchange.reply(200, R"({"model":"e","embeddings":[[3,4],[0,0,0],[-2.5]],"total_duration":1})");
    });
    const auto vectors = clientOf(server).embed({"one", "two", "three"}, "nomic", 15);
    ASSERT_TRUE(vectors.has_value());
    ASSERT_EQ(vectors->size(), 3u);
    EXPECT_EQ((*vectors)[0].values(), (std::vector<float>{0.6f, 0.8f}));
    EXPECT_EQ((*vectors)[1].values(), (std::vector<float>{0, 0, 0}));
    EXPECT_EQ((*vectors)[2].values(), (std::vector<float>{-1}));

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, "/api/embed");
    EXPECT_EQ(requests[0].headers.at("content-type"), "application/json");
    // The request carries only the model and the texts, in the order given.
    EXPECT_EQ(json::parse(requests[0].body), (json{{"model", "nomic"}, {"input", {"one", "two", "three"}}}));
}

TEST(OllamaEmbed, NoTextsSendNoRequest) {
    FakeServer server([](Exchange& exchange) { exchange.reply(200, R"({"embeddings":[]})"); });
    // An empty list of texts returns an empty result without contacting the server.
    const auto vectors = clientOf(server).embed({}, "nomic", 15);
    ASSERT_TRUE(vectors.has_value());
    EXPECT_TRUE(vectors->empty());
    EXPECT_TRUE(server.requests().empty());
}

TEST(OllamaEmbed, NoneUnlessOneVectorPerText) {
    struct Case { const char* name; int status; const char* body; };
    // Any count other than one vector per text gives none, as do a non-200 status, a body that is
    // not JSON, a missing key, and a vector that is not an array. A value that is not a number
    // also gives none, as does 1e39, which exceeds the largest float.
    const Case cases[] = {
        {"one vector for two texts", 200, R"({"embeddings":[[1,0]]})"},
        {"three vectors for two texts", 200, R"({"embeddings":[[1],[1],[1]]})"},
        {"status 500", 500, R"({"embeddings":[[1],[1]]})"},
        {"not JSON", 200, "oops"},
        {"no embeddings key", 200, R"({"embedding":[[1],[1]]})"},
        {"a value that is not a number", 200, R"({"embeddings":[[1],["1"]]})"},
        {"a value no float holds", 200, R"({"embeddings":[[1],[1e39]]})"},
        {"a vector that is not an array", 200, R"({"embeddings":[[1],1]})"},
    };
    for (const auto& c : cases) {
        FakeServer server([&c](Exchange& exchange) { exchange.reply(c.status, c.body); });
        EXPECT_FALSE(clientOf(server).embed({"a", "b"}, "e", 15).has_value()) << c.name;
    }
}

TEST(OllamaEmbed, NoneWhenUnreachableOrLate) {
    EXPECT_FALSE(Ollama({FakeServer::unusedPort()}).embed({"a"}, "e", 15).has_value());

    FakeServer late([](Exchange& exchange) {
        if (exchange.pause(10s)) exchange.reply(200, R"({"embeddings":[[1]]})");
    });
    // The last argument bounds the wait; 0.3 is far shorter than the server's 10s pause, so the
    // result is none.
    EXPECT_FALSE(clientOf(late).embed({"a"}, "e", 0.3).has_value());
}

// Embedding says whether the server answered at all, so that the owner hears "stopped
// answering" only when it did not.
TEST(OllamaEmbed, NoVectorsSayWhetherTheServerAnswered) {
    using Trouble = Ollama::Embedding::Trouble;
    struct Case {
        const char* name;
        FakeServer::Handler handler;
        Trouble trouble;
        std::string serverSays;
    };
    // Only none comes with vectors, one per text. Silence past the time-out is notAnswering, as is
    // a port nothing listens on. A non-2xx status is refused, with serverSays filled only from a
    // JSON error text. A 200 reply that cannot be used is unusable.
    const Case cases[] = {
        {"vectors", [](Exchange& exchange) { exchange.reply(200, R"({"embeddings":[[3,4],[1,0]]})"); }, Trouble::none, ""},
        {"silent past the time-out", [](Exchange& exchange) { exchange.pause(10s); }, Trouble::notAnswering, ""},
        {"refused with its words",
         [](Exchange& exchange) { exchange.reply(500, R"({"error":"model \"nomic\" not found, try pulling it first"})"); },
         Trouble::refused, "model \"nomic\" not found, try pulling it first"},
        {"refused without words", [](Exchange& exchange) { exchange.reply(404, "404 page not found", "text/plain"); },
         Trouble::refused, ""},
        {"numbers that are not numbers", [](Exchange& exchange) { exchange.reply(200, R"({"embeddings":[[NaN,1],[1,NaN]]})"); },
         Trouble::unusable, ""},
        {"one vector for two texts", [](Exchange& exchange) { exchange.reply(200, R"({"embeddings":[[1,0]]})"); },
         Trouble::unusable, ""},
        {"not JSON", [](Exchange& exchange) { exchange.reply(200, "oops"); }, Trouble::unusable, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeServer server(c.handler);
        // A time-out of 0.5 against the 10s pause of the silent case.
        const Ollama::Embedding embedding = clientOf(server).embedding({"a", "b"}, "nomic", 0.5);
        EXPECT_EQ(embedding.trouble, c.trouble);
        EXPECT_EQ(embedding.serverSays, c.serverSays);
        EXPECT_EQ(embedding.vectors.size(), c.trouble == Trouble::none ? 2u : 0u);
    }
    EXPECT_EQ(Ollama({FakeServer::unusedPort()}).embedding({"a"}, "e", 15).trouble, Trouble::notAnswering);
}

// ---- reasoning blocks ----

TEST(OllamaWithoutThinking, RemovesReasoningBlocks) {
    struct Case { const char* in; const char* out; };
    // An unclosed <think> cuts off the rest and leaves the text before it untrimmed, spaces
    // included. Otherwise blocks are removed and the result is trimmed at both ends. The first
    // </think> closes a block whatever opened inside it. Tags are matched only in lower case, and
    // a stray </think> stays.
    const Case cases[] = {
        {"<think>plan</think>  word ", "word"},
        {"word <think>still thinking", "word "},
        {"  word <think>", "  word "},
        {"<think>a</think>one <think>b</think>two", "one two"},
        {"a </think> b", "a </think> b"},
        {"<think>a<think>b</think>c</think>d", "c</think>d"},
        {"<THINK>x</THINK> y", "<THINK>x</THINK> y"},
        {"\n\t answer \n", "answer"},
        {"<think></think>", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Ollama::withoutThinking(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace quillory
