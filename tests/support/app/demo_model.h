// A real AppModel over the sample history, for view tests: demo mode, the sixteen sample
// screenshots seeded at the fixture clock's time (Thursday 2026-03-05 09:00 in Berlin, over
// that day and the days 1, 2 and 4 before it), a workspace window counted open, and the
// model settled. No hand-written fake of the model: views see what they will see in the
// application.
//
//   class DayStripTest : public quillory::testing::ViewTest {};
//   TEST_F(DayStripTest, ShowsTheSampleDay) {
//       testing::DemoModel demo;
//       TimelineView strip(demo.model(), ...);
//       demo.model().setDay(...);
//       demo.advance(0.18);                       // the refresh the change scheduled
//       testing::snapshot(&strip, "day_strip");
//   }
//
// Extra launch options go after "--demo" ({"--snapshot-first-run", "permission"} leaves the
// library empty for the first-run screens). The fake services (clock, settings, recognizer,
// screen, ...) are the fixture's members.
#pragma once

#include "support/app/model_fixture.h"

namespace quillory::testing {

class DemoModel : public ModelFixture {
public:
    explicit DemoModel(const QStringList& arguments = {});
    ~DemoModel();
    DemoModel(const DemoModel&) = delete;
    DemoModel& operator=(const DemoModel&) = delete;
};

}  // namespace quillory::testing
