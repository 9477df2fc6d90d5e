// Moving through the list and the days: steps, the day shift, the period's title, seconds in
// the strip, the search hint, and the grouping into stretches of work in the timeline lens.
#include "listing_support.h"

#include <QSignalSpy>

namespace quillory {
namespace {

using namespace quillory::testing;

constexpr CivilDate navMarch4{2026, 3, 4};
constexpr CivilDate navMarch5{2026, 3, 5};

struct StepCase {
    std::optional<std::string> selected;
    int by;
    std::optional<std::string> expected;
};

// A positive step moves toward newer, a negative one toward older; large steps clamp at the ends.
// With no selection, or one not listed, any step selects the newest, m-0.
TEST(Navigation, StepsMoveTowardNewerOrOlderAndStopAtTheEnds) {
    // m-0 is the newest of five; every memory is listed.
    const StepCase cases[] = {
        {std::nullopt, 1, "m-0"}, {std::nullopt, -1, "m-0"}, {"not listed", -1, "m-0"},
        {"m-2", 1, "m-1"},        {"m-2", -1, "m-3"},         {"m-2", -10, "m-4"},
        {"m-2", 10, "m-0"},       {"m-0", 1, "m-0"},          {"m-4", -1, "m-4"},
    };
    ModelFixture fixture;
    fill(fixture.library(), series("m", 5, at(navMarch5, 8)));
    AppModel& model = startShowing(fixture);
    ASSERT_EQ(model.listing(), AppModel::Listing::complete);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.selected.value_or("none") + " by " + std::to_string(c.by));
        model.setSelectedID(c.selected);
        model.step(c.by);
        fixture.settle();
        EXPECT_EQ(model.selectedID(), c.expected);
    }

    // With an empty list, a step leaves a stale selection as it is; no settle is needed to see it.
    model.setAppFilter("Nothing by this name");
    fixture.advance(0.18);
    model.setSelectedID("m-2");
    model.step(-1);
    EXPECT_EQ(model.selectedID(), "m-2") << "an empty list leaves the selection alone";
}

// The selected screenshot's picture lies in the library's Images folder; a file name from
// the database that would lead out of it gives no picture at all.
TEST(Navigation, TheSelectedPictureIsAPlainFileInTheImagesFolder) {
    ModelFixture fixture;
    std::vector<Memory> memories = series("m", 3, at(navMarch5, 8));
    // A relative path climbing out and an absolute path: each would lead out of the Images folder.
    memories[1].filename = "../../outside.jpg";
    memories[2].filename = "/etc/passwd";
    fill(fixture.library(), memories);
    AppModel& model = startShowing(fixture);
    model.setSelectedID("m-0");
    EXPECT_EQ(model.imageURL(), model.store()->images() / "m-0.jpg");
    for (const char* id : {"m-1", "m-2"}) {
        model.setSelectedID(std::string(id));
        // The row is still selected; only its picture is refused.
        ASSERT_TRUE(model.selected()) << id;
        EXPECT_FALSE(model.imageURL()) << id;
    }
    model.setSelectedID(std::nullopt);
    EXPECT_FALSE(model.imageURL());
}

struct ShiftCase {
    const char* name;
    std::optional<double> day;
    int days;
    double expected;
};

