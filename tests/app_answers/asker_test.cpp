#include "app/model/asker.h"
#include "core/retrieval/ask_context.h"

#include "ollama/fake_server.h"
#include "support/event_loop.h"
#include "support/gate.h"
#include "support/qt_print.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <nlohmann/json.hpp>

#include <chrono>

using namespace quillory;
using quillory::testing::Exchange;
using quillory::testing::FakeServer;
using quillory::testing::Gate;
using quillory::testing::spinUntil;
using nlohmann::json;
using namespace std::chrono_literals;

namespace {

std::string contentLine(const std::string& piece) {
    return json{{"message", {{"role", "assistant"}, {"content", piece}}}, {"done", false}}.dump() + "\n";
}
const std::string doneLine = "{\"done\":true}\n";

std::vector<Evidence> someEvidence() {
    Memory memory;
    memory.id = "00000000-0000-0000-0000-000000000001";
    memory.timestamp = 1772700000;
    memory.appName = "Firefox";
    memory.text = "Invoice 42 was paid on Monday";
    return {Evidence{1, memory, "Invoice 42 was paid on Monday", "Invoice 42 was paid on Monday"}};
}

Ollama::Endpoint at(std::uint16_t port) { return {port, std::chrono::seconds(10)}; }

class AskerTest : public ::testing::Test {
protected:
    Worker background{2};
};

TEST(AskerInstructions, AreTheFixedTextByteForByte) {
    const std::string expected =
        "You answer questions about screenshots of the user's own screen, using only the entries you are given.\n"
        "\n"
        "Answer in one to three sentences, plainly, with no preamble. Cite the entries you used as [1], [2] and so on.\n"
        "If the entries do not contain the answer, say so in one sentence and do not guess. The text was read off\n"
        "screens by character recognition, so it may be broken or missing words; do not remark on that.";
    EXPECT_EQ(Asker::instructions(), expected);
    EXPECT_EQ(Asker::instructions().size(), 413u);
}

TEST_F(AskerTest, StreamsTheAnswerOffTheGuiThreadAndShowsItThere) {
    Gate secondHalf;
    FakeServer server([&](Exchange& exchange) {
        exchange.begin();
        exchange.send(contentLine("Invoice 42 was paid"));
        if (!secondHalf.wait()) return;
        exchange.send(contentLine(" on Monday [1]."));
        exchange.send(doneLine);
    });
    Asker asker(background, at(server.port()));
    bool elsewhere = false;
    QObject::connect(&asker, &Asker::changed, [&] { elsewhere |= QThread::currentThread() != qApp->thread(); });

    asker.ask("When was invoice 42 paid?", someEvidence(), Asker::Source::ollama("llama3"));
    EXPECT_TRUE(asker.isWriting());
    ASSERT_TRUE(spinUntil([&] { return asker.answer() == "Invoice 42 was paid"; }));
    EXPECT_TRUE(asker.isWriting());
    secondHalf.open();
    ASSERT_TRUE(spinUntil([&] { return !asker.isWriting(); }));
    EXPECT_EQ(asker.answer(), "Invoice 42 was paid on Monday [1].");
    EXPECT_EQ(asker.failure(), std::nullopt);
    EXPECT_FALSE(elsewhere);

    // The engine got the instructions, the prompt of the question and its evidence, and the model.
    ASSERT_EQ(server.requests().size(), 1u);
    const json body = json::parse(server.requests()[0].body);
    EXPECT_EQ(server.requests()[0].path, "/api/chat");
    EXPECT_EQ(body["model"], "llama3");
    EXPECT_EQ(body["messages"][0]["role"], "system");
    EXPECT_EQ(body["messages"][0]["content"], Asker::instructions());
    EXPECT_EQ(body["messages"][1]["role"], "user");
    EXPECT_EQ(body["messages"][1]["content"], AskContext::prompt("When was invoice 42 paid?", someEvidence()));
}

TEST_F(AskerTest, AReasoningModelsThinkingNeverShows) {
    struct Case {
        const char* what;
        std::vector<std::string> pieces;  // the server waits after the first ones until the test has seen `meanwhile`
        std::size_t first;
        QString meanwhile;
        QString shown;
    };
    const Case cases[] = {
        {"the block opens the answer", {"<think>Which invoice", " was it?", "</think>\n\n  Paid on Monday [1]."}, 2, "",
         "Paid on Monday [1]."},
        {"text before the block shows while it streams", {"Paid", "<think>Which", " day?", "</think>", " on Monday [1]."},
         3, "Paid", "Paid on Monday [1]."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Gate rest;
        FakeServer server([&](Exchange& exchange) {
            exchange.begin();
            for (std::size_t i = 0; i < c.pieces.size(); ++i) {
                if (i == c.first && !rest.wait()) return;
                exchange.send(contentLine(c.pieces[i]));
            }
            exchange.send(doneLine);
        });
        Asker asker(background, at(server.port()));
        QStringList shown;
        QObject::connect(&asker, &Asker::answerChanged, [&] { shown << asker.answer(); });
        asker.ask("When?", someEvidence(), Asker::Source::ollama("thinker"));
        // The first pieces have all been taken while the block is still open.
        ASSERT_TRUE(spinUntil([&] { return background.pending() == 1 && asker.answer() == c.meanwhile && server.requests().size() == 1; }));
        QCoreApplication::processEvents();
        EXPECT_EQ(asker.answer(), c.meanwhile);
        rest.open();
        ASSERT_TRUE(spinUntil([&] { return !asker.isWriting(); }));
        EXPECT_EQ(asker.answer(), c.shown);
        for (const QString& text : shown) {
            EXPECT_FALSE(text.contains("Which") || text.contains("think") || text.contains("day?")) << text.toStdString();
        }
    }
}

TEST_F(AskerTest, AFailureIsShownAndWhatWasWrittenStays) {
    struct Case {
        const char* what;
        FakeServer::Handler handler;
        QString answer;
        QString failure;
    };
    const Case cases[] = {
        {"the server does not have the model",
         [](Exchange& exchange) { exchange.reply(404, R"({"error":"model 'mistral' not found"})"); }, "",
         "The answer could not be written: Ollama refused the request. Is mistral still installed?"},
        {"the server fails in the middle of the answer",
         [](Exchange& exchange) {
             exchange.begin();
             exchange.send(contentLine("Invoice 42"));
             exchange.send(R"({"error":"out of memory"})" "\n");
         },
         "Invoice 42", "The answer could not be written: out of memory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeServer server(c.handler);
        Asker asker(background, at(server.port()));
        asker.ask("When?", someEvidence(), Asker::Source::ollama("mistral"));
        ASSERT_TRUE(spinUntil([&] { return !asker.isWriting(); }));
        EXPECT_EQ(asker.answer(), c.answer);
        EXPECT_EQ(asker.failure(), c.failure);
    }
}

// Every way an answer can fail, as the owner reads it: what the server said, or what went
// wrong and what to do about it.
TEST_F(AskerTest, EachWayAnAnswerFailsIsSaidInPlainWords) {
    const QString prefix = QStringLiteral("The answer could not be written: ");
    struct Case {
        const char* what;
        FakeServer::Handler handler;
        QString answer;
        std::optional<QString> failure;  // after the prefix
    };
    const auto untilClosed = [](const std::string& body) {
        return [body](Exchange& exchange) {
            exchange.send("HTTP/1.1 200 OK\r\nContent-Type: application/x-ndjson\r\nConnection: close\r\n\r\n" + body);
        };
    };
    const Case cases[] = {
        {"status 500 with the server's own words",
         [](Exchange& exchange) { exchange.reply(500, R"({"error":"model runner has unexpectedly stopped"})"); }, "",
         "model runner has unexpectedly stopped"},
        {"a model the server does not have",
         [](Exchange& exchange) { exchange.reply(404, R"({"error":"model 'llama3' not found"})"); }, "",
         "Ollama refused the request. Is llama3 still installed?"},
        {"the reply cut in the middle of a line", untilClosed(contentLine("Paid on") + R"({"message":{"con)"),
         "Paid on", "Ollama's answer stopped before its end."},
        {"the reply ends after whole lines", untilClosed(contentLine("Paid on") + contentLine(" Monday [1].")),
         "Paid on Monday [1].", std::nullopt},
        {"the model does not start answering in time (loading)", [](Exchange& exchange) { exchange.pause(10s); }, "",
         "llama3 did not start answering in time. It may still be loading: asking again once it has loaded may work."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeServer server(c.handler);
        Asker asker(background, {server.port(), 1s});
        asker.ask("When?", someEvidence(), Asker::Source::ollama("llama3"));
        ASSERT_TRUE(spinUntil([&] { return !asker.isWriting(); }));
        EXPECT_EQ(asker.answer(), c.answer);
        EXPECT_EQ(asker.failure(), c.failure ? std::optional(prefix + *c.failure) : std::nullopt);
    }

    // No server: where Ollama was looked for, as the settings say it.
    const std::uint16_t port = FakeServer::unusedPort();
    Asker asker(background, at(port));
    asker.ask("When?", someEvidence(), Asker::Source::ollama("llama3"));
    ASSERT_TRUE(spinUntil([&] { return !asker.isWriting(); }));
    EXPECT_EQ(asker.failure(), prefix + QStringLiteral("Ollama is not answering on 127.0.0.1:%1. Start it, then ask again.").arg(port));
}

// A model that loops would write for ever: past 200,000 characters the answer is ended, its
// request with it, and a plain note says where and why it was cut.
TEST_F(AskerTest, AnAnswerPastTwoHundredThousandCharactersIsCutWithANote) {
    std::atomic<bool> hungUp = false;
    const std::string piece = std::string(999, 'a') + " ";
    FakeServer server([&](Exchange& exchange) {
        exchange.begin();
        for (int i = 0; i < 2000; ++i) {
            if (!exchange.send(contentLine(piece))) {
                hungUp = true;
                return;
            }
        }
        hungUp = !exchange.send(doneLine) || !exchange.pause(5s);
    });
    Asker asker(background, at(server.port()));
    asker.ask("When?", someEvidence(), Asker::Source::ollama("llama3"));
    ASSERT_TRUE(spinUntil([&] { return !asker.isWriting(); }));
    EXPECT_EQ(asker.failure(), std::nullopt);
    const QString note = QStringLiteral("\n\n(Cut here: the answer ran past 200,000 characters.)");
    ASSERT_TRUE(asker.answer().endsWith(note)) << asker.answer().right(80).toStdString();
    const QString kept = asker.answer().chopped(note.size());
    EXPECT_EQ(kept.size(), 200'000);
    EXPECT_EQ(kept, QString::fromStdString(piece).repeated(200));
    ASSERT_TRUE(server.waitForFinished());
    EXPECT_TRUE(hungUp);
}

TEST_F(AskerTest, ANewQuestionDropsTheAnswerBeingWritten) {
    Gate firstGoesOn, secondGoesOn;
    std::atomic<bool> firstHungUp = false;
    FakeServer server([&](Exchange& exchange) {
        exchange.begin();
        if (exchange.request().body.find("first question") != std::string::npos) {
            exchange.send(contentLine("First"));
            firstGoesOn.wait();
            firstHungUp = !exchange.send(contentLine(" late")) || !exchange.pause(5s);
            return;
        }
        exchange.send(contentLine("Second"));
        if (!secondGoesOn.wait()) return;
        exchange.send(contentLine(" [1]."));
        exchange.send(doneLine);
    });
    Asker asker(background, at(server.port()));
    asker.ask("first question", someEvidence(), Asker::Source::ollama("llama3"));
    ASSERT_TRUE(spinUntil([&] { return asker.answer() == "First"; }));

    QStringList shown;
    QObject::connect(&asker, &Asker::answerChanged, [&] { shown << asker.answer(); });
    asker.ask("second question", someEvidence(), Asker::Source::ollama("llama3"));
    EXPECT_EQ(asker.answer(), "");
    EXPECT_TRUE(asker.isWriting());
    // The first answer's reading has ended (with its request) while the second streams: its
    // end does not clear the second's flag.
    ASSERT_TRUE(spinUntil([&] { return asker.answer() == "Second" && background.pending() == 1; }));
    EXPECT_TRUE(asker.isWriting());

    firstGoesOn.open();
    secondGoesOn.open();
    ASSERT_TRUE(spinUntil([&] { return !asker.isWriting(); }));
    EXPECT_EQ(shown, (QStringList{"", "Second", "Second [1]."}));
    EXPECT_EQ(asker.failure(), std::nullopt);
    ASSERT_TRUE(server.waitForFinished(2));
    EXPECT_TRUE(firstHungUp);
}

TEST_F(AskerTest, ACancelledAnswerPublishesNothingMoreAndEndsItsRequest) {
    Gate goOn;
    std::atomic<bool> hungUp = false;
    FakeServer server([&](Exchange& exchange) {
        exchange.begin();
        exchange.send(contentLine("Half"));
        goOn.wait();
        hungUp = !exchange.send(contentLine(" and more")) || !exchange.pause(5s);
    });
    Asker asker(background, at(server.port()));
    asker.ask("When?", someEvidence(), Asker::Source::ollama("llama3"));
    ASSERT_TRUE(spinUntil([&] { return asker.answer() == "Half"; }));

    asker.cancel();
    EXPECT_FALSE(asker.isWriting());
    int changes = 0;
    QObject::connect(&asker, &Asker::changed, [&] { ++changes; });
    goOn.open();
    ASSERT_TRUE(server.waitForFinished(1));
    EXPECT_TRUE(hungUp);
    ASSERT_TRUE(spinUntil([&] { return background.pending() == 0; }));
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(asker.answer(), "Half");
    EXPECT_EQ(asker.failure(), std::nullopt);
}

TEST_F(AskerTest, WritesNothingWhenTheEngineIsNotReadyOrNothingWasFound) {
    const QString off = "Quillory is set not to write answers. Choose a model in Settings ▸ Intelligence.";
    const QString noModel = "No Ollama model is chosen. Pick one in Settings ▸ Intelligence.";
    struct Case {
        const char* what;
        Asker::Source source;
        std::vector<Evidence> evidence;
        std::optional<QString> notReady;
    };
    const Case cases[] = {
        {"answers switched off", Asker::Source::off(), someEvidence(), off},
        {"Ollama without a model", Asker::Source::ollama(""), someEvidence(), noModel},
        {"the on-device model of another platform", Asker::Source::appleOnDevice(), someEvidence(),
         Asker::appleReadiness().notReady},
        {"nothing was found", Asker::Source::ollama("llama3"), {}, std::nullopt},
    };
    FakeServer server([](Exchange& exchange) { exchange.reply(500, "{}"); });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Asker::readiness(c.source).notReady, c.notReady);
        Asker asker(background, at(server.port()));
        asker.ask("When?", c.evidence, c.source);
        EXPECT_FALSE(asker.isWriting());
        EXPECT_EQ(asker.answer(), "");
        EXPECT_EQ(asker.failure(), std::nullopt);
        ASSERT_TRUE(spinUntil([&] { return background.pending() == 0; }));
    }
    EXPECT_TRUE(server.requests().empty());
}

TEST(AskerReadiness, TheOnDeviceModelIsNeverReadyOnLinuxAndSaysOllamaCanAnswer) {
    const Asker::Readiness readiness = Asker::appleReadiness();
    ASSERT_FALSE(readiness.isReady());
    EXPECT_TRUE(readiness.notReady->contains("Linux"));
    EXPECT_TRUE(readiness.notReady->contains("Ollama"));
    EXPECT_EQ(Asker::readiness(Asker::Source::appleOnDevice()), readiness);
    EXPECT_TRUE(Asker::readiness(Asker::Source::ollama("llama3")).isReady());
}

}  // namespace
