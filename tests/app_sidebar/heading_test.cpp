// The heading: the count sentence with its notes, the title, the day buttons, "Show earlier"
// and the spinner.
#include "app/look/announcer.h"
#include "app/look/label.h"
#include "app/model/app_model.h"
#include "app/views/common/spinner.h"
#include "app/views/workspace/results/elided_label.h"
#include "app/views/workspace/results/heading.h"
#include "app/views/workspace/results/text_button.h"
#include "app/views/workspace/workspace_state.h"
#include "core/time/local_calendar.h"
#include "listed_library.h"
#include "support/app/demo_model.h"
#include "support/view_harness.h"

#include <QAccessible>
#include <QPushButton>
#include <QtTest/QTest>

namespace quillory {
namespace {

class HeadingTest : public testing::ViewTest {};

TEST(HeadingCount, TheSentenceAndItsNote) {
    using Count = Heading::Count;
    struct Case {
        Count count;
        const char* sentence;
    };
    const Case cases[] = {
        {{0, Listing::complete, false, false, false}, "0 moments"},
        {{1, Listing::complete, false, false, false}, "1 moment"},
        {{1234, Listing::complete, false, false, false}, "1,234 moments"},
        {{1, Listing::complete, false, true, false}, "1 match"},
        {{7, Listing::complete, false, true, false}, "7 matches"},
        {{1, Listing::newestAcrossDays, false, true, true}, "Newest 1 match"},
        {{1, Listing::newestAcrossDays, false, false, true}, "Newest 1 moment"},
        // By meaning has no sentence of its own for one, and wins over a typed query.
        {{1, Listing::complete, true, true, false}, "1 by meaning"},
        {{40, Listing::newestAcrossDays, true, true, true}, "Newest 40 by meaning"},
        {{20000, Listing::newestOfDay, false, false, false}, "Newest 20,000 moments · this day holds more than the list shows"},
        {{20000, Listing::newestOfDay, false, true, false}, "Newest 20,000 matches · this day holds more than the list shows"},
        // Across days, "Show earlier" stands beside the sentence while the list can grow.
        {{1500, Listing::newestAcrossDays, false, false, true}, "Newest 1,500 moments"},
        {{19999, Listing::newestAcrossDays, false, false, true}, "Newest 19,999 moments"},
        {{20000, Listing::newestAcrossDays, false, false, false}, "Newest 20,000 moments · choose a day for earlier ones"},
        {{20000, Listing::newestAcrossDays, false, true, false}, "Newest 20,000 matches · choose a day for earlier ones"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Heading::countLabel(c.count), QString::fromUtf8(c.sentence)) << c.sentence;
    }
}

// The title is the page's heading for screen readers, named as it reads.
TEST_F(HeadingTest, TheTitleReadsAsAHeading) {
    testing::DemoModel demo;
    testing::Shown<Heading> shown(demo.model(), QSize(760, 60));
    QAccessibleInterface* title = QAccessible::queryAccessibleInterface(shown.piece.title());
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->role(), QAccessible::Heading);
    EXPECT_EQ(title->text(QAccessible::Name), QStringLiteral("Today"));
}

TEST_F(HeadingTest, TheTitleAndTheDayButtonsFollowTheDay) {
    testing::DemoModel demo;
    AppModel& model = demo.model();
    const testing::Days days(demo.clock->now());
    const double today = days.today;
    const double yesterday = days.yesterday;
    testing::Shown<Heading> shown(model, QSize(760, 60));
    Heading& heading = shown.piece;

    struct Case {
        const char* name;
        std::optional<double> day;
        const char* title;
        bool buttons;
        bool onToday;
    };
    const Case cases[] = {
        {"all history", std::nullopt, "All history", false, false},
        {"today", today, "Today", true, true},
        {"yesterday", yesterday, "March 4", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model.setDay(c.day);
        demo.advance(0.18);
        EXPECT_EQ(heading.title()->text(), QString::fromUtf8(c.title));
        for (QPushButton* button : {heading.previousDayButton(), heading.todayButton(), heading.nextDayButton()}) {
            EXPECT_EQ(button->isVisible(), c.buttons);
        }
        if (!c.buttons) continue;
        EXPECT_TRUE(heading.previousDayButton()->isEnabled());
        EXPECT_EQ(heading.todayButton()->isEnabled(), !c.onToday);
        EXPECT_EQ(heading.nextDayButton()->isEnabled(), !c.onToday);
        EXPECT_EQ(heading.nextDayButton()->toolTip(),
                  c.onToday ? QStringLiteral("Today is the newest day") : QStringLiteral("Next day"));
        EXPECT_EQ(heading.previousDayButton()->accessibleName(), QStringLiteral("Previous day"));
        EXPECT_EQ(heading.nextDayButton()->accessibleName(), QStringLiteral("Next day"));
    }
    testing::snapshot(&heading, "heading_yesterday");

    QTest::mouseClick(heading.todayButton(), Qt::LeftButton);
    EXPECT_EQ(model.day(), today);
    QTest::mouseClick(heading.previousDayButton(), Qt::LeftButton);
    EXPECT_EQ(model.day(), yesterday);
    QTest::mouseClick(heading.nextDayButton(), Qt::LeftButton);
    EXPECT_EQ(model.day(), today);
    demo.advance(0.18);
    EXPECT_EQ(heading.count()->text(), QStringLiteral("9 moments"));
}

TEST_F(HeadingTest, ShowEarlierListsOlderScreenshotsUntilTheListIsComplete) {
    testing::ModelFixture fixture;
    AppModel& model = testing::startAcrossDays(fixture, 1600);
    testing::Shown<Heading> shown(model, QSize(760, 60));
    Heading& heading = shown.piece;
    ASSERT_EQ(model.listing(), Listing::newestAcrossDays);
    EXPECT_EQ(heading.count()->text(), QStringLiteral("Newest 1,500 moments"));
    EXPECT_TRUE(heading.showEarlierButton()->isVisible());
    testing::snapshot(&heading, "heading_show_earlier");

    QTest::mouseClick(heading.showEarlierButton(), Qt::LeftButton);
    fixture.settle();
    EXPECT_EQ(model.memories().size(), 1600u);
    EXPECT_EQ(heading.count()->text(), QStringLiteral("1,600 moments"));
    EXPECT_FALSE(heading.showEarlierButton()->isVisible());
}

TEST_F(HeadingTest, TheSpinnerShowsWhileTheListIsRead) {
    testing::ModelFixture fixture;
    testing::plantScreenshots(fixture, 20, 60);
    AppModel& model = testing::startListing(fixture);
    testing::Shown<Heading> shown(model, QSize(760, 60));
    Heading& heading = shown.piece;
    EXPECT_FALSE(heading.spinner()->isVisible());

    model.setQuery(QStringLiteral("report"));
    // The clock alone: the refresh starts reading, and nothing has come back yet.
    fixture.clock->advance(0.18);
    ASSERT_TRUE(model.isLoading());
    EXPECT_TRUE(heading.spinner()->isVisible());
    fixture.settle();
    EXPECT_FALSE(heading.spinner()->isVisible());
    EXPECT_EQ(heading.count()->text(), QStringLiteral("20 matches"));
}

// Beside "Looking through your history…" no count stands until the first reading is done.
TEST_F(HeadingTest, NoCountShowsUntilTheFirstReadingIsDone) {
    testing::ModelFixture fixture;
    testing::plantScreenshots(fixture, 20, 60);
    AppModel& model = fixture.start();
    testing::Shown<Heading> shown(model, QSize(760, 60));
    Heading& heading = shown.piece;
    model.workspaceAppeared();
    fixture.clock->advance(0.18);
    ASSERT_TRUE(model.isLoading());
    ASSERT_TRUE(model.memories().empty());
    EXPECT_FALSE(heading.count()->isVisible());
    EXPECT_EQ(heading.count()->text(), QString());

    fixture.settle();
    EXPECT_TRUE(heading.count()->isVisible());
    EXPECT_EQ(heading.count()->text(), QStringLiteral("20 moments"));
}

}  // namespace
}  // namespace quillory

