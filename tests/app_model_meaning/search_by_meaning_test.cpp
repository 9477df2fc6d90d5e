// Listing by meaning: the screenshots nearest to the search text, two per screen, newest first.
#include "meaning_support.h"

#include "core/time/local_calendar.h"
#include "support/event_loop.h"

#include <gtest/gtest.h>

#include <fstream>

namespace quillory {
namespace {

using testing::idsOf;
using testing::MeaningModel;
using testing::memory;
using testing::similar;
using testing::thursday;
using testing::vectorsFor;

// Seven screenshots of one report window, most similar first, and three of other windows; one
// more lies too far below the best to be listed.
struct ReportLibrary {
    ReportLibrary() {
        const std::vector<std::pair<std::string, double>> report = {
            {"s1", 10}, {"s2", 20}, {"s3", 5}, {"s4", 40}, {"s5", 50}, {"s6", 60}, {"s7", 70}};
        std::map<std::string, std::vector<float>> near;
        float similarity = 0.99f;
        for (const auto& [id, seconds] : report) {
            screenshots.push_back(memory(id, thursday + seconds, "revenue by quarter", "Quarterly report"));
            near[id] = similar(similarity);
            similarity -= 0.01f;
        }
        screenshots.push_back(memory("o1", thursday + 30, "budget for next year", "Budget"));
        screenshots.push_back(memory("o2", thursday + 15, "sales forecast", "Forecast"));
        screenshots.push_back(memory("o3", thursday + 15, "growth plan", "Plan"));
        screenshots.push_back(memory("far", thursday + 80, "weather", "Weather"));
        screenshots.push_back(memory("yesterday", thursday - 86400, "revenue last year", "Archive"));
        near["o1"] = similar(0.96f);
        near["o2"] = similar(0.95f);
        near["o3"] = similar(0.97f);
        near["far"] = similar(0.85f);
        near["yesterday"] = similar(0.985f);
        rig.fill(screenshots, vectorsFor(screenshots, near));
        rig.ollama.setVector("earnings", testing::question);
    }

    // The model with the main window open, the word list read for the query.
    AppModel& start(const QString& query = QStringLiteral("earnings")) {
        AppModel& model = rig.start();
        model.workspaceAppeared();
        model.setQuery(query);
        rig.fixture.advance(0.18);
        return model;
    }

    void search(AppModel& model) {
        model.searchByMeaning();
        rig.fixture.settle();
    }

