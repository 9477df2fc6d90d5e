// Gathering the evidence for a question: keyword candidates from the store, interleaved with
// the screenshots nearest in meaning when search by meaning is ready.
#include "meaning_support.h"

#include "core/retrieval/candidates.h"
#include "core/time/local_calendar.h"
#include "support/event_loop.h"

#include <gtest/gtest.h>

#include <fstream>

namespace quillory {
namespace {

using testing::exec;
using testing::library;
using testing::idsOf;
using testing::MeaningModel;
using testing::memory;
using testing::similar;
using testing::thursday;
using testing::vectorsFor;

// Three screenshots that mention an invoice, and others that only mean something close.
struct InvoiceLibrary {
    // Eight screenshots, each placed for one rule of the evidence. k1 to k3 are the only texts
    // with "invoice", so they are the keyword candidates. m1 and m2 are near in meaning only.
    // "far" sits below the similarity floor. "yesterday" is near but on another day. "gone" is the
    // nearest of all, so a test that deletes it shows whether deletion reaches the index.
    InvoiceLibrary() {
        // One day of seconds before Thursday 08:00 is Wednesday 08:00. That puts "yesterday" on a
        // different calendar day from the other seven.
        const double yesterday = thursday - 86400;
        screenshots = {
            memory("k1", thursday + 1, "invoice 42 for the blue chair", "Shop"),
            memory("k2", thursday + 2, "invoice reminder from the bank", "Bank"),
            memory("k3", thursday + 3, "the invoice was paid", "Mail"),
            memory("m1", thursday + 4, "payment confirmation", "Payments"),
            memory("m2", thursday + 5, "receipt for a purchase", "Receipts"),
            memory("far", thursday + 6, "weather forecast", "Weather"),
            memory("yesterday", yesterday, "billing overview", "Billing"),
            memory("gone", thursday + 7, "old statement", "Statements"),
        };
        // k1 and k3 are not named, so vectorsFor gives them the unrelated vector. The floats are
        // cosine similarities to the question vector: "gone" 0.99, "yesterday" 0.97, m1 0.95, k2
        // 0.9, m2 0.85, "far" 0.2.
        rig.fill(screenshots, vectorsFor(screenshots, {{"m1", similar(0.95f)},
                                                       {"k2", similar(0.9f)},
                                                       {"m2", similar(0.85f)},
                                                       {"far", similar(0.2f)},
                                                       {"yesterday", similar(0.97f)},
                                                       {"gone", similar(0.99f)}}));
        // The fake server answers the text "invoice" with the question vector {1, 0, 0, 0}. The
        // similarities above are measured against it; any other question text gets the server's
        // default vector instead.
        rig.ollama.setVector("invoice", testing::question);
    }

    // The store's own ranking of the keyword candidates for today.
    std::vector<std::string> keywordOrder(AppModel& model) {
        std::vector<std::string> ids;
        // Asks the store directly, with no app filter and a limit of 60. The expected evidence is
        // then built from the store's own order, not from a hand-written one.
        for (const auto& m : model.store()->candidates("invoice", model.day(), std::nullopt, 60)) ids.push_back(m.id);
        return ids;
    }

    void ask(AppModel& model, const QString& question = QStringLiteral("invoice")) {
        model.setQuestion(question);
        model.ask();
        // ask() only starts the work; settle() runs the event loop until the embedding, the search
        // and the publishing have all happened.
        rig.fixture.settle();
    }

