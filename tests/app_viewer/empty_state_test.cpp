// The loading and empty states: what the empty state says and offers for each filter, what its
// buttons do to the model, the loading text, and pictures of each.
#include "app/look/symbols.h"
#include "app/views/workspace/states/empty_state.h"
#include "app/views/workspace/states/first_run_view.h"
#include "app/views/workspace/states/loading_state.h"
#include "core/time/local_calendar.h"
#include "viewer_fixture.h"

#include <QPushButton>
#include <QtTest/QTest>

namespace quillory {
namespace {

using Action = EmptyContent::Action;
using DayCounts = std::map<double, std::int64_t>;

// Thursday 2026-03-05 09:00 in Berlin, as the sample history's clock.
const Calendar calendar;
// today is the start of now's day; the tables key their per-day counts by such starts of day, so a
// day like today + 3600 is an instant inside today rather than one of those keys.
const double now = calendar.instant({2026, 3, 5}, 9, 0, 0);
const double today = calendar.startOfDay(now);
const double yesterday = calendar.addingDays(today, -1);
// monday is three days before today; with now on a Thursday it is the day the expected texts name
// as the chosen day three days back.
const double monday = calendar.addingDays(today, -3);

// One row of the table: the filters (query, day, app), the screenshots per day, the matches per
// day for the query, three flags, then the title, detail, action and go-to label the empty state
// is expected to show.
struct Case {
    const char* name;
    const char* query;
    std::optional<double> day;
    std::optional<std::string> app;
    DayCounts days;
    // The rows use nullopt here for a plain filter or for a search by meaning that found nothing,
    // and an empty map when matches were counted and none were found; the two lead to different
    // actions, as the "search by meaning offered" row shows.
    std::optional<DayCounts> dayMatches;
    bool listedByMeaning;
    bool meaningIsReady;
    bool isRecording;
    const char* title;
    const char* detail;
    Action action;
    // Defaults to empty, the label every row expects unless its action is goToDay.
    const char* goTo = "";
};

// clang-format off
const Case cases[] = {
    {"a search over all history never speaks of other days", "invoice", std::nullopt, std::nullopt, {{monday, 3}},
     DayCounts{{monday, 3}}, false, false, true,
     "No moments found", "Try another phrase, date, or application.", Action::showAllHistory},
    {"one match before the chosen day, which is any instant of today", "invoice", today + 3600, std::nullopt, {},
     DayCounts{{monday, 1}}, false, false, true,
     "No moments found", "Nothing today, but 1 screenshot matches on other days.", Action::searchAllHistory},
    {"matches elsewhere counted with grouping, the chosen day left out", "invoice", yesterday, std::nullopt, {},
     DayCounts{{monday, 1000}, {today, 234}, {yesterday, 5}}, false, false, true,
     "No moments found", "Nothing yesterday, but 1,234 screenshots match on other days.", Action::searchAllHistory},
    {"another day, one match elsewhere", "invoice", monday, std::nullopt, {}, DayCounts{{today, 1}}, false, false, true,
     "No moments found", "Nothing on March 2, but 1 screenshot matches on other days.", Action::searchAllHistory},
    {"another day, two matches elsewhere", "invoice", monday, std::nullopt, {}, DayCounts{{today, 2}}, false, false, true,
     "No moments found", "Nothing on March 2, but 2 screenshots match on other days.", Action::searchAllHistory},
    {"matches elsewhere outrank a listing by meaning", "invoice", today, std::nullopt, {}, DayCounts{{yesterday, 2}}, true,
     true, true, "No moments found", "Nothing today, but 2 screenshots match on other days.", Action::searchAllHistory},
    {"only the chosen day's own entry", "invoice", today, std::nullopt, {{yesterday, 4}}, DayCounts{{today, 4}}, false,
     false, true, "No moments found", "Try another phrase, date, or application.", Action::showAllHistory},
    {"search by meaning offered", "invoice", today, std::nullopt, {}, DayCounts{}, false, true, true,
     "No moments found",
     "No screenshot has those words on it. Quillory can look for the ones that were about this instead.",
     Action::searchByMeaning},
    {"a search by meaning that found nothing", "invoice", today, std::nullopt, {}, std::nullopt, true, true, true,
     "No moments found", "Nothing close enough in meaning either. Try another phrase, date, or application.",
     Action::showAllHistory},
    {"a search with an application filter never offers all applications", "invoice", today, std::string("Firefox"),
     {{yesterday, 3}}, DayCounts{}, false, false, true,
     "No moments found", "Try another phrase, date, or application.", Action::showAllHistory},
    {"an application today, other days with history", "", today, std::string("Firefox"), {{yesterday, 3}}, std::nullopt,
     false, false, true, "Nothing from Firefox today", "No Firefox screenshots today.", Action::showAllApplications},
    {"an application over all history", "", std::nullopt, std::string("Firefox"), {}, std::nullopt, false, false, false,
     "Nothing from Firefox in your history", "No Firefox screenshots in your history.", Action::showAllApplications},
    {"an application yesterday", "", yesterday, std::string("Firefox"), {}, std::nullopt, false, false, true,
     "Nothing from Firefox yesterday", "No Firefox screenshots yesterday.", Action::showAllApplications},
    {"an application on another day", "", monday, std::string("Firefox"), {}, std::nullopt, false, false, true,
     "Nothing from Firefox on March 2", "No Firefox screenshots on March 2.", Action::showAllApplications},
    {"today while recording is off: go to the latest other day", "", today, std::nullopt,
     {{monday, 3}, {yesterday, 2}}, std::nullopt, false, false, false,
     "Nothing was saved today", "Recording is off, so nothing new is being saved.", Action::goToDay, "Mar 4"},
    {"yesterday while recording", "", yesterday, std::nullopt, {{today, 5}, {yesterday, 0}}, std::nullopt, false, false,
     true, "Nothing was saved yesterday", "Pick another day, or jump to the newest screenshots.", Action::goToDay,
     "Mar 5"},
    {"all history, no day with screenshots", "", std::nullopt, std::nullopt, {{today, 0}}, std::nullopt, false, false,
     true, "Nothing was saved in your history", "Pick another day, or jump to the newest screenshots.",
     Action::showAllHistory},
    {"the chosen day is the only one with screenshots", "", monday, std::nullopt, {{monday, 3}, {yesterday, 0}},
     std::nullopt, false, true, false, "Nothing was saved on March 2",
     "Recording is off, so nothing new is being saved.", Action::showAllHistory},
};
// clang-format on

TEST(EmptyContent, SaysWhyNothingIsListedAndOffersOneAction) {
    // Each case goes through EmptyContent::of on its own, with now fixed, so the result depends
    // only on the row; SCOPED_TRACE puts the case's name on any failure.
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        EmptyContent::Inputs inputs;
        inputs.query = QString::fromUtf8(test.query);
        inputs.day = test.day;
        inputs.appFilter = test.app;
        inputs.days = test.days;
        inputs.dayMatches = test.dayMatches;
        inputs.listedByMeaning = test.listedByMeaning;
        inputs.meaningIsReady = test.meaningIsReady;
        inputs.isRecording = test.isRecording;
        inputs.now = now;
        const EmptyContent content = EmptyContent::of(inputs);
        // The symbol depends on the query alone: a calendar for a plain filter, a magnifying glass
        // for any search; Symbols::exists checks that the name resolves to a symbol that can be
        // drawn.
        EXPECT_EQ(content.symbol, inputs.query.isEmpty() ? "calendar" : "magnifyingglass");
        EXPECT_TRUE(Symbols::exists(content.symbol));
        EXPECT_EQ(content.title, QString::fromUtf8(test.title));
        EXPECT_EQ(content.detail, QString::fromUtf8(test.detail));
        EXPECT_EQ(content.action, test.action);
        EXPECT_EQ(content.goToLabel, QString::fromUtf8(test.goTo));
        // A day to go to is carried exactly when the action is goToDay, so the button can never
        // offer a jump with nowhere to land.
        EXPECT_EQ(content.goTo.has_value(), test.action == Action::goToDay);
    }
}

// The chosen day is an instant two hours into Monday, not a key; today counts zero screenshots and
// yesterday two, so the expected target is yesterday's own key, the latest day with screenshots,
// rather than anything derived from the chosen instant.
TEST(EmptyContent, GoesToTheDayItselfAsTheCountsKeyIt) {
    EmptyContent::Inputs inputs;
    inputs.day = monday + 7200;
    inputs.days = {{yesterday, 2}, {today, 0}};
    inputs.now = now;
    EXPECT_EQ(EmptyContent::of(inputs).goTo, yesterday);
}

// Builds an EmptyState over the sample history's model and shows it at 760 by 520 with the flags
// {false, true}; the first-run test switches them to {true, false}.
class EmptyStateTest : public testing::ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        empty_ = std::make_unique<EmptyState>(demo_.model(), state_);
        empty_->setFlags({false, true});
        empty_->resize(760, 520);
        empty_->show();
    }

    // Sets the filters as one change, as the window's controls would.
    void filter(const QString& query, std::optional<double> day, std::optional<std::string> app = std::nullopt) {
        demo_.model().setQuery(query);
        demo_.model().setDay(day);
        demo_.model().setAppFilter(app);
        demo_.advance(0.18);
    }

    AppModel& model() { return demo_.model(); }

    // Members are destroyed in reverse order, so empty_ goes first, before the model and the
    // WorkspaceState it was built over.
    testing::DemoModel demo_;
    WorkspaceState state_;
    std::unique_ptr<EmptyState> empty_;
};

