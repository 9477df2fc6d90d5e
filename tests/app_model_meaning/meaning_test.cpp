// The meaning indexer on its own: a library in a temporary folder, the model's two kinds of
// worker, and a fake embedding server.
#include "app/model/meaning.h"

#include "meaning_support.h"
#include "support/event_loop.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <cmath>
#include <limits>

using namespace quillory;
using quillory::testing::FakeEmbedder;
using quillory::testing::spinUntil;
using quillory::testing::TempFolder;
using quillory::testing::exec;
using quillory::testing::library;
using quillory::testing::memory;
using quillory::testing::runUntilIdle;
using quillory::testing::thursday;

namespace {

// Fields go bottom up: the indexer first, then the embedder (letting held requests go), then
// the workers that wait for its answers.
class MeaningTest : public ::testing::Test {
protected:
    // Writes straight to the store, behind the indexer's back. Only a start or a read makes the
    // indexer see the new rows.
    void add(const std::vector<Memory>& memories) { HistoryStoreTesting::insert(*store, memories); }

    // Vectors stored for `model` as a reading would have stored them.
    void storeVectors(const std::vector<Memory>& memories, const std::string& model, std::vector<float> values = {0, 0, 0, 1}) {
        std::vector<HistoryStore::StoredVector> pairs;
        for (const auto& m : memories) pairs.push_back({m.id, Vector(values)});
        store->saveEmbeddings(pairs, model);
    }

    // A library of `count` screenshots, each with its stored vector of "nomic", read by the
    // indexer.
    std::vector<Memory> readLibraryOf(int count, std::vector<float> values = {0, 0, 0, 1}) {
        // The vectors are stored before start, so the reading loads them from the store and sends
        // no request.
        const auto memories = library(count);
        add(memories);
        storeVectors(memories, "nomic", std::move(values));
        meaning.start(store, "nomic");
        settle();
        return memories;
    }

    // Runs the event loop until every worker has delivered its results (`other`'s index too).
    void settle(const Meaning* other = nullptr) {
        // runUntilIdle keeps spinning while the predicate holds, which is while any worker or
        // index still has work pending.
        runUntilIdle([&] {
            return storeWorker.pending() > 0 || background.pending() > 0 || meaning.pending() > 0 ||
                   (other && other->pending() > 0);
        });
    }

    // What the index answers for `query` (searched as asking does: no margin).
    std::vector<std::string> nearest(std::vector<float> query, int limit = 60) {
        // Runs Meaning::nearest as a coroutine whose result lands in `found`. If no answer ever
        // arrives, the "(no answer)" placeholder makes any expected list fail.
        std::optional<std::vector<std::string>> found;
        [](Meaning& meaning, std::vector<float> query, int limit,
           std::optional<std::vector<std::string>>& found) -> QCoro::Task<> {
            // An infinite margin cuts no neighbour by its distance from the best one, so only the
            // similarity floor and the limit apply.
            found = co_await meaning.nearest(Vector(std::move(query)), limit, std::numeric_limits<float>::infinity());
        }(meaning, std::move(query), limit, found);
        settle();
        return found.value_or(std::vector<std::string>{"(no answer)"});
    }

    bool indexIsEmpty() {
        std::optional<bool> empty;
        [](Meaning& meaning, std::optional<bool>& empty) -> QCoro::Task<> {
            empty = co_await meaning.isIndexEmpty();
        }(meaning, empty);
        settle();
        // An index that never answers counts as not empty, so an EXPECT_TRUE on it fails.
        return empty.value_or(false);
    }

    void unload() {
        meaning.unload();
        settle();
    }

