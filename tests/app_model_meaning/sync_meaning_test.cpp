// The model keeps its meaning indexer in step with the two settings that govern it.
#include "meaning_support.h"

#include <gtest/gtest.h>

#include <fstream>

namespace quillory {
namespace {

using testing::library;
using testing::MeaningModel;

// Each case starts a fresh rig over a three-item library and checks that start-up reads it only
// when search by meaning is on and the model name is not empty. A read embeds all three items,
// which is also the total, and costs exactly one server request; the two other cases leave the
// indexer empty with no request.
TEST(SyncMeaning, StartUpReadsTheLibraryOnlyWhenSearchByMeaningIsOnWithAModel) {
    // The expected embedded count doubles as the expected total, since a finished read has
    // embedded everything it counted.
    struct Case {
        const char* name;
        bool searches;
        const char* model;
        std::int64_t embedded;
        bool ready;
    };
    const Case cases[] = {
        {"on with a model", true, "nomic", 3, true},
        {"off", false, "nomic", 0, false},
        {"on without a model", true, "", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeaningModel rig;
        rig.fill(library(3));
        AppModel& model = rig.start(c.searches, c.model);
        EXPECT_EQ(model.meaning().embedded(), c.embedded);
        EXPECT_EQ(model.meaning().total(), c.embedded);
        EXPECT_EQ(model.meaningIsReady(), c.ready);
        // One request covers the whole three-item read, so the count is 1 exactly when anything
        // was embedded and 0 when start-up never read.
        EXPECT_EQ(rig.ollama.requestCount(), c.embedded > 0 ? 1u : 0u);
    }
}

TEST(SyncMeaning, SwitchingOffEmptiesTheIndexerAndSwitchingOnReloadsItFromTheStore) {
    MeaningModel rig;
    rig.fill(library(3));
    // The default start reads the library, as the assertion requires, so every later check
    // compares against three embedded items and one request.
    AppModel& model = rig.start();
    ASSERT_EQ(model.meaning().embedded(), 3);

    model.setSearchesByMeaning(false);
    // Settling lets the queued emptying run before the indexer is inspected.
    rig.fixture.settle();
    EXPECT_EQ(model.meaning().embedded(), 0);
    EXPECT_EQ(model.meaning().total(), 0);
    EXPECT_FALSE(model.meaning().isReading());
    EXPECT_FALSE(model.meaningIsReady());

    // Switching back on reads the library again, but the vectors come from the store, so the
    // request count stays at the one from start-up.
    model.setSearchesByMeaning(true);
    rig.fixture.settle();
    EXPECT_EQ(model.meaning().embedded(), 3);
    EXPECT_TRUE(model.meaningIsReady());
    EXPECT_EQ(rig.ollama.requestCount(), 1u) << "the vectors came back from the store";
}

TEST(SyncMeaning, AnotherEmbeddingModelReadsTheLibraryAgainAndTheSameOneChangesNothing) {
    MeaningModel rig;
    rig.fill(library(2));
    AppModel& model = rig.start();
    ASSERT_EQ(rig.ollama.requestCount(), 1u);

    // Setting the name the indexer already uses is a no-op: no request, and the two embedded items
    // stay.
    model.setEmbeddingModel(QStringLiteral("nomic"));
    rig.fixture.settle();
    EXPECT_EQ(rig.ollama.requestCount(), 1u);
    EXPECT_EQ(model.meaning().embedded(), 2);

    // A different name rereads the library; the fake server records one model name per request, so
    // after the switch it holds the start-up name and then the new one.
    model.setEmbeddingModel(QStringLiteral("mxbai"));
    rig.fixture.settle();
    EXPECT_EQ(rig.ollama.models(), (std::vector<std::string>{"nomic", "mxbai"}));
    EXPECT_EQ(model.meaning().embedded(), 2);
    EXPECT_TRUE(model.meaning().isComplete());

    // An empty name leaves the indexer empty and stopped.
    model.setEmbeddingModel(QString());
    // Two requests in all: start-up and the switch to the other model; the empty name adds none
    // and empties the indexer.
    rig.fixture.settle();
    EXPECT_EQ(model.meaning().embedded(), 0);
    EXPECT_FALSE(model.meaning().isReading());
    EXPECT_EQ(rig.ollama.requestCount(), 2u);
}

// Two changes in one turn: the first one's emptying ends after the second has started the
// reading, and must not stop it.
TEST(SyncMeaning, OnlyTheNewestOfTwoChangesInOneTurnActs) {
    // Each change makes two calls back to back with no settle between them; readWith is the model
    // the surviving read should end up using.
    struct Case {
        const char* name;
        void (*change)(AppModel&);
        const char* readWith;
    };
    const Case cases[] = {
        {"switched off and on again",
         [](AppModel& model) {
             model.setSearchesByMeaning(false);
             model.setSearchesByMeaning(true);
         },
         "nomic"},
        {"two other models",
         [](AppModel& model) {
             model.setEmbeddingModel(QStringLiteral("mxbai"));
             model.setEmbeddingModel(QStringLiteral("minilm"));
         },
         "minilm"},
        {"another model, then read again",
         [](AppModel& model) {
             model.setEmbeddingModel(QStringLiteral("mxbai"));
             // A sync request in the same turn as a model change must not undo the read that
             // change began.
             model.syncMeaning(false);
         },
         "mxbai"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeaningModel rig;
        // The store is filled with vectors for the same three items, so a reread with the start-up
        // model needs no server request.
        rig.fill(library(3), testing::vectorsFor(library(3)));
        AppModel& model = rig.start();
        ASSERT_EQ(model.meaning().embedded(), 3);

        c.change(model);
        // A single settle runs everything both changes queued, including the first change's late
        // emptying.
        rig.fixture.settle();
        EXPECT_EQ(model.meaning().embedded(), 3);
        EXPECT_EQ(model.meaning().total(), 3);
        EXPECT_TRUE(model.meaningIsReady());
        EXPECT_FALSE(model.meaning().isReading());
        // With the start-up model the stored vectors suffice and the server sees no model at all;
        // otherwise only the last model reaches it, so in the "two other models" case the
        // intermediate model was never requested.
        const auto models = rig.ollama.models();
        if (std::string(c.readWith) == "nomic") {
            EXPECT_TRUE(models.empty());
        } else {
            EXPECT_EQ(models, std::vector<std::string>{c.readWith});
        }
    }
}

TEST(SyncMeaning, InDemoModeTheIndexerFollowsTheSettingsWithoutStoringThem) {
    MeaningModel rig;
    // A demo start with a model given on the command line comes up with search on and every sample
    // already embedded.
    AppModel& model = rig.fixture.start({"--demo", "--snapshot-meaning", "nomic"});
    ASSERT_TRUE(model.searchesByMeaning());
    const auto samples = model.meaning().total();
    EXPECT_GT(samples, 0);
    EXPECT_EQ(model.meaning().embedded(), samples);

    model.setSearchesByMeaning(false);
    rig.fixture.settle();
    EXPECT_EQ(model.meaning().embedded(), 0);
    // A change counter of zero shows that switching off in demo mode empties the indexer without
    // writing the setting.
    EXPECT_EQ(rig.fixture.settings->changes, 0);
}

TEST(SyncMeaning, WithoutALibraryNothingStarts) {
    MeaningModel rig;
    // A file where the library folder should be.
    std::ofstream(rig.fixture.library()) << "not a folder";
    AppModel& model = rig.start();
    ASSERT_EQ(model.libraryState(), AppModel::LibraryState::unavailable);
    // Even an explicit sync then starts no reading and sends no request.
    model.syncMeaning(true);
    rig.fixture.settle();
    EXPECT_FALSE(model.meaning().isReading());
    EXPECT_EQ(rig.ollama.requestCount(), 0u);
}

// The engine name is matched exactly: the capitalised "Ollama", an unknown name and the empty name
// all fall back to appleOnDevice, and only the ollama engine carries the model name, even when
// that name is empty.
TEST(AnswerSource, FollowsTheExactEngineName) {
    using Engine = Asker::Source::Engine;
    struct Case {
        const char* engine;
        const char* ollamaModel;
        Engine expected;
        const char* model;
    };
    const Case cases[] = {
        {"ollama", "llama3", Engine::ollama, "llama3"},
        {"ollama", "", Engine::ollama, ""},
        {"Ollama", "llama3", Engine::appleOnDevice, ""},
        {"off", "llama3", Engine::off, ""},
        {"apple", "llama3", Engine::appleOnDevice, ""},
        {"", "llama3", Engine::appleOnDevice, ""},
    };
    MeaningModel rig;
    // One rig with search off serves every case, and each case sets both values before reading the
    // source back.
    AppModel& model = rig.start(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.engine);
        model.setAnswerEngine(QString::fromUtf8(c.engine));
        model.setOllamaModel(QString::fromUtf8(c.ollamaModel));
        EXPECT_EQ(model.answerSource().engine(), c.expected);
        EXPECT_EQ(model.answerSource().model(), QString::fromUtf8(c.model));
    }
}

}  // namespace
}  // namespace quillory
