// The empty state's offer to search by meaning when no screenshot holds the words, against
// the fake embedding server of the meaning tests.
#include "app/views/workspace/states/empty_state.h"
#include "app/views/workspace/workspace_state.h"
#include "app_model_meaning/meaning_support.h"
#include "support/event_loop.h"
#include "support/view_harness.h"

#include <QPushButton>
#include <QtTest/QTest>

namespace quillory {
namespace {

class SearchByMeaningOfferTest : public testing::ViewTest {};

// Three screenshots, with "m1" given a vector at similarity 0.9 to the question, and the fake
// server maps "earnings" to that question. The query matches no words, so the list is empty while
// meaning search is ready; the empty state then offers "Search by meaning" as its default button
// beside "Show all history".
TEST_F(SearchByMeaningOfferTest, OffersTheSearchBesidePlainShowAllHistoryAndRunsItOnce) {
    testing::MeaningModel rig;
    const std::vector<Memory> screenshots = testing::library(3);
    rig.fill(screenshots, testing::vectorsFor(screenshots, {{"m1", testing::similar(0.9f)}}));
    rig.ollama.setVector("earnings", testing::question);
    AppModel& model = rig.start();
    model.workspaceAppeared();
    WorkspaceState state;
    EmptyState empty(model, state);
    // Both flags are false here, where the first-run tests pass true for the first.
    empty.setFlags({false, false});
    empty.resize(760, 520);
    model.setQuery(QStringLiteral("earnings"));
    // Advancing the clock lets the query apply before the empty list is checked.
    rig.fixture.advance(0.18);
    ASSERT_TRUE(model.memories().empty());
    ASSERT_TRUE(model.meaningIsReady());

    ASSERT_TRUE(empty.content());
    EXPECT_EQ(empty.content()->action, EmptyContent::Action::searchByMeaning);
    QPushButton* search = empty.actionButton();
    EXPECT_EQ(search->text(), QStringLiteral("Search by meaning"));
    EXPECT_EQ(search->toolTip(), QStringLiteral("Find the screenshots this was about, even if they never used these words"));
    EXPECT_TRUE(search->isDefault());
    EXPECT_FALSE(empty.plainButton()->isHidden());
    EXPECT_EQ(empty.plainButton()->text(), QStringLiteral("Show all history"));
    testing::snapshot(&empty, QStringLiteral("empty_search_by_meaning"), 1);

    // Holding the fake server keeps the search running, so the searching state and the disabled
    // button can be observed. After release and settle, the list is by meaning with "m1" selected.
    rig.ollama.hold();
    QTest::mouseClick(search, Qt::LeftButton);
    ASSERT_TRUE(testing::spinUntil([&] { return model.isSearchingByMeaning(); }));
    EXPECT_FALSE(search->isEnabled()) << "one search at a time";
    rig.ollama.release();
    rig.fixture.settle();
    EXPECT_TRUE(model.listedByMeaning());
    EXPECT_EQ(model.selectedID(), std::optional<std::string>("m1"));
}

}  // namespace
}  // namespace quillory
