// What the workspace shows for each lens and state of the list, as a rule and in the window.
#include "app/model/app_model.h"
#include "app/views/ask/ask_view.h"
#include "app/views/timeline/session_timeline_view.h"
#include "app/views/workspace/history/bottom_history.h"
#include "app/views/workspace/results/heading.h"
#include "app/views/workspace/results/results_column.h"
#include "app/views/workspace/states/empty_state.h"
#include "app/views/workspace/states/loading_state.h"
#include "app/views/workspace/viewer/viewer_pane.h"
#include "app/views/workspace/workspace_layout.h"
#include "app/views/workspace/workspace_view.h"
#include "support/app/demo_model.h"
#include "support/view_harness.h"

namespace quillory {
namespace {

using Pane = WorkspaceLayout::Pane;

struct Case {
    const char* name;
    WorkspaceLayout::Inputs inputs;
    WorkspaceLayout expected;
};

TEST(WorkspaceLayout, TheFirstRuleThatHoldsPicksThePane) {
    // inputs: lens, query empty, list empty, a selection, loading, the library not opened
    // expected: heading, results column, bottom history, pane
    const Case cases[] = {
        {"ask whatever the list holds", {Lens::ask, false, false, true, true}, {false, false, false, Pane::ask}},
        {"ask over nothing", {Lens::ask, true, true, false, false}, {false, false, false, Pane::ask}},
        {"ask over a library that could not be opened",
         {Lens::ask, true, true, false, false, true},
         {false, false, false, Pane::empty}},
        {"timeline over a list", {Lens::timeline, false, false, true, false}, {true, false, false, Pane::timeline}},
        {"timeline over nothing, still selected", {Lens::timeline, true, true, true, true}, {true, false, false, Pane::viewer}},
        {"timeline over nothing, loading", {Lens::timeline, true, true, false, true}, {true, false, false, Pane::loading}},
        {"timeline over nothing", {Lens::timeline, true, true, false, false}, {true, false, false, Pane::empty}},
        {"moments searching", {Lens::moments, false, false, true, false}, {true, true, true, Pane::viewer}},
        {"moments browsing", {Lens::moments, true, false, true, false}, {true, false, true, Pane::viewer}},
        {"moments, a search that found nothing", {Lens::moments, false, true, false, false}, {true, false, false, Pane::empty}},
        {"moments loading a search", {Lens::moments, false, true, false, true}, {true, false, false, Pane::loading}},
        {"moments, listed but nothing selected", {Lens::moments, true, false, false, false}, {true, false, true, Pane::empty}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WorkspaceLayout::of(c.inputs), c.expected);
    }
}

class WorkspaceWindowLayoutTest : public testing::ViewTest {};

TEST_F(WorkspaceWindowLayoutTest, TheWindowShowsWhatTheRuleGivesAsTheModelChanges) {
    testing::DemoModel demo;
    AppModel& model = demo.model();
    WorkspaceView view(model);
    view.show();
    demo.settle();
    ASSERT_FALSE(model.memories().empty());
    ASSERT_TRUE(model.selected());

    const auto shows = [&view](QWidget* piece) { return piece->isVisibleTo(&view); };
    EXPECT_EQ(view.currentPane(), view.viewerPane());
    EXPECT_TRUE(shows(view.heading()));
    EXPECT_TRUE(shows(view.bottomHistory()));
    EXPECT_FALSE(shows(view.resultsColumn()));

    model.setQuery("sample");
    demo.advance(0.18);
    ASSERT_FALSE(model.memories().empty());
    EXPECT_TRUE(shows(view.resultsColumn()));

    model.setLens(Lens::timeline);
    EXPECT_EQ(view.currentPane(), view.timelineView());
    EXPECT_FALSE(shows(view.resultsColumn()));
    EXPECT_FALSE(shows(view.bottomHistory()));

    model.setLens(Lens::ask);
    EXPECT_EQ(view.currentPane(), view.askView());
    EXPECT_FALSE(shows(view.heading()));

    // A search that finds nothing: no column, no strip, the empty state for a library that
    // is not empty while a search is typed.
    model.setLens(Lens::moments);
    model.setQuery("nowhere-to-be-seen");
    demo.advance(0.18);
    ASSERT_TRUE(model.memories().empty());
    EXPECT_EQ(view.currentPane(), view.emptyState());
    EXPECT_FALSE(shows(view.resultsColumn()));
    EXPECT_FALSE(shows(view.bottomHistory()));
    EXPECT_EQ(view.emptyState()->flags(), (EmptyState::Flags{false, false}));
    // A day without screenshots and no search: the rows of an empty day.
    model.setQuery("");
    model.setDay(Calendar().startOfDay(Calendar().addingDays(*model.day(), -3)));
    demo.advance(0.18);
    ASSERT_TRUE(model.memories().empty());
    EXPECT_EQ(view.currentPane(), view.emptyState());
    EXPECT_EQ(view.emptyState()->flags(), (EmptyState::Flags{false, true}));
}

TEST_F(WorkspaceWindowLayoutTest, AnEmptyLibraryShowsTheFirstRunInTheEmptyState) {
    testing::DemoModel demo({"--snapshot-first-run", "permission"});
    AppModel& model = demo.model();
    ASSERT_EQ(model.stats().count, 0);
    WorkspaceView view(model);
    view.show();
    demo.settle();
    EXPECT_EQ(view.currentPane(), view.emptyState());
    EXPECT_EQ(view.emptyState()->flags(), (EmptyState::Flags{true, false}));
}

TEST_F(WorkspaceWindowLayoutTest, TheTitleNamesTheSearchOrThePeriod) {
    testing::DemoModel demo;
    AppModel& model = demo.model();
    WorkspaceView view(model);
    EXPECT_EQ(view.windowTitle(), QStringLiteral("Today — Quillory Demo"));
    model.setQuery("sample");
    EXPECT_EQ(view.subtitle(), QStringLiteral("“sample”"));
    EXPECT_EQ(view.windowTitle(), QStringLiteral("“sample” — Quillory Demo"));
    EXPECT_EQ(WorkspaceView::title(false), QStringLiteral("Quillory"));
}

}  // namespace
}  // namespace quillory