    MeaningModel rig;
    std::vector<Memory> screenshots;
};

TEST(SearchByMeaning, ListsTwoPerScreenNewestFirstAndSelectsTheNewest) {
    ReportLibrary library;
    AppModel& model = library.start();
    ASSERT_TRUE(model.memories().empty()) << "no screenshot holds the word";

    library.search(model);
    // s1 and s2 are the report's most similar; o2 and o3 share a time and keep the order of
    // their similarity.
    EXPECT_EQ(idsOf(model.memories()), (std::vector<std::string>{"o1", "s2", "o3", "o2", "s1"}));
    EXPECT_EQ(model.selectedID(), std::optional<std::string>("o1"));
    EXPECT_EQ(model.listing(), Listing::complete);
    EXPECT_TRUE(model.listedByMeaning());
    EXPECT_FALSE(model.isSearchingByMeaning());
    EXPECT_EQ(model.positions().at("s2"), 1);

}

TEST(SearchByMeaning, ADeletedNeighbourIsLeftOutAndLeavesTheIndex) {
    ReportLibrary library;
    AppModel& model = library.start();
    const auto indexed = model.meaning().embedded();
    model.store()->deleteMemory("s1");
    library.search(model);
    EXPECT_EQ(idsOf(model.memories()), (std::vector<std::string>{"o1", "s2", "o3", "o2", "s3"}));
    EXPECT_EQ(model.meaning().embedded(), indexed - 1);
}

TEST(SearchByMeaning, NothingCloseGivesAnEmptyListByMeaning) {
    struct Case {
        const char* name;
        std::vector<float> query;
        std::optional<std::string> app;
    };
    const Case cases[] = {
        {"no neighbour at the floor", {0, 0, 1, 0}, std::nullopt},
        {"the neighbours are of another application", testing::question, std::string("Terminal")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReportLibrary library;
        library.rig.ollama.setVector("earnings", c.query);
        AppModel& model = library.start();
        model.setAppFilter(c.app);
        library.rig.fixture.advance(0.18);
        library.search(model);
        EXPECT_TRUE(model.memories().empty());
        EXPECT_TRUE(model.listedByMeaning());
        EXPECT_FALSE(model.isSearchingByMeaning());
        EXPECT_EQ(model.selectedID(), std::nullopt);
        EXPECT_EQ(model.errorMessage(), std::nullopt);
    }
}

TEST(SearchByMeaning, DoesNothingUnlessReadyAndGivenWords) {
    struct Case {
        const char* name;
        const char* query;
        bool searchesByMeaning;
        bool anyVectors;
    };
    const Case cases[] = {
        {"blank search text", "  \n", true, true},
        {"search by meaning off", "earnings", false, true},
        {"nothing read yet", "earnings", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeaningModel rig;
        const auto screenshots = testing::library(3);
        rig.fill(screenshots, c.anyVectors ? vectorsFor(screenshots) : std::map<std::string, std::vector<float>>{});
        // A server that embeds nothing keeps the library unread.
        if (!c.anyVectors) rig.ollama.setMode(testing::FakeEmbedder::Mode::refuse);
        AppModel& model = rig.start(c.searchesByMeaning);
        model.workspaceAppeared();
        model.setQuery(QString::fromUtf8(c.query));
        rig.fixture.advance(0.18);
        const auto listed = idsOf(model.memories());
        const auto requests = rig.ollama.requestCount();

        model.searchByMeaning();
        EXPECT_FALSE(model.isSearchingByMeaning());
        rig.fixture.settle();
        EXPECT_EQ(idsOf(model.memories()), listed);
        EXPECT_FALSE(model.listedByMeaning());
        EXPECT_EQ(rig.ollama.requestCount(), requests);
    }
}

TEST(SearchByMeaning, AServerThatDoesNotEmbedTheQueryLeavesTheListAndSaysSo) {
    ReportLibrary library;
    AppModel& model = library.start(QStringLiteral("revenue"));
    const auto listed = idsOf(model.memories());
    ASSERT_FALSE(listed.empty());
    library.rig.ollama.setMode(testing::FakeEmbedder::Mode::refuse);
    library.search(model);
    EXPECT_EQ(idsOf(model.memories()), listed);
    EXPECT_FALSE(model.listedByMeaning());
    EXPECT_FALSE(model.isSearchingByMeaning());
    EXPECT_EQ(model.errorMessage(), QStringLiteral("The question could not be read by nomic. Is Ollama still running?"));
}

// A first embedding on a cold server takes seconds: the owner has changed the search text or
// a filter by the time it ends, and the list must follow what the field and filters now say.
TEST(SearchByMeaning, AResultOvertakenByAnotherSearchTextOrFilterIsDropped) {
    struct Case {
        const char* name;
        std::function<void(AppModel&)> change;
        std::vector<std::string> listed;  // the word list for the filters as changed
    };
    const std::vector<Case> cases = {
        {"new search text", [](AppModel& m) { m.setQuery(QStringLiteral("budget")); }, {"o1"}},
        {"another day", [](AppModel& m) { m.setDay(Calendar().startOfDay(thursday - 86400)); }, {}},
        {"an application filter", [](AppModel& m) { m.setAppFilter(std::string("Firefox")); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReportLibrary library;
        AppModel& model = library.start();
        library.rig.ollama.hold();
        model.searchByMeaning();
        ASSERT_TRUE(testing::spinUntil([&] { return library.rig.ollama.requestCount() == 1; }));
        c.change(model);
        library.rig.ollama.release();
        library.rig.fixture.settle();
        EXPECT_FALSE(model.listedByMeaning()) << "the old text's neighbours are not shown";
        EXPECT_FALSE(model.isSearchingByMeaning());
        library.rig.fixture.advance(0.18);
        EXPECT_EQ(idsOf(model.memories()), c.listed);
        EXPECT_FALSE(model.listedByMeaning());
    }
}

// An empty result by meaning leaves nothing of the list it replaces: no selection, and no
// earlier screenshots to show.
TEST(SearchByMeaning, AnEmptyResultClearsTheSelectionAndCompletesTheListing) {
    ReportLibrary library;
    library.rig.ollama.setVector("revenue", {0, 0, 1, 0});
    AppModel& model = library.start(QStringLiteral("revenue"));
    ASSERT_FALSE(model.memories().empty());
    ASSERT_TRUE(model.selectedID().has_value());
    library.search(model);
    EXPECT_TRUE(model.memories().empty());
    EXPECT_TRUE(model.listedByMeaning());
    EXPECT_EQ(model.selectedID(), std::nullopt);
    EXPECT_EQ(model.listing(), Listing::complete);
    EXPECT_FALSE(model.canShowEarlier());
}

// Screenshots the owner removes leave a list by meaning at once: the refresh that follows a
// deletion reads only the totals of such a list.
TEST(SearchByMeaning, DeletedScreenshotsLeaveTheListByMeaning) {
    {
        SCOPED_TRACE("deleting the selected one");
        ReportLibrary library;
        AppModel& model = library.start();
        library.search(model);
        model.setSelectedID(std::string("s2"));
        model.deleteSelected();
        library.rig.fixture.settle();
        EXPECT_EQ(idsOf(model.memories()), (std::vector<std::string>{"o1", "o3", "o2", "s1"}));
        EXPECT_EQ(model.selectedID(), std::optional<std::string>("o3"));
        EXPECT_TRUE(model.listedByMeaning());
    }
    {
        SCOPED_TRACE("deleting all history");
        ReportLibrary library;
        AppModel& model = library.start();
        library.search(model);
        ASSERT_FALSE(model.memories().empty());
        model.deleteAll();
        library.rig.fixture.settle();
        EXPECT_TRUE(model.memories().empty());
        EXPECT_EQ(model.selectedID(), std::nullopt);
        EXPECT_FALSE(model.listedByMeaning());
    }
    {
        SCOPED_TRACE("removing expired history");
        ReportLibrary library;
        AppModel& model = library.start();
        model.setDay(std::nullopt);
        library.rig.fixture.advance(0.18);
        library.search(model);
        ASSERT_EQ(idsOf(model.memories()), (std::vector<std::string>{"o1", "s2", "o3", "o2", "s1", "yesterday"}));
        model.setSelectedID(std::string("yesterday"));
        model.setRetentionDays(1);
        model.applyRetention(true);
        library.rig.fixture.settle();
        EXPECT_EQ(idsOf(model.memories()), (std::vector<std::string>{"o1", "s2", "o3", "o2", "s1"}));
        EXPECT_EQ(model.selectedID(), std::optional<std::string>("o1"));
        EXPECT_TRUE(model.listedByMeaning());
    }
}

// Snapshot runs keep a log beside the picture; a search by meaning adds one line about itself.
TEST(SearchByMeaning, NotesWhatItFoundInTheSnapshotLog) {
    struct Case {
        const char* name;
        testing::FakeEmbedder::Mode server;
        const char* ending;
    };
    const Case cases[] = {
        {"answered", testing::FakeEmbedder::Mode::answer, "16 close"},
        {"refused", testing::FakeEmbedder::Mode::refuse, "could not ask"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeaningModel rig;
        const auto picture = rig.fixture.folder.path() / "shot.png";
        AppModel& model = rig.fixture.start(
            {"--demo", "--snapshot-meaning", "nomic", "--snapshot", QString::fromStdString(picture.string())});
        ASSERT_EQ(model.meaning().embedded(), 16);
        rig.ollama.setMode(c.server);
        model.setQuery(QStringLiteral("anything"));
        rig.fixture.advance(0.18);
        model.searchByMeaning();
        rig.fixture.settle();

        std::ifstream log(picture.string() + ".log");
        std::string line;
        std::string last;
        while (std::getline(log, line)) last = line;
        EXPECT_EQ(last, std::string("meaning: model nomic, 16 read, ready true, ") + c.ending);
    }
}

}  // namespace
}  // namespace quillory
