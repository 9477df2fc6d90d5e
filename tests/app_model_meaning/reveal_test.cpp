// Showing one piece of evidence as a screenshot in the moments lens.
#include "meaning_support.h"

#include "core/time/local_calendar.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

using testing::MeaningModel;
using testing::memory;
using testing::thursday;

const double yesterday = thursday - 86400;

// Today's screenshots and one of yesterday, with the main window open on today in the
// timeline lens.
struct Listed {
    Listed() {
        rig.fill({memory("today-1", thursday + 1, "invoice paid"), memory("today-2", thursday + 2, "chair order"),
                  memory("old", yesterday, "last year's invoice", "Archive", "Terminal")});
        AppModel& model = rig.start(false);
        model.workspaceAppeared();
        model.setLens(Lens::timeline);
        rig.fixture.advance(0.18);
    }
    AppModel& model() { return rig.fixture.model(); }

    MeaningModel rig;
};

bool listed(AppModel& model, const std::string& id) { return model.positions().contains(id); }

TEST(Reveal, AListedMemoryIsSelectedWithoutTouchingTheFilters) {
    Listed screen;
    AppModel& model = screen.model();
    model.setQuery(QStringLiteral("chair"));
    screen.rig.fixture.advance(0.18);
    ASSERT_TRUE(listed(model, "today-2"));
    const auto day = model.day();

    model.reveal(memory("today-2", thursday + 2, "chair order"));
    EXPECT_EQ(model.selectedID(), std::optional<std::string>("today-2"));
    EXPECT_EQ(model.lens(), Lens::moments);
    EXPECT_EQ(model.query(), QStringLiteral("chair"));
    EXPECT_EQ(model.day(), day);
}

TEST(Reveal, AnUnlistedMemoryClearsWhatHidItAndIsShownOnItsDay) {
    Listed screen;
    AppModel& model = screen.model();
    model.setQuery(QStringLiteral("chair"));
    model.setAppFilter(std::string("Firefox"));
    screen.rig.fixture.advance(0.18);
    ASSERT_FALSE(listed(model, "old"));

    model.reveal(memory("old", yesterday, "last year's invoice", "Archive", "Terminal"));
    EXPECT_EQ(model.query(), QString());
    EXPECT_EQ(model.appFilter(), std::nullopt);
    EXPECT_EQ(model.day(), Calendar().startOfDay(yesterday));
    EXPECT_EQ(model.lens(), Lens::moments);
    screen.rig.fixture.advance(0.18);
    EXPECT_TRUE(listed(model, "old"));
    EXPECT_EQ(model.selectedID(), std::optional<std::string>("old"));
}

// Saved after the list was read, on the listed day, with no filter in the way: the filters stay
// as they are, so only a new reading can show it.
TEST(Reveal, AnUnlistedMemoryUnderUnchangedFiltersIsReadIntoTheList) {
    Listed screen;
    AppModel& model = screen.model();
    const Memory late = memory("late", thursday + 3, "late arrival");
    HistoryStoreTesting::insert(*model.store(), {late});
    ASSERT_FALSE(listed(model, "late"));

    model.reveal(late);
    EXPECT_EQ(model.selectedID(), std::optional<std::string>("late"));
    screen.rig.fixture.advance(0.18);
    EXPECT_TRUE(listed(model, "late"));
    EXPECT_EQ(model.selectedID(), std::optional<std::string>("late"));
    ASSERT_TRUE(model.selected().has_value());
    EXPECT_EQ(model.selected()->id, "late");
}

}  // namespace
}  // namespace quillory
