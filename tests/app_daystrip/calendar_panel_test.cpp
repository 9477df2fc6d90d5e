// The month calendar: its arithmetic as tables (weeks starting on Sunday or Monday, moving
// from the 31st, shading), and the panel over the sample history (counts and matches, clicks,
// following the chosen day, "This month"), with its pictures.
#include "app/model/app_model.h"
#include "app/views/daystrip/calendar_month.h"
#include "app/views/daystrip/calendar_panel.h"
#include "support/app/demo_model.h"
#include "support/view_harness.h"

#include <QAccessible>
#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

#include <optional>

namespace quillory {
namespace {

const Calendar calendar;
double date(int year, int month, int day, int hour = 0, int minute = 0) {
    return calendar.instant(CivilDate{year, month, day}, hour, minute, 0);
}

// The sidebar's column is 224 wide and pads the panel by 18 on either side.
constexpr int panelWidth = 224 - 2 * 18;

TEST(CalendarMonth, WeeksOfTheLocale) {
    const struct {
        const char* locale;
        int firstWeekday;
        const char* row;
    } cases[] = {
        {"en_US", 1, "S M T W T F S"},
        {"en_GB", 2, "M T W T F S S"},
        {"de_DE", 2, "M D M D F S S"},
        {"fr_FR", 2, "L M M J V S D"},
    };
    for (const auto& c : cases) {
        const WeekStyle week = WeekStyle::ofLocale(c.locale);
        EXPECT_EQ(week.firstWeekday, c.firstWeekday) << c.locale;
        EXPECT_EQ(CalendarMonth::weekdayRow(week).join(QLatin1Char(' ')).toStdString(), c.row) << c.locale;
    }
}

TEST(CalendarMonth, LeadingBlanksForSundayAndMondayStarts) {
    const struct {
        int year, month;
        int sundayStart, mondayStart;
    } cases[] = {
        {2026, 3, 0, 6},  // begins on a Sunday
        {2026, 6, 1, 0},  // on a Monday
        {2026, 4, 3, 2},  // on a Wednesday
        {2026, 8, 6, 5},  // on a Saturday
        {2026, 10, 4, 3}, // the month the clocks go back
    };
    for (const auto& c : cases) {
        const double first = CalendarMonth::first(date(c.year, c.month, 17, 15), calendar);
        EXPECT_EQ(first, calendar.startOf(CivilDate{c.year, c.month, 1}));
        EXPECT_EQ(CalendarMonth::leadingBlanks(first, 1, calendar), c.sundayStart) << c.month;
        EXPECT_EQ(CalendarMonth::leadingBlanks(first, 2, calendar), c.mondayStart) << c.month;
    }
}

TEST(CalendarMonth, MovingKeepsTheDayWithinTheTargetMonth) {
    const struct {
        double from;
        int months;
        CivilDate to;
    } cases[] = {
        {date(2026, 3, 31, 14, 30), -1, {2026, 2, 28}},
        {date(2024, 3, 31, 14, 30), -1, {2024, 2, 29}},
        {date(2026, 5, 31), -1, {2026, 4, 30}},
        {date(2026, 1, 31), 1, {2026, 2, 28}},
        {date(2026, 1, 15), -1, {2025, 12, 15}},
        {date(2026, 12, 31), 1, {2027, 1, 31}},
        {date(2026, 3, 31), 12, {2027, 3, 31}},
    };
    for (const auto& c : cases) {
        const auto moved = CalendarMonth::moved(c.from, c.months, calendar);
        ASSERT_TRUE(moved);
        EXPECT_EQ(calendar.date(*moved), c.to) << c.to.year << "-" << c.to.month;
        EXPECT_EQ(calendar.wallTime(*moved).hour, calendar.wallTime(c.from).hour);
    }
    EXPECT_EQ(CalendarMonth::moved(date(1, 1, 15), -1, calendar), std::nullopt);
    EXPECT_EQ(CalendarMonth::dayCount(date(2024, 2, 10), calendar), 29);
    EXPECT_EQ(CalendarMonth::dayCount(date(2026, 2, 10), calendar), 28);
    EXPECT_EQ(CalendarMonth::dayCount(date(2026, 4, 30), calendar), 30);
}

TEST(CalendarMonth, ShadeGrowsWithTheCountUpToTwentySix) {
    const struct {
        std::int64_t count;
        double opacity;
    } cases[] = {{0, 0}, {1, 0.16}, {2, 0.18}, {25, 0.64}, {26, 0.65}, {1000, 0.65}};
    for (const auto& c : cases) EXPECT_NEAR(CalendarMonth::shade(c.count), c.opacity, 1e-12) << c.count;
}

class CalendarPanelTest : public testing::ViewTest {};

// The sample history: today Thursday 2026-03-05 (9 screenshots), 4 yesterday, 2 on the 3rd,
// 1 on the 1st.
TEST_F(CalendarPanelTest, DaysCarryTheirCountsUntilAFilterCountsMatches) {
    testing::DemoModel demo;
    AppModel& model = demo.model();
    CalendarPanel panel(model, model.services().clock->now());
    EXPECT_EQ(panel.title(), QStringLiteral("March 2026"));
    EXPECT_EQ(panel.leadingBlanks(), 0);
    EXPECT_EQ(panel.dayButtons().size(), 31u);

    const struct {
        int day;
        std::int64_t screenshots, firefox;
        const char* help;
    } days[] = {
        {5, 9, 2, "Thursday, March 5, 2026: 9 screenshots"},
        {4, 4, 1, "Wednesday, March 4, 2026: 4 screenshots"},
        {3, 2, 1, "Tuesday, March 3, 2026: 2 screenshots"},
        {1, 1, 0, "Sunday, March 1, 2026: 1 screenshot"},
        {2, 0, 0, "Monday, March 2, 2026: 0 screenshots"},
    };
    for (const auto& d : days) {
        EXPECT_EQ(panel.dayButton(d.day)->count(), d.screenshots) << d.day;
        EXPECT_EQ(panel.dayButton(d.day)->toolTip().toStdString(), d.help);
    }
    EXPECT_EQ(panel.dayButton(5)->accessibleName(), QStringLiteral("Thursday, March 5, 2026, 9 screenshots"));

    model.setAppFilter(std::string("Firefox"));
    demo.advance(0.18);
    ASSERT_TRUE(model.dayMatches());
    for (const auto& d : days) EXPECT_EQ(panel.dayButton(d.day)->count(), d.firefox) << d.day;
    EXPECT_EQ(panel.dayButton(5)->toolTip(), QStringLiteral("Thursday, March 5, 2026: 2 matches"));
    EXPECT_EQ(panel.dayButton(4)->toolTip(), QStringLiteral("Wednesday, March 4, 2026: 1 match"));
    // It holds a screenshot, but no match.
    EXPECT_EQ(panel.dayButton(1)->toolTip(), QStringLiteral("Sunday, March 1, 2026: 0 matches"));
}

TEST_F(CalendarPanelTest, ClickingADayChoosesIt) {
    testing::DemoModel demo;
    AppModel& model = demo.model();
    CalendarPanel panel(model, model.services().clock->now());
    ASSERT_TRUE(panel.dayButton(5)->isChosen());
    EXPECT_TRUE(panel.dayButton(5)->isToday());

    // A day without screenshots is chosen too.
    panel.dayButton(2)->click();
    EXPECT_EQ(model.day(), calendar.startOf(CivilDate{2026, 3, 2}));
    EXPECT_TRUE(panel.dayButton(2)->isChosen());
    EXPECT_FALSE(panel.dayButton(5)->isChosen());
    EXPECT_TRUE(panel.dayButton(5)->isToday());
    demo.advance(0.18);
    EXPECT_TRUE(model.memories().empty());

    // The chosen day again: no new refresh.
    const std::int64_t generation = model.refreshGeneration();
    QSignalSpy dayChanged(&model, &AppModel::dayChanged);
    panel.dayButton(2)->click();
    EXPECT_EQ(dayChanged.count(), 0);
    EXPECT_EQ(model.refreshGeneration(), generation);
}

TEST_F(CalendarPanelTest, FollowsTheChosenDayToItsMonth) {
    testing::DemoModel demo;
    AppModel& model = demo.model();
    CalendarPanel panel(model, model.services().clock->now());
    EXPECT_FALSE(panel.offersThisMonth());

    model.setDay(calendar.startOf(CivilDate{2026, 1, 20}));
    EXPECT_EQ(panel.title(), QStringLiteral("January 2026"));
    EXPECT_EQ(panel.leadingBlanks(), 4);
    EXPECT_EQ(panel.dayButtons().size(), 31u);
    EXPECT_TRUE(panel.dayButton(20)->isChosen());
    EXPECT_TRUE(panel.offersThisMonth());

    // All history leaves the month where it is.
    model.setDay(std::nullopt);
    EXPECT_EQ(panel.title(), QStringLiteral("January 2026"));
    EXPECT_FALSE(panel.dayButton(20)->isChosen());

    // The chevrons and "This month" move the month alone, never the day.
    panel.move(1);
    EXPECT_EQ(panel.title(), QStringLiteral("February 2026"));
    EXPECT_EQ(panel.dayButtons().size(), 28u);
    panel.showThisMonth();
    EXPECT_EQ(panel.title(), QStringLiteral("March 2026"));
    EXPECT_FALSE(panel.offersThisMonth());
    EXPECT_EQ(model.day(), std::nullopt);
}

// The grid is one Tab stop, on the chosen day, else today, else the first day.
TEST_F(CalendarPanelTest, TheGridIsOneTabStop) {
    testing::DemoModel demo;
    AppModel& model = demo.model();
    CalendarPanel panel(model, model.services().clock->now());
    const struct {
        std::optional<CivilDate> chosen;
        int stop;
    } cases[] = {
        {CivilDate{2026, 3, 2}, 2},
        {std::nullopt, 5},                  // all history: today
        {CivilDate{2026, 1, 20}, 20},
    };
    for (const auto& c : cases) {
        model.setDay(c.chosen ? std::optional(calendar.startOf(*c.chosen)) : std::nullopt);
        ASSERT_NE(panel.tabStop(), nullptr);
        EXPECT_EQ(panel.tabStop()->day(), c.stop);
        const auto stops = std::count_if(panel.dayButtons().begin(), panel.dayButtons().end(),
                                         [](const CalendarDayButton* day) { return day->focusPolicy() & Qt::TabFocus; });
        EXPECT_EQ(stops, 1);
    }
    // A month without the chosen day or today.
    panel.move(-1);
    EXPECT_EQ(panel.tabStop()->day(), 1);
}

// Inside the grid the arrows move a day or a week and the page keys a month, into the month
// they reach; the focused day becomes the Tab stop, and Return chooses it.
TEST_F(CalendarPanelTest, ArrowKeysMoveThroughTheDays) {
    testing::DemoModel demo;
    AppModel& model = demo.model();
    CalendarPanel panel(model, model.services().clock->now());
    panel.show();
    QApplication::setActiveWindow(&panel);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&panel));
    const struct {
        Qt::Key key;
        CivilDate focused;
    } steps[] = {
        {Qt::Key_Right, {2026, 3, 6}},  {Qt::Key_Down, {2026, 3, 13}}, {Qt::Key_Left, {2026, 3, 12}},
        {Qt::Key_Up, {2026, 3, 5}},     {Qt::Key_Up, {2026, 2, 26}},   {Qt::Key_PageDown, {2026, 3, 26}},
        {Qt::Key_Down, {2026, 4, 2}},   {Qt::Key_PageUp, {2026, 3, 2}},
    };
    panel.tabStop()->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(panel.tabStop()->day(), 5);
    for (const auto& step : steps) {
        QTest::keyClick(QApplication::focusWidget(), step.key);
        auto* focused = qobject_cast<CalendarDayButton*>(QApplication::focusWidget());
        ASSERT_NE(focused, nullptr) << step.focused.month << "-" << step.focused.day;
        EXPECT_EQ(calendar.date(focused->date()), step.focused);
        EXPECT_TRUE(CalendarMonth::sameMonth(panel.month(), focused->date(), calendar));
        EXPECT_EQ(panel.tabStop(), focused);
    }
    // Moving chooses nothing; Return does.
    EXPECT_EQ(model.day(), calendar.startOf(CivilDate{2026, 3, 5}));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(model.day(), calendar.startOf(CivilDate{2026, 3, 2}));
}

