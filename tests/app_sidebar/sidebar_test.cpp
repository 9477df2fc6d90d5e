// The sidebar's rows and what they choose, its library section and its footer.
#include "app/look/label.h"
#include "app/model/app_model.h"
#include "app/views/daystrip/calendar_panel.h"
#include "app/views/workspace/sidebar/sidebar.h"
#include "app/views/workspace/sidebar/sidebar_row.h"
#include "app/views/workspace/workspace_state.h"
#include "core/time/local_calendar.h"
#include "listed_library.h"
#include "support/app/demo_model.h"
#include "support/view_harness.h"

#include <QAccessible>
#include <QApplication>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest/QTest>

#include <array>
#include <cstdint>


namespace quillory {
namespace {

class SidebarTest : public testing::ViewTest {};

using ShownSidebar = testing::Shown<Sidebar>;
constexpr QSize tall(224, 820);
constexpr QSize smallest(224, 680);

void click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center()); }

// A click as the window system delivers it, through the window, as the desktop sends it.
void clickThroughWindow(QWidget* widget) {
    QWidget* window = widget->window();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, widget->mapTo(window, widget->rect().center()));
}

// A sidebar over three planted screenshots, listed and shown.
struct PlantedSidebar {
    PlantedSidebar() : model((testing::plantScreenshots(fixture, 3, 60), testing::startListing(fixture))), shown(model, tall) {}
    testing::ModelFixture fixture;
    AppModel& model;
    ShownSidebar shown;
};

QStringList titles(const std::vector<SidebarRow*>& rows) {
    QStringList names;
    for (const SidebarRow* row : rows) names << row->text();
    return names;
}

TEST_F(SidebarTest, AnEmptyLibraryShowsOnlyTheDaysAndTheFooter) {
    testing::DemoModel demo({"--snapshot-first-run", "permission"});
    ShownSidebar shown(demo.model(), smallest);
    Sidebar& sidebar = shown.piece;
    EXPECT_TRUE(sidebar.todayRow()->isVisible());
    EXPECT_TRUE(sidebar.allHistoryRow()->isVisible());
    EXPECT_FALSE(sidebar.librarySection()->isVisible());
    EXPECT_EQ(sidebar.calendar(), nullptr);
    EXPECT_EQ(sidebar.storageLine()->text(), QStringLiteral("No screenshots yet"));
    // The footer stands at the bottom of the column.
    EXPECT_GT(sidebar.storageLine()->mapTo(&sidebar, QPoint()).y(), 600);
    testing::snapshot(&sidebar, "sidebar_empty");
}

TEST_F(SidebarTest, AFullLibraryListsItsApplicationsInTheOrderOfTheTotals) {
    testing::DemoModel demo;
    AppModel& model = demo.model();
    ShownSidebar shown(model, tall);
    Sidebar& sidebar = shown.piece;
    ASSERT_TRUE(sidebar.librarySection()->isVisible());
    ASSERT_NE(sidebar.calendar(), nullptr);
    QStringList apps;
    for (const std::string& name : model.stats().apps) apps << QString::fromStdString(name);
    EXPECT_EQ(titles(sidebar.applicationRows()), apps);
    for (std::size_t i = 0; i < sidebar.applicationRows().size(); ++i) {
        const std::string& name = model.stats().apps[i];
        EXPECT_EQ(sidebar.applicationRows()[i]->bundleID().toStdString(), model.stats().bundles.at(name));
    }
    EXPECT_TRUE(sidebar.allApplicationsRow()->isSelected());
    EXPECT_EQ(sidebar.storageLine()->text(), Sidebar::storageText(16, model.storageLabel()));
    testing::snapshot(&sidebar, "sidebar_full");
}