namespace quillory {
namespace {

// A search's count reaches a screen reader once the list settled, without the focus moving.
TEST_F(HeadingTest, ASettledSearchCountIsSaidOnce) {
    testing::DemoModel demo;
    AppModel& model = demo.model();
    WorkspaceState state;
    Heading heading(model, state);
    heading.resize(700, 80);
    heading.show();
    Announcer* announcer = heading.findChild<Announcer*>();
    ASSERT_NE(announcer, nullptr);
    EXPECT_TRUE(announcer->said().isEmpty());

    model.setQuery(QStringLiteral("sample"));
    demo.advance(0.18);
    ASSERT_FALSE(model.isLoading());
    EXPECT_EQ(announcer->said(), heading.countLabel());
    EXPECT_TRUE(announcer->said().contains(QStringLiteral("match")));
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(announcer);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->role(), QAccessible::Notification);
    EXPECT_EQ(element->text(QAccessible::Name), heading.countLabel());
    EXPECT_TRUE(announcer->isVisible());

    // The same count again is not said again; an emptied search says nothing.
    Q_EMIT model.changed();
    EXPECT_EQ(announcer->said(), heading.countLabel());
    model.setQuery(QString());
    demo.advance(0.18);
    EXPECT_TRUE(announcer->said().isEmpty());
}

}  // namespace
}  // namespace quillory