// Screen readers hear which day is chosen and the weekdays in full.
TEST_F(CalendarPanelTest, TheChosenDayIsSelectedForScreenReaders) {
    testing::DemoModel demo;
    AppModel& model = demo.model();
    CalendarPanel panel(model, model.services().clock->now());
    for (const int day : {5, 4}) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(panel.dayButton(day));
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->role(), QAccessible::Button);
        EXPECT_TRUE(accessible->state().selectable);
        EXPECT_EQ(accessible->state().selected, day == 5);
        ASSERT_NE(accessible->actionInterface(), nullptr);
    }
    QAccessibleInterface* four = QAccessible::queryAccessibleInterface(panel.dayButton(4));
    four->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(model.day(), calendar.startOf(CivilDate{2026, 3, 4}));
    EXPECT_TRUE(four->state().selected);
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(panel.dayButton(5))->state().selected);

    QStringList weekdays;
    QAccessibleInterface* accessiblePanel = QAccessible::queryAccessibleInterface(&panel);
    for (int i = 0; i < accessiblePanel->childCount(); ++i) {
        QAccessibleInterface* child = accessiblePanel->child(i);
        if (child->role() == QAccessible::StaticText && child->text(QAccessible::Name).endsWith(QLatin1String("day")))
            weekdays << child->text(QAccessible::Name);
    }
    EXPECT_EQ(weekdays.join(QLatin1Char(' ')),
              QStringLiteral("Sunday Monday Tuesday Wednesday Thursday Friday Saturday"));
}