TEST_F(SidebarTest, TheDayRowsShowAndSetTheDay) {
    testing::DemoModel demo;
    AppModel& model = demo.model();
    const testing::Days days(demo.clock->now());
    const double today = days.today;
    ShownSidebar shown(model, tall);
    Sidebar& sidebar = shown.piece;

    struct Case {
        const char* name;
        std::optional<double> day;
        bool today;
        bool allHistory;
    };
    const Case cases[] = {
        {"today", today, true, false},
        {"an instant later today", today + 3600, true, false},
        {"all history", std::nullopt, false, true},
        {"another day", days.yesterday, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model.setDay(c.day);
        EXPECT_EQ(sidebar.todayRow()->isSelected(), c.today);
        EXPECT_EQ(sidebar.allHistoryRow()->isSelected(), c.allHistory);
        // Only an unselected row takes the hover fill.
        EXPECT_EQ(sidebar.todayRow()->takesHoverFill(), !c.today);
    }

    click(sidebar.todayRow());
    EXPECT_EQ(model.day(), today);
    // Today again assigns the same start of the day: nothing changes, no second refresh.
    QSignalSpy dayChanges(&model, &AppModel::dayChanged);
    click(sidebar.todayRow());
    EXPECT_EQ(dayChanges.count(), 0);
    click(sidebar.allHistoryRow());
    EXPECT_EQ(model.day(), std::nullopt);
    EXPECT_TRUE(sidebar.allHistoryRow()->isSelected());
}

TEST_F(SidebarTest, AnApplicationRowFiltersAndASecondClickShowsEveryApplication) {
    testing::DemoModel demo;
    AppModel& model = demo.model();
    ShownSidebar shown(model, tall);
    Sidebar& sidebar = shown.piece;
    ASSERT_GE(sidebar.applicationRows().size(), 2u);
    SidebarRow* first = sidebar.applicationRows()[0];
    SidebarRow* second = sidebar.applicationRows()[1];
    EXPECT_EQ(first->toolTip(), QStringLiteral("Show only ") + first->text());

    click(first);
    EXPECT_EQ(model.appFilter(), first->text().toStdString());
    EXPECT_TRUE(first->isSelected());
    EXPECT_FALSE(second->isSelected());
    EXPECT_FALSE(sidebar.allApplicationsRow()->isSelected());
    EXPECT_EQ(first->toolTip(), QStringLiteral("Show every application"));

    click(second);
    EXPECT_EQ(model.appFilter(), second->text().toStdString());
    click(second);
    EXPECT_EQ(model.appFilter(), std::nullopt);
    EXPECT_TRUE(sidebar.allApplicationsRow()->isSelected());

    // A filter is compared exactly: another case selects no row at all.
    model.setAppFilter(first->text().toLower().toStdString());
    for (const SidebarRow* row : sidebar.applicationRows()) EXPECT_FALSE(row->isSelected()) << row->text().toStdString();
    EXPECT_FALSE(sidebar.allApplicationsRow()->isSelected());

    click(first);
    click(sidebar.allApplicationsRow());
    EXPECT_EQ(model.appFilter(), std::nullopt);
}

// The rows as a screen reader meets them: radio buttons, checked while chosen, in the groups
// "Days" and "Applications", each group one Tab stop on its chosen row; the arrows choose the
// row beside in the group and stop at its ends.
TEST_F(SidebarTest, TheRowsAreRadioGroupsWithOneStopEach) {
    testing::DemoModel demo;
    AppModel& model = demo.model();
    ShownSidebar shown(model, tall);
    Sidebar& sidebar = shown.piece;
    ASSERT_GE(sidebar.applicationRows().size(), 2u);
    std::vector<SidebarRow*> applications{sidebar.allApplicationsRow()};
    applications.insert(applications.end(), sidebar.applicationRows().begin(), sidebar.applicationRows().end());
    const struct {
        const char* group;
        std::vector<SidebarRow*> rows;
    } groups[] = {{"Days", {sidebar.todayRow(), sidebar.allHistoryRow()}}, {"Applications", applications}};
    const auto stops = [](const std::vector<SidebarRow*>& rows) {
        std::vector<SidebarRow*> out;
        for (SidebarRow* row : rows)
            if (row->focusPolicy() & Qt::TabFocus) out.push_back(row);
        return out;
    };
    for (const auto& group : groups) {
        SCOPED_TRACE(group.group);
        for (SidebarRow* row : group.rows) {
            QAccessibleInterface* read = QAccessible::queryAccessibleInterface(row);
            ASSERT_NE(read, nullptr);
            EXPECT_EQ(read->role(), QAccessible::RadioButton) << row->text().toStdString();
            EXPECT_EQ(read->state().checked, row->isSelected()) << row->text().toStdString();
            EXPECT_EQ(read->text(QAccessible::Name), row->text());
            QAccessibleInterface* holder = read->parent();
            ASSERT_NE(holder, nullptr);
            EXPECT_EQ(holder->role(), QAccessible::Grouping);
            EXPECT_EQ(holder->text(QAccessible::Name), QString::fromUtf8(group.group));
        }
        const std::vector<SidebarRow*> stop = stops(group.rows);
        ASSERT_EQ(stop.size(), 1u);
        EXPECT_TRUE(stop.front()->isSelected());
    }

    // Down from "All applications" chooses the first application and moves there; Up at the
    // top of the group stays.
    QApplication::setActiveWindow(&sidebar);
    sidebar.allApplicationsRow()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(sidebar.allApplicationsRow(), Qt::Key_Up);
    EXPECT_TRUE(sidebar.allApplicationsRow()->hasFocus());
    EXPECT_EQ(model.appFilter(), std::nullopt);
    QTest::keyClick(sidebar.allApplicationsRow(), Qt::Key_Down);
    SidebarRow* first = sidebar.applicationRows()[0];
    EXPECT_EQ(model.appFilter(), first->text().toStdString());
    EXPECT_TRUE(first->hasFocus());
    EXPECT_EQ(stops(applications), std::vector<SidebarRow*>{first});
    // Back up: every application again, not a second click on the chosen one.
    QTest::keyClick(first, Qt::Key_Up);
    EXPECT_EQ(model.appFilter(), std::nullopt);

    // Another day chosen: neither day row is chosen, and the first is the group's stop.
    model.setDay(testing::Days(demo.clock->now()).yesterday);
    EXPECT_EQ(stops({sidebar.todayRow(), sidebar.allHistoryRow()}), std::vector<SidebarRow*>{sidebar.todayRow()});
}

TEST_F(SidebarTest, AnApplicationWithoutABundleAsksForItsName) {
    testing::ModelFixture fixture;
    {
        HistoryStore store(fixture.library());
        Memory memory;
        memory.id = "no-bundle";
        memory.timestamp = fixture.clock->now() - 60;
        memory.appName = "Scratchpad";
        memory.filename = "no-bundle.jpg";
        HistoryStoreTesting::insert(store, {memory});
    }
    AppModel& model = testing::startListing(fixture);
    WorkspaceState state;
    Sidebar sidebar(model, state);
    ASSERT_EQ(sidebar.applicationRows().size(), 1u);
    EXPECT_EQ(sidebar.applicationRows()[0]->bundleID(), QStringLiteral("Scratchpad"));
}

TEST_F(SidebarTest, TheStatusShowsOnlyWhenItIsNotTheIdleText) {
    testing::ModelFixture fixture;
    AppModel& model = fixture.start();
    ShownSidebar shown(model, smallest);
    Sidebar& sidebar = shown.piece;
    ASSERT_EQ(model.status(), AppModel::idleStatus());
    EXPECT_FALSE(sidebar.statusLine()->isVisible());

    model.toggleRecording();
    ASSERT_NE(model.status(), AppModel::idleStatus());
    EXPECT_TRUE(sidebar.statusLine()->isVisible());
    EXPECT_EQ(sidebar.statusLine()->text(), model.status());
    testing::snapshot(&sidebar, "sidebar_recording");

    model.stop();
    EXPECT_FALSE(sidebar.statusLine()->isVisible());
}

TEST(SidebarStorage, SaysHowManyScreenshotsAndHowMuchTheyTake) {
    struct Case {
        std::int64_t count;
        const char* text;
    };
    const Case cases[] = {
        {0, "No screenshots yet"},
        {1, "1 screenshot · 4.2 MB"},
        {2, "2 screenshots · 4.2 MB"},
        {1234, "1,234 screenshots · 4.2 MB"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Sidebar::storageText(c.count, QStringLiteral("4.2 MB")), QString::fromUtf8(c.text)) << c.count;
    }
}

// The sidebar has one width: there the storage line of a library of tens of thousands of
// screenshots and hundreds of megabytes or gigabytes stands on one line, no word of it wrapped
// alone.
TEST_F(SidebarTest, TheStorageLineFitsOneLine) {
    PlantedSidebar planted;
    Label* line = planted.shown.piece.storageLine();
    const std::pair<std::int64_t, const char*> cases[] = {{1, "888.8 MB"}, {9'999, "888.8 MB"}, {99'999, "888.8 GB"}};
    for (const auto& [count, size] : cases) {
        const QString text = Sidebar::storageText(count, QString::fromUtf8(size));
        SCOPED_TRACE(text.toStdString());
        EXPECT_LE(QFontMetrics(line->font()).horizontalAdvance(text), line->width());
    }
}

// The library section goes with the last screenshot and comes back, calendar at this month,
// with the first new one.
TEST_F(SidebarTest, TheLibrarySectionComesBackAnewAfterEverythingWasDeleted) {
    PlantedSidebar planted;
    testing::ModelFixture& fixture = planted.fixture;
    AppModel& model = planted.model;
    Sidebar& sidebar = planted.shown.piece;
    ASSERT_NE(sidebar.calendar(), nullptr);
    const double thisMonth = sidebar.calendar()->month();
    sidebar.calendar()->move(-2);

    const auto deletion = model.deleteAll();
    fixture.settle();
    EXPECT_EQ(model.stats().count, 0);
    EXPECT_FALSE(sidebar.librarySection()->isVisible());
    EXPECT_EQ(sidebar.calendar(), nullptr);

    testing::addNewestScreenshot(fixture, model, "after");
    ASSERT_TRUE(sidebar.librarySection()->isVisible());
    ASSERT_NE(sidebar.calendar(), nullptr);
    EXPECT_EQ(sidebar.calendar()->month(), thisMonth);
}

// A refresh may end while a click is still on the stack (any nested event loop does that) and
// take away the very widget that was clicked: the first time the model emits `signal`, `task`
// runs to its end inside the emission.
template <typename Result>
QCoro::Task<> runToItsEnd(AppModel* model, QCoro::Task<Result> (AppModel::*task)()) {
    co_await (model->*task)();
}

template <typename Result>
void finishWhen(testing::ModelFixture& fixture, void (AppModel::*signal)(), QCoro::Task<Result> (AppModel::*task)()) {
    AppModel* model = &fixture.model();
    QObject::connect(
        model, signal, model,
        [&fixture, model, task] {
            ModelTask::start([model, task](CancelToken) { return runToItsEnd(model, task); });
            fixture.settle();
        },
        Qt::SingleShotConnection);
}

TEST_F(SidebarTest, AnApplicationRowTakenAwayByItsOwnClickLeavesTheRowsOfTheNewTotals) {
    PlantedSidebar planted;
    testing::ModelFixture& fixture = planted.fixture;
    AppModel& model = planted.model;
    Sidebar& sidebar = planted.shown.piece;
    ASSERT_FALSE(sidebar.applicationRows().empty());
    // An application the rows do not know yet, read by a refresh that ends inside the click.
    Memory memory;
    memory.id = "calculator";
    memory.timestamp = fixture.clock->now();
    memory.appName = "Calculator";
    memory.filename = "calculator.jpg";
    const std::array<std::uint8_t, 4> jpeg{0xFF, 0xD8, 0xFF, 0xD9};
    model.store()->save(memory, jpeg);
    const std::size_t before = sidebar.applicationRows().size();
    finishWhen(fixture, &AppModel::appFilterChanged, &AppModel::refresh);

    QPointer<SidebarRow> clicked = sidebar.applicationRows()[0];
    const std::string chosen = clicked->text().toStdString();
    clickThroughWindow(clicked);
    EXPECT_EQ(model.appFilter(), chosen);
    ASSERT_EQ(sidebar.applicationRows().size(), before + 1);
    for (const SidebarRow* row : sidebar.applicationRows()) {
        EXPECT_TRUE(row->isVisible()) << row->text().toStdString();
        EXPECT_EQ(row->isSelected(), row->text().toStdString() == chosen) << row->text().toStdString();
    }
    // The clicked row goes once the click is over.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(clicked.isNull());
}

TEST_F(SidebarTest, TheLibraryEmptiedWhileACalendarDayIsClickedTakesTheCalendarAway) {
    PlantedSidebar planted;
    testing::ModelFixture& fixture = planted.fixture;
    AppModel& model = planted.model;
    Sidebar& sidebar = planted.shown.piece;
    model.setDay(std::nullopt);
    fixture.advance(0.18);
    ASSERT_NE(sidebar.calendar(), nullptr);
    const double today = testing::Days(fixture.clock->now()).today;
    CalendarDayButton* day = nullptr;
    for (CalendarDayButton* button : sidebar.calendar()->dayButtons()) {
        if (button->date() == today) day = button;
    }
    ASSERT_NE(day, nullptr);
    finishWhen(fixture, &AppModel::dayChanged, &AppModel::deleteAll);

    QPointer<CalendarPanel> calendar = sidebar.calendar();
    clickThroughWindow(day);
    EXPECT_EQ(model.day(), today);
    EXPECT_EQ(model.stats().count, 0);
    EXPECT_EQ(sidebar.calendar(), nullptr);
    EXPECT_FALSE(sidebar.librarySection()->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(calendar.isNull());
}

}  // namespace
}  // namespace quillory