    MeaningModel rig;
    std::vector<Memory> screenshots;
};

// Each test gets a fresh InvoiceLibrary, so its fixture and fake server are new for every test.
class Asking : public ::testing::Test, protected InvoiceLibrary {};

TEST_F(Asking, InterleavesKeywordCandidatesWithTheNearestInMeaningOfTheAskedDay) {
    AppModel& model = rig.start();
    ASSERT_TRUE(model.meaningIsReady());
    // Taken before the deletion, so the later checks can expect exactly one fewer indexed vector.
    const auto indexed = model.meaning().embedded();
    // "gone" is the nearest in meaning (0.99). If the deletion did not reach the index, it would
    // appear among the meaning neighbours.
    model.store()->deleteMemory("gone");

    // The padded question must be trimmed before use: it is published as "invoice" and sent to the
    // server as "invoice".
    ask(model, QStringLiteral("  invoice \n"));
    const auto keywords = keywordOrder(model);
    ASSERT_EQ(keywords.size(), 3u);
    // k2 is near in meaning too: it stands once, in its keyword place. The neighbour of
    // another day and the one below the floor are left out.
    EXPECT_EQ(idsOf(model.evidence()), interleaved(keywords, std::vector<std::string>{"m1", "m2"}));
    EXPECT_EQ(model.askedQuestion(), QStringLiteral("invoice"));
    EXPECT_EQ(model.askedDay(), model.day());
    EXPECT_EQ(model.askedApp(), std::nullopt);
    EXPECT_EQ(model.askCount(), 1);
    EXPECT_FALSE(model.isSearchingForAnswer());
    EXPECT_EQ(model.errorMessage(), std::nullopt);
    EXPECT_EQ(rig.ollama.inputs().back(), std::vector<std::string>{"invoice"});

    // The deleted neighbour left the index.
    EXPECT_EQ(model.meaning().embedded(), indexed - 1);
    // A second ask of the same question must not bring the deleted vector back, and it raises the
    // count to 2.
    ask(model);
    EXPECT_EQ(model.meaning().embedded(), indexed - 1);
    EXPECT_EQ(model.askCount(), 2);
}

TEST_F(Asking, WithoutMeaningTheEvidenceComesFromTheKeywordsAlone) {
    struct Case {
        const char* name;
        bool searchesByMeaning;
        testing::FakeEmbedder::Mode server;
        std::size_t questionsSent;
    };
    const Case cases[] = {
        {"search by meaning off", false, testing::FakeEmbedder::Mode::answer, 0},
        {"the server refuses", true, testing::FakeEmbedder::Mode::refuse, 1},
        {"the server answers no vector", true, testing::FakeEmbedder::Mode::oneShort, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh library per case, because the server mode and the search-by-meaning setting
        // would otherwise carry over to the next case.
        InvoiceLibrary fresh;
        // Every screenshot already has a stored vector, so starting sends nothing. The only
        // request a case can cause is the question's own embedding, which is what questionsSent
        // counts.
        AppModel& model = fresh.rig.start(c.searchesByMeaning);
        // Set after start, so only the question's embedding meets the refusal or the short answer.
        fresh.rig.ollama.setMode(c.server);
        fresh.ask(model);
        EXPECT_EQ(idsOf(model.evidence()), fresh.keywordOrder(model));
        EXPECT_EQ(model.askCount(), 1);
        EXPECT_EQ(model.errorMessage(), std::nullopt);
        EXPECT_EQ(fresh.rig.ollama.requestCount(), c.questionsSent);
    }
}

TEST_F(Asking, ABlankQuestionOrAMissingLibraryPublishesNothing) {
    {
        AppModel& model = rig.start();
        ask(model, QStringLiteral(" \n\t "));
        EXPECT_EQ(model.askCount(), 0);
        EXPECT_TRUE(model.evidence().empty());
        EXPECT_FALSE(model.isSearchingForAnswer());
        EXPECT_EQ(rig.ollama.requestCount(), 0u);
    }
    MeaningModel broken;
    // A regular file now stands where the library folder should be, so the model cannot open its
    // library.
    std::ofstream(broken.fixture.library()) << "not a folder";
    AppModel& model = broken.start();
    // The error from opening the library is kept. The ask that follows must neither replace it nor
    // publish anything.
    const auto error = model.errorMessage();
    model.setQuestion(QStringLiteral("invoice"));
    model.ask();
    broken.fixture.settle();
    EXPECT_EQ(model.askCount(), 0);
    EXPECT_EQ(model.askedQuestion(), QString());
    EXPECT_EQ(model.errorMessage(), error);
}

TEST_F(Asking, AStoreFailureStillPublishesTheQuestionWithNoEvidenceAndRaisesTheCount) {
    AppModel& model = rig.start();
    // Drops the table behind the keyword search, so the store's search fails while the rest of the
    // model keeps running.
    exec(*model.store(), "DROP TABLE memory_search");
    ask(model);
    EXPECT_TRUE(model.evidence().empty());
    EXPECT_EQ(model.askedQuestion(), QStringLiteral("invoice"));
    EXPECT_EQ(model.askedDay(), model.day());
    EXPECT_EQ(model.askCount(), 1);
    EXPECT_FALSE(model.isSearchingForAnswer());
    ASSERT_TRUE(model.errorMessage().has_value());
    EXPECT_TRUE(model.errorMessage()->startsWith(QStringLiteral("The question could not be searched: ")))
        << model.errorMessage()->toStdString();
}

TEST_F(Asking, FiltersChangedWhileTheQuestionWaitsDoNotApplyToIt) {
    AppModel& model = rig.start();
    const auto today = model.day();
    // The question's embedding request now waits at the server. That keeps the question unfinished
    // while the filters change.
    rig.ollama.hold();
    model.setQuestion(QStringLiteral("invoice"));
    model.ask();
    // The server records a request before holding it, so a count of 1 means the question is
    // waiting at the server.
    ASSERT_TRUE(testing::spinUntil([this] { return rig.ollama.requestCount() == 1; }));
    EXPECT_TRUE(model.isSearchingForAnswer());
    // Both filters change while the question waits. The day chosen is the one holding "yesterday",
    // and the app matches no screenshot.
    model.setDay(Calendar().startOfDay(thursday - 86400));
    model.setAppFilter(std::string("Terminal"));
    rig.ollama.release();
    rig.fixture.settle();

    EXPECT_EQ(model.askedDay(), today);
    EXPECT_EQ(model.askedApp(), std::nullopt);
    const auto ids = idsOf(model.evidence());
    // m1 is near in meaning on Thursday, and "yesterday" is on the newly chosen day. Finding the
    // first and not the second shows the search used the day of the ask.
    EXPECT_NE(std::find(ids.begin(), ids.end(), "m1"), ids.end());
    EXPECT_EQ(std::find(ids.begin(), ids.end(), "yesterday"), ids.end());
    // The list refresh the filters asked for ends before the model does.
    rig.fixture.advance(0.18);
}

// The answer writer follows the newest question: an older one that ends later is dropped.
TEST_F(Asking, AQuestionOvertakenByANewerOneIsDropped) {
    AppModel& model = rig.start();
    rig.ollama.hold();
    model.setQuestion(QStringLiteral("invoice"));
    model.ask();
    ASSERT_TRUE(testing::spinUntil([this] { return rig.ollama.requestCount() == 1; }));
    // Without meaning the newer question needs no embedding, and ends first.
    model.setSearchesByMeaning(false);
    model.setQuestion(QStringLiteral("statement"));
    model.ask();
    // The count is 1 here because only the newer question has finished.
    ASSERT_TRUE(testing::spinUntil([&model] { return model.askCount() == 1; }));
    EXPECT_EQ(model.askedQuestion(), QStringLiteral("statement"));
    rig.ollama.release();
    rig.fixture.settle();

    EXPECT_EQ(model.askCount(), 1);
    EXPECT_EQ(model.askedQuestion(), QStringLiteral("statement"));
    // "statement" appears only in the text of "gone", which this test never deletes. After the
    // older question ends, the evidence is still the newer one's.
    EXPECT_EQ(idsOf(model.evidence()), std::vector<std::string>{"gone"});
    EXPECT_FALSE(model.isSearchingForAnswer());
}

TEST(AskingLimits, TenPiecesOfAtMost420CharactersWithTheirSummaries) {
    MeaningModel rig;
    std::vector<Memory> screenshots;
    // Fifteen matching screenshots, more than the ten pieces allowed. Every text is at least 1000
    // characters, well past the excerpt length.
    for (int i = 0; i < 15; ++i) {
        std::string text = "invoice " + std::to_string(i) + " ";
        while (text.size() < 1000) text += "line item with a price ";
        screenshots.push_back(memory("s" + std::to_string(i), thursday + i, text, "Window " + std::to_string(i)));
    }
    rig.fill(screenshots);
    // Meaning is off, so only keyword candidates make the evidence and nothing needs embedding.
    AppModel& model = rig.start(false);
    model.setQuestion(QStringLiteral("invoice"));
    model.ask();
    rig.fixture.settle();

    ASSERT_EQ(model.evidence().size(), 10u);
    for (std::size_t i = 0; i < model.evidence().size(); ++i) {
        const Evidence& piece = model.evidence()[i];
        EXPECT_EQ(piece.number, static_cast<std::int64_t>(i + 1));
        // The size is counted in QString's UTF-16 units. Each excerpt must land between 420 and
        // 422.
        EXPECT_LE(QString::fromStdString(piece.excerpt).size(), 422);
        EXPECT_GE(QString::fromStdString(piece.excerpt).size(), 420);
        EXPECT_LE(QString::fromStdString(piece.summary).size(), 182);
    }
}

}  // namespace
}  // namespace quillory