TEST_F(EmptyStateTest, SearchAllHistoryDropsTheDayAndKeepsTheSearch) {
    // Taken from the demo model's clock rather than from now, three days before its start of day;
    // the sample history has 16 matches for "sample" on other days and none on this one.
    const double sampleMonday = calendar.addingDays(calendar.startOfDay(model().timers().now()), -3);
    filter(QStringLiteral("sample"), sampleMonday);
    ASSERT_TRUE(model().memories().empty());
    ASSERT_TRUE(empty_->content());
    EXPECT_EQ(empty_->content()->detail, QStringLiteral("Nothing on March 2, but 16 screenshots match on other days."));
    QPushButton* button = empty_->actionButton();
    EXPECT_EQ(button->text(), QStringLiteral("Search all history"));
    EXPECT_TRUE(button->isDefault());
    EXPECT_TRUE(empty_->plainButton()->isHidden());
    // The click drops the day but keeps the query; the list is not read again until the timers
    // advance, after which all 16 matches are listed.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(model().day(), std::nullopt);
    EXPECT_EQ(model().query(), QStringLiteral("sample"));
    demo_.advance(0.18);
    EXPECT_EQ(model().memories().size(), 16u);
}

// With an empty query on a day with no screenshots, the button is labelled with the latest other
// day holding screenshots, and clicking it sets the model's day to that day's start.
TEST_F(EmptyStateTest, GoToListsTheLatestOtherDayWithScreenshots) {
    const double sampleToday = calendar.startOfDay(model().timers().now());
    filter(QString(), calendar.addingDays(sampleToday, -3));
    EXPECT_EQ(empty_->content()->title, QStringLiteral("Nothing was saved on March 2"));
    EXPECT_EQ(empty_->content()->detail, QStringLiteral("Recording is off, so nothing new is being saved."));
    QPushButton* button = empty_->actionButton();
    EXPECT_EQ(button->text(), QStringLiteral("Go to Mar 5"));
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(model().day(), sampleToday);
}