    TempFolder folder;
    std::shared_ptr<HistoryStore> store = std::make_shared<HistoryStore>(folder.path() / "Library");
    Worker storeWorker{1};
    Worker background{2};
    FakeEmbedder ollama;
    Meaning meaning{storeWorker, background, ollama.endpoint()};
};

TEST_F(MeaningTest, ReadsTheLibraryNewestFirstInBatchesOf64) {
    add(library(130));
    meaning.start(store, "nomic");
    // The reading is under way as soon as start returns, before any event has run.
    EXPECT_TRUE(meaning.isReading());
    settle();

    EXPECT_EQ(meaning.embedded(), 130);
    EXPECT_EQ(meaning.total(), 130);
    EXPECT_TRUE(meaning.isComplete());
    EXPECT_FALSE(meaning.isReading());
    EXPECT_EQ(meaning.trouble(), std::nullopt);

    // 130 texts in batches of 64 give three requests, of 64, 64 and 2. Newest first, the first
    // batch starts at screen 129, the second at 129 − 64 = 65, and the third ends at screen 0.
    const auto inputs = ollama.inputs();
    ASSERT_EQ(inputs.size(), 3u);
    EXPECT_EQ(inputs[0].size(), 64u);
    EXPECT_EQ(inputs[1].size(), 64u);
    EXPECT_EQ(inputs[2].size(), 2u);
    EXPECT_EQ(inputs[0].front(), "screen 129");
    EXPECT_EQ(inputs[1].front(), "screen 65");
    EXPECT_EQ(inputs[2].back(), "screen 0");
    EXPECT_EQ(ollama.models(), std::vector<std::string>(3, "nomic"));

    const auto stored = store->embeddingProgress("nomic");
    EXPECT_EQ(stored.embedded, 130);
    // Every vector is the fake's default {0, 0, 0, 1}, identical to the query, so all 130 are
    // returned when the limit allows it.
    EXPECT_EQ(nearest({0, 0, 0, 1}, 200).size(), 130u);
}

TEST_F(MeaningTest, StartsFromTheStoredVectorsAndEmbedsOnlyTheRest) {
    const auto memories = library(5);
    add(memories);
    // m0 to m2 already have "nomic" vectors. The "other-model" vectors for all five must not
    // count, so only m4 and m3 are sent, newest first.
    storeVectors({memories[0], memories[1], memories[2]}, "nomic", {1, 0, 0, 0});
    storeVectors(memories, "other-model");
    meaning.start(store, "nomic");
    settle();

    EXPECT_EQ(meaning.embedded(), 5);
    EXPECT_EQ(meaning.total(), 5);
    ASSERT_EQ(ollama.inputs().size(), 1u);
    EXPECT_EQ(ollama.inputs()[0], (std::vector<std::string>{"screen 4", "screen 3"}));
    // m3 and m4 received the default {0, 0, 0, 1}, which has similarity 0 to this query and falls
    // below the floor.
    EXPECT_EQ(nearest({1, 0, 0, 0}), (std::vector<std::string>{"m0", "m1", "m2"}));
}

TEST_F(MeaningTest, LibrariesWithNothingToEmbedSendNoRequest) {
    struct Case {
        const char* name;
        int memories;
        bool storedBefore;
        bool complete;
    };
    const Case cases[] = {
        {"empty library", 0, false, false},
        {"every screenshot has a vector", 4, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        unload();
        // Every case starts from an empty library and an unloaded index.
        exec(*store, "DELETE FROM memories; DELETE FROM embeddings;");
        const auto memories = library(c.memories);
        add(memories);
        if (c.storedBefore) storeVectors(memories, "nomic");
        meaning.start(store, "nomic");
        settle();
        EXPECT_EQ(meaning.embedded(), c.memories);
        EXPECT_EQ(meaning.total(), c.memories);
        // A library of 0 screenshots reads as not complete, even though nothing is left to embed.
        EXPECT_EQ(meaning.isComplete(), c.complete);
        EXPECT_FALSE(meaning.isReading());
        EXPECT_EQ(ollama.requestCount(), 0u);
    }
}

TEST_F(MeaningTest, AScreenshotWithoutTextIsEmbeddedAsAScreenWithNoLegibleTextInABatchOnly) {
    add({memory("blank", thursday, " \n ", "  "), memory("titled", thursday + 1, "paid in full", " Invoice 42 ")});
    meaning.start(store, "nomic");
    settle();
    ASSERT_EQ(ollama.inputs().size(), 1u);
    // The title and the text are trimmed and joined with a newline. A screenshot with neither is
    // sent as a fixed phrase. The newer screenshot, "titled", comes first.
    EXPECT_EQ(ollama.inputs()[0], (std::vector<std::string>{"Invoice 42\npaid in full", "a screen with no legible text"}));

    const Memory blank = memory("blank2", thursday + 2, "");
    add({blank});
    // A single read sends an empty text as it is, with no replacement phrase.
    meaning.read(blank, store, "nomic");
    settle();
    ASSERT_EQ(ollama.inputs().size(), 2u);
    EXPECT_EQ(ollama.inputs()[1], std::vector<std::string>{""});
    EXPECT_EQ(meaning.embedded(), 3);
}

TEST_F(MeaningTest, StopsWhenTheSameScreenshotsKeepComingBackUnread) {
    add(library(3));
    // A store that drops every vector it is handed.
    exec(*store, "CREATE TRIGGER forgetful AFTER INSERT ON embeddings BEGIN DELETE FROM embeddings WHERE id = NEW.id; END;");
    meaning.start(store, "nomic");
    settle();

    // The second batch starts as the first did, and is not sent.
    EXPECT_EQ(ollama.requestCount(), 1u);
    EXPECT_EQ(meaning.trouble(), QStringLiteral("Reading stopped: the same screenshots kept coming back unread."));
    EXPECT_FALSE(meaning.isReading());
    // The first batch was indexed and counted before the second came back the same.
    EXPECT_EQ(meaning.embedded(), 3);
}

TEST_F(MeaningTest, AServerThatDoesNotAnswerStopsTheReadingWithTheUnreadCount) {
    struct Case {
        const char* name;
        int memories;
        int orphanVectors;  // vectors whose memory is gone: the store counts them as embedded
        QString trouble;
    };
    const Case cases[] = {
        {"one unread", 1, 0, "Ollama stopped answering, so 1 screenshot is still unread."},
        {"three unread", 3, 0, "Ollama stopped answering, so 3 screenshots are still unread."},
        {"counts say none unread", 1, 1, "Ollama stopped answering, so 0 screenshots are still unread."},
        {"more counted than there are", 1, 3, "Ollama stopped answering, so 0 screenshots are still unread."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder other;
        auto library = std::make_shared<HistoryStore>(other.path());
        HistoryStoreTesting::insert(*library, quillory::testing::library(c.memories));
        for (int i = 0; i < c.orphanVectors; ++i) {
            // Rows whose memory is gone still count as embedded in the store. That is how the
            // cases make embedded reach or exceed the number of memories.
            exec(*library, "INSERT INTO embeddings (id, model, vector) VALUES ('gone" + std::to_string(i) +
                               "', 'nomic', x'003c')");
        }
        Ollama::Endpoint endpoint = ollama.endpoint();
        // Nothing listens on this port, so every request fails to connect.
        endpoint.port = quillory::testing::FakeServer::unusedPort();
        Meaning indexer(storeWorker, background, endpoint);
        indexer.start(library, "nomic");
        settle(&indexer);
        // The unread count is the memories minus the counted vectors, clamped at zero. With 1
        // memory and 3 orphan vectors it reads 0, not −2.
        EXPECT_EQ(indexer.trouble(), c.trouble);
        EXPECT_FALSE(indexer.isReading());
        EXPECT_EQ(library->embeddingProgress("nomic").embedded, c.orphanVectors);
    }
}

// A server that answers, but with nothing the index can hold: the reading stops saying so, and
// none of the batch is stored or indexed.
TEST_F(MeaningTest, AnswersThatCannotBeUsedStopTheReadingAndNothingOfThemIsStored) {
    struct Case {
        const char* name;
        int memories;
        bool oneStored;  // the oldest screenshot has a vector of 4 numbers already
        FakeEmbedder::Mode mode;
        std::map<std::string, std::vector<float>> vectors;  // by text; the others get `otherwise`
        std::vector<float> otherwise;
        QString trouble;
    };
    const std::vector<float> four = {0, 0, 0, 1};
    const Case cases[] = {
        {"vectors of another length than those stored", 3, true, FakeEmbedder::Mode::answer, {},
         std::vector<float>(7, 1),
         "Ollama's answers could not be used (vectors of 7 numbers where this model's have 4), so 2 screenshots are "
         "still unread."},
        {"vectors of several lengths", 3, false, FakeEmbedder::Mode::answer,
         {{"screen 2", std::vector<float>(7, 1)}, {"screen 1", std::vector<float>(70, 1)}}, std::vector<float>(32, 1),
         "Ollama's answers could not be used (vectors of 7 to 70 numbers), so 3 screenshots are still unread."},
        {"one of them another length", 3, true, FakeEmbedder::Mode::answer, {{"screen 1", {1, 0, 0}}}, four,
         "Ollama's answers could not be used (vectors of 3 to 4 numbers where this model's have 4), so 2 screenshots "
         "are still unread."},
        {"empty vectors", 2, false, FakeEmbedder::Mode::answer, {}, {},
         "Ollama's answers could not be used (vectors of 0 numbers), so 2 screenshots are still unread."},
        {"numbers that are not numbers", 3, false, FakeEmbedder::Mode::notANumber, {}, four,
         "Ollama's answers could not be used, so 3 screenshots are still unread."},
        {"one vector short", 2, false, FakeEmbedder::Mode::oneShort, {}, four,
         "Ollama's answers could not be used, so 2 screenshots are still unread."},
        {"refused, in its own words", 1, false, FakeEmbedder::Mode::refuse, {}, four,
         "Ollama's answers could not be used (model not found), so 1 screenshot is still unread."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder other;
        auto library = std::make_shared<HistoryStore>(other.path());
        const auto memories = quillory::testing::library(c.memories);
        HistoryStoreTesting::insert(*library, memories);
        if (c.oneStored) library->saveEmbeddings({{memories[0].id, Vector(four)}}, "nomic");
        // A server per case, so one case's mode and vectors never leak into the next.
        FakeEmbedder server;
        server.setMode(c.mode);
        server.setOtherwise(c.otherwise);
        for (const auto& [text, vector] : c.vectors) server.setVector(text, vector);
        Meaning indexer(storeWorker, background, server.endpoint());
        indexer.start(library, "nomic");
        settle(&indexer);
        // Exactly one request per case: the reading stops at the first batch it cannot use.
        EXPECT_EQ(server.requestCount(), 1u);
        EXPECT_EQ(indexer.trouble(), c.trouble);
        EXPECT_FALSE(indexer.isReading());
        // Only the vector stored before the reading remains. Nothing of the rejected batch reaches
        // the index or the store.
        const int stored = c.oneStored ? 1 : 0;
        EXPECT_EQ(indexer.embedded(), stored);
        EXPECT_EQ(library->embeddingProgress("nomic").embedded, stored);
        EXPECT_EQ(library->embeddings("nomic").size(), static_cast<std::size_t>(stored));
    }
}

// A library that an earlier build filled with vectors of whatever length a server answered:
// the reading keeps the length most of them have and reads the others' screenshots again,
// even when one of another length comes first in the store.
TEST_F(MeaningTest, VectorsOfAStrayLengthStoredEarlierAreReadAgain) {
    const auto memories = library(4);
    add(memories);
    storeVectors({memories[1], memories[2], memories[3]}, "nomic", {1, 0, 0, 0});
    // m0's row holds a vector of another length than the three "nomic" vectors of m1 to m3. It is
    // inserted directly, and the reading must treat it as unread.
    exec(*store, "INSERT INTO embeddings (id, model, vector) VALUES ('m0', 'nomic', x'003c003c003c003c003c003c003c')");
    ollama.setVector("screen 0", {0, 1, 0, 0});
    meaning.start(store, "nomic");
    settle();
    EXPECT_EQ(meaning.trouble(), std::nullopt);
    EXPECT_EQ(meaning.embedded(), 4);
    EXPECT_EQ(meaning.total(), 4);
    ASSERT_EQ(ollama.inputs().size(), 1u);
    // Only m0 is sent again, because the majority length is kept.
    EXPECT_EQ(ollama.inputs()[0], std::vector<std::string>{"screen 0"});
    EXPECT_EQ(nearest({0, 1, 0, 0}, 1), std::vector<std::string>{"m0"});
    // m1 to m3 match the query exactly. m0's new vector has similarity 0 to it.
    EXPECT_EQ(nearest({1, 0, 0, 0}).size(), 3u);
}

TEST_F(MeaningTest, AStoreFailureStopsTheReadingWithItsMessage) {
    add(library(2));
    exec(*store, "DROP TABLE embeddings");
    meaning.start(store, "nomic");
    settle();
    ASSERT_TRUE(meaning.trouble().has_value());
    // The trouble carries SQLite's own message, so the failing table can be named.
    EXPECT_TRUE(meaning.trouble()->contains(QStringLiteral("no such table: embeddings"))) << meaning.trouble()->toStdString();
    EXPECT_FALSE(meaning.isReading());
    // The store fails before any batch is sent.
    EXPECT_EQ(ollama.requestCount(), 0u);
}

TEST_F(MeaningTest, StartingWithoutAModelNameReadsNothingAndKeepsTheTrouble) {
    add(library(1));
    ollama.setMode(FakeEmbedder::Mode::refuse);
    meaning.start(store, "nomic");
    settle();
    const auto trouble = meaning.trouble();
    ASSERT_TRUE(trouble.has_value());

    ollama.setMode(FakeEmbedder::Mode::answer);
    // An empty model name reads nothing. It neither clears the first start's trouble nor sends a
    // request, so the count stays 1.
    meaning.start(store, "");
    settle();
    EXPECT_FALSE(meaning.isReading());
    EXPECT_EQ(meaning.trouble(), trouble);
    EXPECT_EQ(ollama.requestCount(), 1u);
}

TEST_F(MeaningTest, StoppingKeepsTheCountsAndTheIndexAndDropsTheBatchInFlight) {
    const auto memories = library(3);
    add(memories);
    storeVectors({memories[0]}, "nomic", {1, 0, 0, 0});
    ollama.hold();
    meaning.start(store, "nomic");
    ASSERT_TRUE(spinUntil([this] { return ollama.requestCount() == 1; }));
    // Stopped while the batch for m1 and m2 waits at the server. Its answer, arriving after
    // release, must be discarded.
    meaning.stop();
    EXPECT_FALSE(meaning.isReading());

    ollama.release();
    settle();
    // Only m0's stored vector is counted, and the store is left as it was before the batch.
    EXPECT_EQ(meaning.embedded(), 1);
    EXPECT_EQ(meaning.total(), 3);
    EXPECT_EQ(meaning.trouble(), std::nullopt);
    EXPECT_FALSE(meaning.isReading());
    EXPECT_EQ(ollama.requestCount(), 1u);
    EXPECT_EQ(store->embeddingProgress("nomic").embedded, 1);
    EXPECT_EQ(nearest({1, 0, 0, 0}), std::vector<std::string>{"m0"});
}

TEST_F(MeaningTest, UnloadingEmptiesTheIndexAndTheCountsAndTheNextStartReloads) {
    readLibraryOf(4);
    ASSERT_EQ(meaning.embedded(), 4);

    unload();
    EXPECT_EQ(meaning.embedded(), 0);
    EXPECT_EQ(meaning.total(), 0);
    EXPECT_TRUE(indexIsEmpty());
    // Unloading empties only the index in memory. The vectors stay in the store.
    EXPECT_EQ(store->embeddingProgress("nomic").embedded, 4);

    meaning.start(store, "nomic");
    settle();
    EXPECT_EQ(meaning.embedded(), 4);
    EXPECT_EQ(nearest({0, 0, 0, 1}).size(), 4u);
    // The restart loads the four stored vectors and sends no request.
    EXPECT_EQ(ollama.requestCount(), 0u);
}

TEST_F(MeaningTest, ForgettingDropsIdsFromTheIndexAndCountsDownToZeroAtMost) {
    readLibraryOf(3);

    meaning.forget({"m1"});
    settle();
    EXPECT_EQ(meaning.embedded(), 2);
    EXPECT_EQ(nearest({0, 0, 0, 1}), (std::vector<std::string>{"m0", "m2"}));

    // An empty list changes nothing.
    meaning.forget({});
    settle();
    EXPECT_EQ(meaning.embedded(), 2);

    // Four ids against a count of two, two of them unknown: the count ends at zero, not below.
    meaning.forget({"m0", "m2", "unknown-1", "unknown-2"});
    settle();
    EXPECT_EQ(meaning.embedded(), 0);
    EXPECT_TRUE(indexIsEmpty());
}

TEST_F(MeaningTest, ANewScreenshotIsEmbeddedStoredIndexedAndCounted) {
    readLibraryOf(2);

    const Memory fresh = memory("fresh", thursday + 10, "  paid in full ", "Invoice 42");
    add({fresh});
    // The fake returns this vector only for the trimmed title and text joined as the indexer sends
    // them. The query below finds "fresh" only if that exact text was sent.
    ollama.setVector("Invoice 42\npaid in full", {1, 0, 0, 0});
    meaning.read(fresh, store, "nomic");
    settle();

    EXPECT_EQ(meaning.embedded(), 3);
    EXPECT_EQ(meaning.total(), 3);
    ASSERT_EQ(ollama.inputs().size(), 1u);
    EXPECT_EQ(ollama.inputs()[0], std::vector<std::string>{"Invoice 42\npaid in full"});
    EXPECT_EQ(store->embeddingProgress("nomic").embedded, 3);
    EXPECT_EQ(nearest({1, 0, 0, 0}), std::vector<std::string>{"fresh"});
}

TEST_F(MeaningTest, ANewScreenshotIsIndexedEvenWhenItsVectorCannotBeStored) {
    readLibraryOf(1);

    const Memory fresh = memory("fresh", thursday + 10, "paid");
    add({fresh});
    ollama.setVector("paid", {1, 0, 0, 0});
    // The vector cannot be written to the store now. The read must still add it to the index and
    // the counts without raising a trouble.
    exec(*store, "DROP TABLE embeddings");
    meaning.read(fresh, store, "nomic");
    settle();
    EXPECT_EQ(meaning.embedded(), 2);
    EXPECT_EQ(meaning.total(), 2);
    EXPECT_EQ(nearest({1, 0, 0, 0}), std::vector<std::string>{"fresh"});
    EXPECT_EQ(meaning.trouble(), std::nullopt);
}

TEST_F(MeaningTest, ANewScreenshotIsLeftAloneWhenItCannotBeOrNeedNotBeEmbedded) {
    struct Case {
        const char* name;
        bool started;
        const char* model;
        FakeEmbedder::Mode mode;
        std::size_t requests;
        // Unless a case sets one, the answer is the four numbers of the index's vectors.
        std::vector<float> vector = {0, 0, 0, 1};
    };
    const Case cases[] = {
        {"nothing indexed, no reading", false, "nomic", FakeEmbedder::Mode::answer, 0},
        {"no model name", true, "", FakeEmbedder::Mode::answer, 0},
        {"another model than the index's", true, "other", FakeEmbedder::Mode::answer, 0},
        {"the server refuses", true, "nomic", FakeEmbedder::Mode::refuse, 1},
        {"the server answers no vector", true, "nomic", FakeEmbedder::Mode::oneShort, 1},
        {"a vector of another length than the index's", true, "nomic", FakeEmbedder::Mode::answer, 1, {1, 0, 0}},
        {"an empty vector", true, "nomic", FakeEmbedder::Mode::answer, 1, {}},
    };
    const auto memories = library(1);
    add(memories);
    storeVectors(memories, "nomic");
    // Not in the library, so no reading embeds it.
    const Memory fresh = memory("fresh", thursday + 10, "paid");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Unloaded before each case, so the cases that start read the one stored vector afresh,
        // and the first case has nothing indexed.
        unload();
        if (c.started) {
            meaning.start(store, "nomic");
            settle();
        }
        const auto before = meaning.embedded();
        const auto requests = ollama.requestCount();
        ollama.setMode(c.mode);
        ollama.setVector("paid", c.vector);
        meaning.read(fresh, store, c.model);
        settle();
        // The normal mode is restored, so the next case's start is not refused.
        ollama.setMode(FakeEmbedder::Mode::answer);
        EXPECT_EQ(ollama.requestCount() - requests, c.requests);
        EXPECT_EQ(meaning.embedded(), before);
        // The store still holds only the one vector stored before the cases, in every case.
        EXPECT_EQ(store->embeddingProgress("nomic").embedded, 1);
    }
}

// A single read whose answer arrives after the index it was meant for is gone.
TEST_F(MeaningTest, ANewScreenshotInFlightAcrossAnUnloadOrARestartIsNotAddedToTheNewIndex) {
    enum class Then { unload, restartWithAnotherModel };
    for (const Then then : {Then::unload, Then::restartWithAnotherModel}) {
        SCOPED_TRACE(then == Then::unload ? "unload" : "restart with another model");
        unload();
        exec(*store, "DELETE FROM memories; DELETE FROM embeddings;");
        readLibraryOf(2, {1, 0, 0, 0});
        ASSERT_EQ(meaning.embedded(), 2);

        const Memory fresh = memory("fresh", thursday + 10, "paid");
        // Unlike the previous test, "fresh" is in the store here, so a restart's reading embeds it
        // too.
        add({fresh});
        ollama.setVector("paid", {1, 0, 0, 0});
        ollama.hold();
        const auto requests = ollama.requestCount();
        meaning.read(fresh, store, "nomic");
        ASSERT_TRUE(spinUntil([&] { return ollama.requestCount() == requests + 1; }));
        if (then == Then::unload) {
            meaning.unload();
        } else {
            // No vectors exist for "other", so this start reads the whole library. Its requests
            // wait until the release, like the single read's.
            meaning.start(store, "other");
        }
        ollama.release();
        settle();

        if (then == Then::unload) {
            EXPECT_EQ(meaning.embedded(), 0);
            EXPECT_EQ(meaning.total(), 0);
            EXPECT_TRUE(indexIsEmpty());
        } else {
            // The other model's reading embedded the whole library, the fresh one included.
            EXPECT_EQ(meaning.embedded(), 3);
            EXPECT_EQ(meaning.total(), 3);
            EXPECT_EQ(nearest({1, 0, 0, 0}), std::vector<std::string>{"fresh"});
        }
        // Stored all the same: the vector is right for its own model.
        EXPECT_EQ(store->embeddingProgress("nomic").embedded, 3);
    }
}

TEST(MeaningVectors, AnswersNeighboursAtLeastPointThreeSimilarWithinTheMargin) {
    Meaning::Vectors vectors;
    const auto at = [](float similarity) { return Vector({similarity, std::sqrt(1 - similarity * similarity)}); };
    // Two-component unit vectors, so each first component is the similarity to the query {1, 0}.
    vectors.add({{"a", at(0.9f)}, {"b", at(0.85f)}, {"c", at(0.8f)}, {"d", at(0.35f)}, {"e", at(0.25f)}});
    const Vector query({1, 0});
    const float infinite = std::numeric_limits<float>::infinity();
    // A margin of 0.08 below the best, 0.9: b at 0.85 is 0.05 below and stays, c at 0.8 is 0.1
    // below and goes.
    EXPECT_EQ(vectors.nearest(query, 60, 0.08f), (std::vector<std::string>{"a", "b"}));
    // With no margin, the floor alone cuts: d at 0.35 stays, and e at 0.25 goes.
    EXPECT_EQ(vectors.nearest(query, 30, infinite), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(vectors.nearest(query, 2, infinite), (std::vector<std::string>{"a", "b"}));
    // A query of three components matches none of the two-component vectors, so nothing is
    // returned.
    EXPECT_EQ(vectors.nearest(Vector({1, 0, 0}), 30, infinite), std::vector<std::string>{});
}

TEST(MeaningVectors, ReadsStoredVectorsAsTheyWereStored) {
    TempFolder folder;
    HistoryStore store(folder.path());
    HistoryStoreTesting::insert(store, library(3));
    // m0 comes first and sets the width at two. m1 fits it and m2, with three components, does
    // not.
    store.saveEmbeddings({{"m0", Vector({0.6f, 0.8f})}, {"m1", Vector({1, 0})}, {"m2", Vector({0, 1, 0})}}, "nomic");
    // The directly inserted row is the only "odd" vector.
    exec(store, "INSERT INTO embeddings (id, model, vector) VALUES ('m2', 'odd', x'003c00')");

    const VectorIndex index = Meaning::Vectors::stored(store, "nomic");
    // The three-component row does not fit the first row's width.
    EXPECT_EQ(index.count(), 2u);
    EXPECT_EQ(index.dimensions(), 2);
    EXPECT_TRUE(Meaning::Vectors::stored(store, "odd").isEmpty());
    EXPECT_TRUE(Meaning::Vectors::stored(store, "none").isEmpty());
}

}  // namespace
