// Reading the list: how much is read and listed for each filter, paging to earlier
// screenshots, the selection after a reading, the debounce, overtaken readings, day counts,
// failures, and a day that was today moving on at midnight.
#include "listing_support.h"

#include <QGuiApplication>
#include <QSignalSpy>

#include <sqlite3.h>

namespace quillory {
namespace {

using namespace quillory::testing;

// Fixed days around the fake today, 5 March, used to place rows and choose days.
constexpr CivilDate march4{2026, 3, 4};
constexpr CivilDate march5{2026, 3, 5};
constexpr CivilDate march6{2026, 3, 6};

// `listed` is how many rows the list holds; `earlierOffered` is what canShowEarlier must answer.
struct LimitCase {
    const char* name;
    int stored;
    bool oneDay;
    std::size_t listed;
    AppModel::Listing listing;
    bool earlierOffered;
};

// All history lists 1500 at most; 1501 rows give newestAcrossDays and offer earlier pages. One day
// lists up to 20000; 20001 gives newestOfDay without an offer. The stats count always counts every
// stored row.
TEST(Listing, ListsUpToItsLimitAndTellsWhetherMoreMatch) {
    const LimitCase cases[] = {
        {"all history, exactly the limit", 1500, false, 1500, AppModel::Listing::complete, false},
        {"all history, one more than the limit", 1501, false, 1500, AppModel::Listing::newestAcrossDays, true},
        {"one day, exactly the list cap", 20000, true, 20000, AppModel::Listing::complete, false},
        {"one day, one more than the list cap", 20001, true, 20000, AppModel::Listing::newestOfDay, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ModelFixture fixture;
        // Four seconds apart fits 20001 into the day before the fake today.
        const double newest = c.oneDay ? at(march4, 23) : fakeNow() - 60;
        fill(fixture.library(), series("m", c.stored, newest, c.oneDay ? 4 : 60));
        AppModel& model = fixture.start();
        // Noon stands for the whole of 4 March.
        model.setDay(c.oneDay ? std::optional(at(march4, 12)) : std::nullopt);
        model.workspaceAppeared();
        // Waits out the 0.18 s debounce so the reading scheduled by setDay and the window's
        // appearance runs.
        fixture.advance(0.18);
        EXPECT_EQ(model.memories().size(), c.listed);
        EXPECT_EQ(model.memories().front().id, "m-0") << "newest first";
        EXPECT_EQ(model.listing(), c.listing);
        EXPECT_EQ(model.canShowEarlier(), c.earlierOffered);
        EXPECT_EQ(model.stats().count, c.stored);
    }
}

// Both paths must add one page of 1500: a step older past the oldest listed row, m-1499, or the
// button.
TEST(Listing, ShowingEarlierAddsAPageAndSelectsItsNewest) {
    for (const bool byStep : {false, true}) {
        SCOPED_TRACE(byStep ? "a step past the oldest" : "the button");
        ModelFixture fixture;
        fill(fixture.library(), series("m", 4000, fakeNow() - 60));
        AppModel& model = startShowing(fixture);
        model.setDay(std::nullopt);
        fixture.advance(0.18);
        ASSERT_EQ(model.memories().size(), 1500u);
        if (byStep) {
            model.setSelectedID("m-1499");
            model.step(-1);
            fixture.settle();
        } else {
            finish(fixture, model.showEarlier());
        }
        EXPECT_EQ(model.memories().size(), 3000u);
        // The new selection is the newest row of the added page, the one right after the former
        // oldest.
        EXPECT_EQ(model.selectedID(), "m-1500");
        EXPECT_EQ(model.listing(), AppModel::Listing::newestAcrossDays);
        // chronological() runs oldest first, so its front is the oldest listed row.
        EXPECT_EQ(model.chronological().front().id, "m-2999");
    }
}

TEST(Listing, PagingStopsAtTheListCap) {
    ModelFixture fixture;
    // 20050 rows 10 s apart: more than the 20000 that can ever be listed.
    fill(fixture.library(), series("m", 20050, fakeNow() - 60, 10));
    AppModel& model = startShowing(fixture);
    model.setDay(std::nullopt);
    fixture.advance(0.18);
    while (model.canShowEarlier()) {
        const std::size_t before = model.memories().size();
        finish(fixture, model.showEarlier());
        // Each page must grow the list; without this a page that adds nothing would loop forever.
        ASSERT_GT(model.memories().size(), before);
    }
    EXPECT_EQ(model.memories().size(), 20000u);
    EXPECT_EQ(model.listing(), AppModel::Listing::newestAcrossDays) << "more match, but none can be listed";
    model.setSelectedID("m-19999");
    // At the cap, stepping past the oldest neither reads a page nor moves the selection.
    model.step(-1);
    fixture.settle();
    EXPECT_EQ(model.selectedID(), "m-19999");
    EXPECT_EQ(model.memories().size(), 20000u);
}

struct ArrivalCase {
    int arrived;
    std::size_t listed;
    AppModel::Listing listing;
};

TEST(Listing, NewCapturesJoinAPagedListWithoutShrinkingIt) {
    // 3000 of 4000 listed; the anchor (the former oldest) is found among 3101 rows read while
    // at most 101 new memories arrived.
    const ArrivalCase cases[] = {
        {1, 3001, AppModel::Listing::newestAcrossDays},
        {101, 3101, AppModel::Listing::newestAcrossDays},
        {102, 3000, AppModel::Listing::newestAcrossDays},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arrived);
        ModelFixture fixture;
        fill(fixture.library(), series("m", 4000, fakeNow() - 60 * 200));
        AppModel& model = startShowing(fixture);
        model.setDay(std::nullopt);
        fixture.advance(0.18);
        finish(fixture, model.showEarlier());
        ASSERT_EQ(model.memories().size(), 3000u);
        model.setSelectedID("m-10");

        // The new rows are stamped from the fake now back, all newer than the m series, which
        // starts 200 minutes earlier.
        insert(*model.store(), series("new", c.arrived, fakeNow()));
        finish(fixture, model.refresh());
        EXPECT_EQ(model.memories().size(), c.listed);
        EXPECT_EQ(model.memories().front().id, "new-0");
        EXPECT_EQ(model.listing(), c.listing) << "the probe row listed is no proof that nothing is older";
        EXPECT_EQ(model.selectedID(), "m-10") << "a selection still listed stays";
        // With 102 arrivals, the 3101 rows read reach only m-2998, so the anchor is missed and the
        // 3000 newest are kept: m-0 to m-2897, that is m-(2999-102). With 101, m-2999 is still
        // among them.
        const std::string oldest = c.listed == 3000 ? "m-" + std::to_string(2999 - c.arrived) : "m-2999";
        EXPECT_EQ(model.memories().back().id, oldest);
    }
}

TEST(Listing, SelectsTheNewestWhenTheSelectionIsNoLongerListed) {
    ModelFixture fixture;
    fill(fixture.library(), series("m", 5, fakeNow() - 60));
    AppModel& model = startShowing(fixture);
    EXPECT_EQ(model.selectedID(), "m-0") << "the first list selects its newest";

    // A selection still listed survives a refresh even though its position moves from 3 to 4 when
    // "fresh" comes first.
    model.setSelectedID("m-3");
    insert(*model.store(), {memoryAt("fresh", fakeNow())});
    finish(fixture, model.refresh());
    EXPECT_EQ(model.selectedID(), "m-3");
    EXPECT_EQ(model.positions().at("fresh"), 0);
    EXPECT_EQ(model.positions().at("m-3"), 4);

    // Removed behind the model's back, so only the next reading learns the selection is gone and
    // picks the newest.
    model.store()->deleteMemory("m-3");
    finish(fixture, model.refresh());
    EXPECT_EQ(model.selectedID(), "fresh");

    // A filter that matches nothing leaves no selection, and the empty list counts as complete.
    model.setAppFilter("Nothing by this name");
    fixture.advance(0.18);
    EXPECT_TRUE(model.memories().empty());
    EXPECT_FALSE(model.selectedID().has_value());
    EXPECT_EQ(model.listing(), AppModel::Listing::complete);
}

TEST(Listing, WithoutAShownWindowOnlyTheTotalsAreRead) {
    ModelFixture fixture;
    fill(fixture.library(), series("m", 3, at(march5, 8)));
    // start() alone, with no window shown, reads the totals but not the list.
    AppModel& model = fixture.start();
    EXPECT_EQ(model.stats().count, 3);
    EXPECT_TRUE(model.memories().empty());
    EXPECT_FALSE(model.isLoading());

    model.workspaceAppeared();
    fixture.settle();
    EXPECT_EQ(model.memories().size(), 3u);

    // Called once more than the one appearance, to check that the count of open windows clamps at
    // 0.
    model.workspaceDisappeared();
    model.workspaceDisappeared();
    EXPECT_EQ(model.openWorkspaces(), 0) << "never below 0";
    insert(*model.store(), {memoryAt("fresh", at(march5, 8, 30))});
    finish(fixture, model.refresh());
    EXPECT_EQ(model.stats().count, 4);
    // With no window open, a refresh updates the totals only.
    EXPECT_EQ(model.memories().size(), 3u) << "the list stays as it was";
}

TEST(Listing, AListFoundByMeaningStaysUntilAFilterChanges) {
    ModelFixture fixture;
    fill(fixture.library(), series("m", 3, at(march5, 8)));
    AppModel& model = startShowing(fixture);
    // While the list was found by meaning, a refresh reads only the totals.
    model.setListedByMeaning(true);
    insert(*model.store(), {memoryAt("fresh", at(march5, 8, 30))});
    finish(fixture, model.refresh());
    EXPECT_EQ(model.memories().size(), 3u);
    EXPECT_EQ(model.stats().count, 4);

    // Changing a filter clears the flag; "plain" matches the default text of every row, so all
    // four are listed.
    model.setQuery("plain");
    EXPECT_FALSE(model.listedByMeaning());
    fixture.advance(0.18);
    EXPECT_EQ(model.memories().size(), 4u);
}

TEST(Listing, RefreshesOnceAfterTheLastChangeOfAFilter) {
    ModelFixture fixture;
    fill(fixture.library(), series("m", 3, at(march5, 8)));
    AppModel& model = startShowing(fixture);
    QSignalSpy readings(&model, &AppModel::memoriesChanged);

    // Each change restarts the 0.18 s wait: 0.2 s after the first change but only 0.1 s after the
    // last, nothing has been read.
    model.setQuery("p");
    fixture.advance(0.1);
    model.setQuery("");
    fixture.advance(0.1);
    EXPECT_EQ(readings.count(), 0) << "0.18 s have not passed since the last change";
    // 0.1 + 0.08 = 0.18 s after the last change: exactly one reading.
    fixture.advance(0.08);
    EXPECT_EQ(readings.count(), 1);

    // Assigning what a filter already holds schedules nothing.
    model.setQuery("");
    model.setDay(model.day());
    model.setAppFilter(std::nullopt);
    fixture.advance(1);
    EXPECT_EQ(readings.count(), 1);
}

// The refresh starts before the query changes; when it ends, its result, which would list "fresh",
// is dropped, and only the debounced reading for "quarterly" is listed.
TEST(Listing, AReadingOvertakenByAFilterChangeIsDropped) {
    ModelFixture fixture;
    fill(fixture.library(), {memoryAt("report", at(march5, 8), "Firefox", "quarterly report"),
                             memoryAt("other", at(march5, 8, 30), "Firefox", "something else")});
    AppModel& model = startShowing(fixture);
    insert(*model.store(), {memoryAt("fresh", at(march5, 8, 45))});
    const auto overtaken = model.refresh();
    model.setQuery("quarterly");
    finish(fixture, overtaken);
    EXPECT_EQ(ids(model.memories()), (std::vector<std::string>{"other", "report"}));
    fixture.advance(0.18);
    EXPECT_EQ(ids(model.memories()), std::vector<std::string>{"report"});
}

// What happens after a first reading has started, before its result is back.
enum class Meanwhile { anotherReading, filterChangeThenWindowClosed, filterChangeThenListByMeaning };

// Whatever happens while the first reading runs, isLoading must be false once the last of them
// ends.
TEST(Listing, TheLastReadingToEndNeverLeavesTheListLoading) {
    for (const auto meanwhile : {Meanwhile::anotherReading, Meanwhile::filterChangeThenWindowClosed,
                                 Meanwhile::filterChangeThenListByMeaning}) {
        SCOPED_TRACE(static_cast<int>(meanwhile));
        ModelFixture fixture;
        fill(fixture.library(), series("m", 2, at(march5, 8)));
        AppModel& model = startShowing(fixture);
        QSignalSpy loading(&model, &AppModel::isLoadingChanged);
        const auto first = model.refresh();
        EXPECT_TRUE(model.isLoading());
        insert(*model.store(), {memoryAt("fresh", at(march5, 8, 30))});
        switch (meanwhile) {
        case Meanwhile::anotherReading: {
            const auto second = model.refresh();
            finish(fixture, second);
            // Two changes in all: true when the first starts, false only when the second ends, not
            // when the first does.
            EXPECT_EQ(loading.count(), 2) << "loading from the first start to the second's end";
            EXPECT_EQ(model.memories().size(), 3u);
            break;
        }
        case Meanwhile::filterChangeThenWindowClosed:
            model.setQuery("plain");
            model.workspaceDisappeared();
            fixture.advance(0.18);
            break;
        case Meanwhile::filterChangeThenListByMeaning:
            model.setQuery("plain");
            model.setListedByMeaning(true);
            fixture.advance(0.18);
            break;
        }
        finish(fixture, first);
        EXPECT_FALSE(model.isLoading());
        // The totals still come back, including the row inserted while the first reading ran.
        EXPECT_EQ(model.stats().count, 3);
    }
}

struct DayCountCase {
    const char* name;
    QString query;
    std::optional<std::string> app;
    std::optional<AppModel::DayCounts> counts;
};

// Per-day counts are nullopt without a filter. Three spaces still count as a search text and here
// match all three rows. A word and an app that together match nothing give an empty map, not
// nullopt.
TEST(Listing, CountsMatchesPerDayOnlyWhileSearchingOrFilteringAnApp) {
    const Calendar calendar;
    const double fourth = calendar.startOf(march4);
    const double fifth = calendar.startOf(march5);
    const DayCountCase cases[] = {
        {"no filter", "", std::nullopt, std::nullopt},
        {"a word", "invoice", std::nullopt, AppModel::DayCounts{{fourth, 1}, {fifth, 1}}},
        {"spaces alone are a search text", "   ", std::nullopt, AppModel::DayCounts{{fourth, 1}, {fifth, 2}}},
        {"an application", "", "Code", AppModel::DayCounts{{fifth, 1}}},
        {"a word and an application", "invoice", "Code", AppModel::DayCounts{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ModelFixture fixture;
        fill(fixture.library(), {memoryAt("a", at(march4, 10), "Firefox", "invoice due"),
                                 memoryAt("b", at(march5, 7), "Firefox", "the invoice"),
                                 memoryAt("c", at(march5, 8), "Code", "source code")});
        AppModel& model = startShowing(fixture);
        model.setDay(std::nullopt);
        model.setQuery(c.query);
        model.setAppFilter(c.app);
        fixture.advance(0.18);
        EXPECT_EQ(model.dayMatches(), c.counts);
    }
}

TEST(Listing, AFailedReadingShowsTheStoresMessageAndKeepsTheList) {
    ModelFixture fixture;
    fill(fixture.library(), series("m", 3, at(march5, 8)));
    AppModel& model = startShowing(fixture);
    const auto stats = model.stats();
    // Renaming the table makes every later fetch fail inside SQLite.
    ASSERT_EQ(sqlite3_exec(HistoryStoreTesting::connection(*model.store()), "ALTER TABLE memories RENAME TO hidden",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    std::string expected;
    // The expected text is taken from the store's own exception, so the test does not depend on
    // SQLite's wording.
    try {
        model.store()->fetch("", std::nullopt, std::nullopt, 10, true);
    } catch (const std::exception& error) {
        expected = error.what();
    }
    ASSERT_FALSE(expected.empty());

    finish(fixture, model.refresh());
    // The model shows the store's message as it is, while the list, selection and totals keep
    // their values from before.
    EXPECT_EQ(model.errorMessage(), QString::fromStdString(expected)) << "no prefix";
    EXPECT_EQ(model.memories().size(), 3u);
    EXPECT_EQ(model.selectedID(), "m-0");
    EXPECT_EQ(model.stats(), stats);
    EXPECT_FALSE(model.isLoading());
}

enum class Trigger { refresh, becomingActive };

struct MidnightCase {
    const char* name;
    // The day chosen before midnight, and the one chosen after it (none: not chosen again).
    std::optional<double> before;
    // The outer optional says whether a day is chosen again after midnight; the inner one is that
    // day, where nullopt would mean all history.
    std::optional<std::optional<double>> after;
    std::optional<double> expected;
};

// Only a day that was today before midnight moves on to the new today. An earlier day stays, and
// so does 5 March chosen again after midnight. Both a refresh and the app becoming active must
// apply this.
TEST(Listing, ADayThatWasTodayMovesOnToTheNewToday) {
    const Calendar calendar;
    const MidnightCase cases[] = {
        {"on today", calendar.startOf(march5), std::nullopt, calendar.startOf(march6)},
        {"on an earlier day", calendar.startOf(march4), std::nullopt, calendar.startOf(march4)},
        {"yesterday chosen after midnight", calendar.startOf(march5), calendar.startOf(march5),
         calendar.startOf(march5)},
        {"all history", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto trigger : {Trigger::refresh, Trigger::becomingActive}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (trigger == Trigger::refresh ? " (refresh)" : " (activation)"));
            ModelFixture fixture;
            fill(fixture.library(), {memoryAt("before", at(march5, 8))});
            AppModel& model = startShowing(fixture);
            model.setDay(c.before);
            fixture.advance(0.18);

            // Ten minutes past midnight, with a row from 00:05 that only the new today holds.
            fixture.clock->setNow(at(march6, 0, 10));
            insert(*model.store(), {memoryAt("after", at(march6, 0, 5))});
            if (c.after) model.setDay(*c.after);
            if (trigger == Trigger::refresh) {
                finish(fixture, model.refresh());
            } else {
                // Emitted on the running application object, as the platform would when the app
                // comes to the front.
                Q_EMIT qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                    ->applicationStateChanged(Qt::ApplicationActive);
                fixture.settle();
            }
            fixture.advance(0.18);
            EXPECT_EQ(model.day(), c.expected);
            if (c.expected == calendar.startOf(march6)) {
                EXPECT_EQ(ids(model.memories()), std::vector<std::string>{"after"});
                EXPECT_EQ(model.dateTitle(), "Today");
            }
        }
    }
}

}  // namespace
}  // namespace quillory
