// The window while the system's time zone changes (a journey from Berlin to New York, by
// night): the title, the status line and the times of every lens are those of the new zone.
// Pictures of the window before and after, for a person to look at.
#include "app/look/label.h"
#include "app/model/app_model.h"
#include "app/views/workspace/results/elided_label.h"
#include "app/views/workspace/results/heading.h"
#include "app/views/workspace/sidebar/sidebar.h"
#include "app/views/workspace/workspace_view.h"
#include "core/time/date_format.h"
#include "core/time/local_calendar.h"
#include "listed_library.h"
#include "support/qt_print.h"
#include "support/view_harness.h"

#include <QAccessible>

#include <cstdlib>
#include <functional>

namespace quillory {
namespace {

class TimeZoneViewTest : public testing::ViewTest {};

QString accessibleName(QWidget* widget) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(QAccessible::Name) : QString();
}

// Thursday 5 March 2026, 03:38 in Berlin (Wednesday 21:38 in New York), with a screenshot
// every quarter of an hour for the last ten hours, and the window open.
struct Journey {
    Journey() : model(started(fixture)), view(model) {
        view.resize(WorkspaceView::openingSize);
        view.show();
        fixture.settle();
    }
    static AppModel& started(testing::ModelFixture& fixture) {
        fixture.clock->setNow(testing::utc(2026, 3, 5, 2, 38));
        testing::plantScreenshots(fixture, 40, 900);
        return fixture.start();
    }
    // The system's zone becomes New York's, as /etc/localtime does.
    void arrive() {
        setenv("TZ", "America/New_York", 1);
        fixture.workspace->post(std::string(timeZoneChangedNotification));
        fixture.settle();
        fixture.advance(0.18);
    }

    const ScopedTimeZone berlin{"Europe/Berlin"};
    testing::ModelFixture fixture;
    AppModel& model;
    WorkspaceView view;
};

TEST_F(TimeZoneViewTest, TheWindowRedrawsItsDayAndTimesInTheNewZone) {
    Journey journey;
    AppModel& model = journey.model;
    const double pauseEnd = journey.fixture.clock->now() + 1800;
    model.resumePause(pauseEnd);
    journey.fixture.settle();
    auto* heading = journey.view.findChild<Heading*>();
    auto* sidebar = journey.view.findChild<Sidebar*>();
    ASSERT_TRUE(heading && sidebar);
    ASSERT_EQ(accessibleName(heading->title()), QStringLiteral("Today"));
    ASSERT_EQ(model.memories().size(), 14u) << "since midnight in Berlin";
    testing::snapshot(&journey.view, "window_time_zone_berlin", 1);

    journey.arrive();
    EXPECT_EQ(accessibleName(heading->title()), QStringLiteral("Today"));
    EXPECT_EQ(model.memories().size(), 40u) << "since midnight in New York";
    EXPECT_EQ(sidebar->statusLine()->text(), QStringLiteral("Paused until ") +
                                                 QString::fromStdString(formatDateTime(pauseEnd, DateStyle::none, DateStyle::shortened)));
    EXPECT_TRUE(sidebar->statusLine()->text().contains(QStringLiteral("10:08"))) << sidebar->statusLine()->text().toStdString();
    testing::snapshot(&journey.view, "window_time_zone_new_york", 1);
}

// Each lens as it was before the journey, drawn after it.
TEST_F(TimeZoneViewTest, EveryLensRedrawsInTheNewZone) {
    struct Case {
        const char* name;
        std::function<void(AppModel&, testing::ModelFixture&)> prepare;
    };
    const Case cases[] = {
        {"timeline", [](AppModel& model, testing::ModelFixture&) { model.setLens(Lens::timeline); }},
        {"timeline_all_history",
         [](AppModel& model, testing::ModelFixture& fixture) {
             model.setLens(Lens::timeline);
             model.setDay(std::nullopt);
             fixture.advance(0.18);
         }},
        {"search",
         [](AppModel& model, testing::ModelFixture& fixture) {
             model.setQuery(QStringLiteral("report"));
             fixture.advance(0.18);
         }},
        {"ask",
         [](AppModel& model, testing::ModelFixture& fixture) {
             model.setLens(Lens::ask);
             model.setQuestion(QStringLiteral("which report?"));
             ModelTask::start([&model](CancelToken) { return model.ask(); });
             fixture.settle();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Journey journey;
        c.prepare(journey.model, journey.fixture);
        testing::snapshot(&journey.view, QStringLiteral("window_time_zone_%1_berlin").arg(c.name), 1);
        journey.arrive();
        testing::snapshot(&journey.view, QStringLiteral("window_time_zone_%1_new_york").arg(c.name), 1);
    }
}

}  // namespace
}  // namespace quillory