// Only the application filter is cleared; the day stays as it was, and the tooltip names the
// application being dropped.
TEST_F(EmptyStateTest, ShowAllApplicationsDropsTheApplicationAlone) {
    const std::optional<double> day = model().day();
    filter(QString(), day, std::string("Mail"));
    EXPECT_EQ(empty_->content()->title, QStringLiteral("Nothing from Mail today"));
    QPushButton* button = empty_->actionButton();
    EXPECT_EQ(button->text(), QStringLiteral("Show all applications"));
    EXPECT_EQ(button->toolTip(), QStringLiteral("Stop showing only Mail"));
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(model().appFilter(), std::nullopt);
    EXPECT_EQ(model().day(), day);
}

TEST_F(EmptyStateTest, ShowAllHistoryClearsEveryFilterWithOneRefresh) {
    filter(QStringLiteral("nowhere"), model().day(), std::string("Notes"));
    EXPECT_EQ(empty_->content()->title, QStringLiteral("No moments found"));
    QPushButton* button = empty_->actionButton();
    EXPECT_EQ(button->text(), QStringLiteral("Show all history"));
    // Show all history is drawn as the bordered button, not the default one, unlike Search all
    // history.
    EXPECT_FALSE(button->isDefault()) << "the bordered button";
    // Read before the click; after one advance the generation is expected to have risen by exactly
    // four, three scheduled changes and one list read, so clearing all filters does not read the
    // list once per filter.
    const std::int64_t generation = model().refreshGeneration();
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(model().day(), std::nullopt);
    EXPECT_EQ(model().query(), QString());
    EXPECT_EQ(model().appFilter(), std::nullopt);
    demo_.advance(0.18);
    EXPECT_EQ(model().refreshGeneration(), generation + 4) << "three changes scheduled, one list read";
    EXPECT_EQ(model().memories().size(), 16u);
}

