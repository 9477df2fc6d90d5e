// The model over a library whose full-text index is damaged (pages of its tables overwritten,
// the header page kept): the damage is damage of the history from the moment the library
// opens, a search or a question that fails never publishes a list as its result, and what the
// owner reads is the application's sentence, never SQLite's.
#include "app/model/app_model.h"
#include "listing_support.h"
#include "support/app/library_trouble.h"
#include "support/app/model_fixture.h"
#include "support/damaged_index.h"
#include "support/qt_print.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

using testing::ModelFixture;

// Six screenshots, each reading "make test", with the index's tables overwritten (all four
// unless named).
AppModel& startOverDamagedIndex(ModelFixture& fixture,
                                const std::vector<std::string>& tables = testing::searchIndexTables()) {
    testing::fill(fixture.library(), 6);
    testing::damageSearchIndex(fixture.library(), tables);
    AppModel& model = fixture.start();
    model.setDay(std::nullopt);
    model.workspaceAppeared();
    fixture.advance(0.18);
    return model;
}

QString damageSentence(const ModelFixture& fixture) {
    return QStringLiteral("The history database is damaged (the search index). Recording is stopped so that nothing "
                          "more is written into it. 6 screenshots are on disk in %1.")
        .arg(QString::fromStdString((fixture.library() / "Images").string()));
}

// Told at once, in the owner's words, before any search or capture meets it (a page only
// searches read included); the list of screenshots, which needs no index, still shows, and
// recording cannot start.
TEST(DamagedIndex, IsDamageOfTheHistoryFromTheMomentTheLibraryOpens) {
    for (const auto& tables : {testing::searchIndexTables(), std::vector<std::string>{"memory_search_docsize"}}) {
        SCOPED_TRACE(tables.size() > 1 ? "every table of the index" : tables.front());
        ModelFixture fixture;
        AppModel& model = startOverDamagedIndex(fixture, tables);

        EXPECT_TRUE(model.libraryDamaged());
        EXPECT_EQ(model.errorMessage(), damageSentence(fixture));
        EXPECT_EQ(model.whyHistoryIsUnavailable(), damageSentence(fixture));
        EXPECT_EQ(model.memories().size(), 6u);
        EXPECT_EQ(model.stats().count, 6);
        EXPECT_EQ(model.whyRecordingCannotStart(), QStringLiteral("The history database is damaged."));
        model.toggleRecording();
        EXPECT_FALSE(model.isRecording());
    }
}

// A search of a word on every screenshot, and of one on none, lists nothing and says why; the
// list the search replaced is not left standing as its result. Clearing the search brings the
// screenshots back.
TEST(DamagedIndex, AFailedSearchListsNothingAndSaysWhy) {
    ModelFixture fixture;
    AppModel& model = startOverDamagedIndex(fixture);
    ASSERT_EQ(model.memories().size(), 6u);

    for (const char* words : {"make", "invoice"}) {
        SCOPED_TRACE(words);
        model.setQuery(QString::fromUtf8(words));
        fixture.advance(0.18);
        EXPECT_EQ(model.memories().size(), 0u);
        EXPECT_EQ(model.selectedID(), std::nullopt);
        EXPECT_EQ(model.dayMatches(), std::nullopt);
        EXPECT_EQ(model.listFailure(), damageSentence(fixture));
        EXPECT_FALSE(model.isLoading());
    }

    model.setQuery(QString());
    fixture.advance(0.18);
    EXPECT_EQ(model.memories().size(), 6u);
    EXPECT_EQ(model.listFailure(), std::nullopt);
}

// A question over the damaged index gathers no evidence and says it could not be searched and
// why; the owner never reads SQLite's words.
TEST(DamagedIndex, AQuestionThatCannotBeSearchedSaysWhy) {
    ModelFixture fixture;
    AppModel& model = startOverDamagedIndex(fixture);

    model.setQuestion(QStringLiteral("what did make test say?"));
    testing::finish(fixture, model.ask());
    EXPECT_EQ(model.askCount(), 1);
    EXPECT_TRUE(model.evidence().empty());
    EXPECT_EQ(model.askedQuestion(), QStringLiteral("what did make test say?"));
    EXPECT_EQ(model.askFailure(), damageSentence(fixture));
    ASSERT_TRUE(model.errorMessage().has_value());
    EXPECT_FALSE(model.errorMessage()->contains(QStringLiteral("vtable"))) << model.errorMessage()->toStdString();
    EXPECT_FALSE(model.errorMessage()->contains(QStringLiteral("malformed"))) << model.errorMessage()->toStdString();
    EXPECT_FALSE(model.isSearchingForAnswer());

    // Clearing the question clears what was said of it.
    model.setQuestion(QString());
    EXPECT_EQ(model.askFailure(), std::nullopt);
}

}  // namespace
}  // namespace quillory