// A missing day counts as today. Shifts count calendar days, so they start from a day's start,
// even across a 23-hour or 25-hour day, and any result after today clamps to today.
TEST(Navigation, ShiftsTheDayByCalendarDaysButNeverIntoTheFuture) {
    const Calendar calendar;
    const double today = calendar.startOf(navMarch5);
    const ShiftCase cases[] = {
        {"all history by 0 is today", std::nullopt, 0, today},
        {"all history back one is yesterday", std::nullopt, -1, calendar.startOf(navMarch4)},
        {"forward within the past", calendar.startOf({2026, 3, 1}), 3, calendar.startOf(navMarch4)},
        {"forward past today stops at today", calendar.startOf({2026, 3, 1}), 10, today},
        {"from an instant inside a day", at(navMarch4, 15), -1, calendar.startOf({2026, 3, 3})},
        {"back over a 23-hour day", calendar.startOf({2025, 3, 31}), -1, calendar.startOf({2025, 3, 30})},
        {"forward over a 25-hour day", calendar.startOf({2025, 10, 26}), 1, calendar.startOf({2025, 10, 27})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ModelFixture fixture;
        AppModel& model = fixture.start();
        model.setDay(c.day);
        model.shiftDay(c.days);
        EXPECT_EQ(model.day(), c.expected);
    }
}

// A fresh model starts on today, so a forward shift changes nothing: no dayChanged, and no refresh
// timer pending.
TEST(Navigation, ShiftingForwardOnTodayChangesNothing) {
    ModelFixture fixture;
    AppModel& model = fixture.start();
    QSignalSpy days(&model, &AppModel::dayChanged);
    model.shiftDay(1);
    EXPECT_EQ(days.count(), 0);
    EXPECT_EQ(fixture.clock->pendingTimers(), 0u) << "no refresh is scheduled";
}

// Today is titled "Today" at any hour of it; other days give month and day without a year, even
// one in 2024.
TEST(Navigation, TitlesTheListedPeriod) {
    const Calendar calendar;
    const std::pair<std::optional<double>, QString> cases[] = {
        {std::nullopt, "All history"},
        {calendar.startOf(navMarch5), "Today"},
        {at(navMarch5, 23, 30), "Today"},
        {calendar.startOf(navMarch4), "March 4"},
        {at({2024, 7, 14}, 12), "July 14"},
    };
    ModelFixture fixture;
    AppModel& model = fixture.start();
    for (const auto& [day, title] : cases) {
        model.setDay(day);
        EXPECT_EQ(model.dateTitle(), title);
    }
}

// Offsets are seconds from 06:00. Any pair of neighbours under 60 s apart shows seconds; exactly
// 60 does not; one row or none never does.
TEST(Navigation, ShowsSecondsWhenTwoNeighboursAreUnderAMinuteApart) {
    const std::pair<std::vector<double>, bool> cases[] = {
        {{0, 59.9}, true},
        {{0, 60}, false},
        {{0, 3600, 3659.5}, true},
        {{0}, false},
        {{}, false},
    };
    for (const auto& [offsets, shows] : cases) {
        ModelFixture fixture;
        std::vector<Memory> memories;
        for (std::size_t i = 0; i < offsets.size(); ++i) {
            memories.push_back(memoryAt("m-" + std::to_string(i), at(navMarch5, 6) + offsets[i]));
        }
        fill(fixture.library(), memories);
        AppModel& model = startShowing(fixture);
        ASSERT_EQ(model.memories().size(), offsets.size());
        EXPECT_EQ(model.showsSecondsInStrip(), shows) << offsets.size() << " memories";
    }
}

// An empty library shows no hint. Typing hides it and stores hasSeenSearchHint, and clearing the
// query does not bring it back.
TEST(Navigation, TheSearchHintShowsOnceTheLibraryHoldsAScreenshotUntilTheOwnerTypes) {
    ModelFixture empty;
    EXPECT_FALSE(empty.start().showsSearchHint());

    ModelFixture fixture;
    fill(fixture.library(), {memoryAt("one", at(navMarch5, 8))});
    AppModel& model = fixture.start();
    EXPECT_TRUE(model.showsSearchHint());
    model.setQuery("in");
    EXPECT_FALSE(model.showsSearchHint());
    EXPECT_EQ(fixture.settings->values.at("hasSeenSearchHint"), true);
    model.setQuery("");
    EXPECT_FALSE(model.showsSearchHint());

    // The next start reads the stored setting, so the hint stays hidden.
    fixture.release();
    EXPECT_FALSE(fixture.start().showsSearchHint()) << "gone for good";
}

TEST(Navigation, DemoModeNeverShowsOrStoresTheSearchHint) {
    ModelFixture fixture;
    // Demo mode lists sample screenshots, so the library is not empty.
    AppModel& model = fixture.start({"--demo"});
    ASSERT_GT(model.stats().count, 0) << "the sample screenshots";
    EXPECT_FALSE(model.showsSearchHint());
    model.dismissSearchHint();
    model.setQuery("in");
    // Neither dismissing nor typing writes any setting in demo mode.
    EXPECT_EQ(fixture.settings->changes, 0);
}

// Two stretches of work: three memories, then one after a pause of more than ten minutes.
std::vector<Memory> twoStretches() {
    // a, b and c are 5 and 4 minutes apart; d follows 51 minutes after c.
    return {memoryAt("a", at(navMarch5, 6)), memoryAt("b", at(navMarch5, 6, 5)), memoryAt("c", at(navMarch5, 6, 9)),
            memoryAt("d", at(navMarch5, 7))};
}

// In the timeline lens, each new list is grouped once, oldest first. Reading the same list again
// does not regroup. A new row at 07:02 regroups, setting isGrouping and clearing it again: two
// changes. It joins d's stretch.
TEST(Navigation, TheTimelineLensGroupsEachNewListOnce) {
    ModelFixture fixture;
    fixture.settings->values["lens"] = QStringLiteral("timeline");
    fill(fixture.library(), twoStretches());
    AppModel& model = startShowing(fixture);
    ASSERT_EQ(model.sessions().size(), 2u);
    EXPECT_EQ(model.sessions()[0].count(), 3);
    EXPECT_EQ(model.sessions()[0].memories.front().id, "a") << "oldest first";
    EXPECT_FALSE(model.isGrouping());

    QSignalSpy grouping(&model, &AppModel::isGroupingChanged);
    finish(fixture, model.refresh());
    EXPECT_EQ(grouping.count(), 0) << "the same list is grouped already";

    insert(*model.store(), {memoryAt("e", at(navMarch5, 7, 2))});
    finish(fixture, model.refresh());
    EXPECT_EQ(grouping.count(), 2);
    ASSERT_EQ(model.sessions().size(), 2u);
    EXPECT_EQ(model.sessions()[1].count(), 2);

    // The moments lens drops the groups; coming back regroups the list already read.
    model.setLens(AppModel::Lens::moments);
    EXPECT_TRUE(model.sessions().empty());
    model.setLens(AppModel::Lens::timeline);
    fixture.settle();
    EXPECT_EQ(model.sessions().size(), 2u) << "coming back groups the same list again";
}

TEST(Navigation, AGroupingOvertakenByLeavingTheLensPublishesNothing) {
    ModelFixture fixture;
    fixture.settings->values["lens"] = QStringLiteral("timeline");
    fill(fixture.library(), twoStretches());
    AppModel& model = fixture.start();
    // Leaves the timeline lens the moment grouping starts, so the grouping that was under way is
    // overtaken.
    QObject::connect(&model, &AppModel::isGroupingChanged, &model, [&model] {
        if (model.isGrouping()) model.setLens(AppModel::Lens::moments);
    });
    model.workspaceAppeared();
    fixture.settle();
    ASSERT_EQ(model.memories().size(), 4u);
    // The overtaken grouping publishes no groups, and isGrouping ends false.
    EXPECT_TRUE(model.sessions().empty());
    EXPECT_FALSE(model.isGrouping());
}

}  // namespace
}  // namespace quillory