// Under {true, false} the first-run view stands alone: no empty content is computed and the action
// button is hidden or not visible.
TEST_F(EmptyStateTest, AnEmptyLibraryShowsTheFirstRunAlone) {
    empty_->setFlags({true, false});
    EXPECT_FALSE(empty_->firstRun()->isHidden());
    EXPECT_FALSE(empty_->content());
    EXPECT_TRUE(empty_->actionButton()->isHidden() || !empty_->actionButton()->isVisible());
}

// The text follows the query at once on each setQuery, with no advance of the timers between
// change and read.
TEST_F(EmptyStateTest, TheLoadingTextFollowsTheSearch) {
    LoadingState loading(model(), state_);
    EXPECT_EQ(loading.text(), QStringLiteral("Looking through your history…"));
    model().setQuery(QStringLiteral("x"));
    EXPECT_EQ(loading.text(), QStringLiteral("Searching…"));
    model().setQuery(QString());
    EXPECT_EQ(loading.text(), QStringLiteral("Looking through your history…"));
}

// Each scene is pictured after its filters are applied and refreshed.
TEST_F(EmptyStateTest, Looks) {
    const double sampleToday = calendar.startOfDay(model().timers().now());
    struct Scene {
        const char* name;
        const char* query;
        std::optional<double> day;
        std::optional<std::string> app;
    };
    const Scene scenes[] = {
        {"empty_search_elsewhere", "sample", calendar.addingDays(sampleToday, -3), std::nullopt},
        {"empty_search_nothing", "nowhere", std::nullopt, std::nullopt},
        {"empty_day_go_to", "", calendar.addingDays(sampleToday, -3), std::nullopt},
        {"empty_application", "", sampleToday, std::string("Mail")},
    };
    for (const Scene& scene : scenes) {
        SCOPED_TRACE(scene.name);
        filter(QString::fromUtf8(scene.query), scene.day, scene.app);
        testing::snapshot(empty_.get(), QString::fromUtf8(scene.name), 1);
    }
    // The last scene's filters, Mail on today, are still set, so the narrowest picture shows that
    // empty state at 480 by 420.
    empty_->resize(480, 420);
    testing::snapshot(empty_.get(), QStringLiteral("empty_narrowest"), 1);

    LoadingState loading(model(), state_);
    loading.resize(760, 520);
    testing::snapshot(&loading, QStringLiteral("loading"), 1);
}

}  // namespace
}  // namespace quillory