TEST_F(CalendarPanelTest, WeekStartsWhereTheLocaleStartsIt) {
    testing::DemoModel demo;
    AppModel& model = demo.model();
    CalendarPanel panel(model, model.services().clock->now(), WeekStyle::ofLocale("en_GB"));
    EXPECT_EQ(panel.weekdays().join(QString()), QStringLiteral("MTWTFSS"));
    EXPECT_EQ(panel.leadingBlanks(), 6);
    testing::snapshot(&panel, QStringLiteral("calendar_monday"));
}

TEST_F(CalendarPanelTest, Picture) {
    testing::DemoModel demo;
    AppModel& model = demo.model();
    // Yesterday chosen: today keeps its ring.
    model.setDay(calendar.startOf(CivilDate{2026, 3, 4}));
    demo.advance(0.18);
    CalendarPanel panel(model, model.services().clock->now());
    panel.setFixedWidth(panelWidth);
    testing::snapshot(&panel, QStringLiteral("calendar"));

    model.setAppFilter(std::string("Firefox"));
    demo.advance(0.18);
    testing::snapshot(&panel, QStringLiteral("calendar_matches"));

    // The longest month name in English beside "This month": abbreviated to keep the year.
    panel.move(6);
    ASSERT_TRUE(panel.offersThisMonth());
    testing::snapshot(&panel, QStringLiteral("calendar_september"));
    EXPECT_EQ(panel.title(), QStringLiteral("September 2026"));
    EXPECT_EQ(panel.shownTitle(), QStringLiteral("Sep 2026"));
    EXPECT_EQ(panel.dayButtons().size(), 30u);
    EXPECT_TRUE(panel.dayButton(30)->isVisible());
}

}  // namespace
}  // namespace quillory
