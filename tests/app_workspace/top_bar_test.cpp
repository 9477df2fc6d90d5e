// The top bar: the one field in each lens, its accessory, the record button, and how the row
// is shared out at the window's widths.
#include "app/model/app_model.h"
#include "app/views/workspace/top_bar/appearance_picker.h"
#include "app/views/workspace/top_bar/header_icon_button.h"
#include "app/views/workspace/top_bar/lens_picker.h"
#include "app/views/workspace/top_bar/record_button.h"
#include "app/views/workspace/top_bar/search_well.h"
#include "app/views/workspace/top_bar/top_bar.h"
#include "app/views/workspace/workspace_state.h"
#include "app/views/workspace/workspace_view.h"
#include "support/app/demo_model.h"
#include "support/app/model_fixture.h"
#include "support/view_harness.h"
#include "workspace_fixture.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QtTest/QTest>

#include <functional>

namespace quillory {
namespace {

// TopBarTest makes its own widgets or calls static planners. ShownTopBarTest uses the workspace
// fixture's window, already shown.
class TopBarTest : public testing::ViewTest {};
class ShownTopBarTest : public testing::WorkspaceTest {};

TEST_F(ShownTopBarTest, TheFieldEditsTheSearchOrTheQuestionByLens) {
    AppModel& model = this->model();
    WorkspaceView& view = this->view();
    QLineEdit* field = view.topBar()->searchWell()->field();
    EXPECT_EQ(field->placeholderText(), QStringLiteral("Search anything you’ve seen"));
    EXPECT_EQ(field->accessibleName(), QStringLiteral("Search screen history"));
    // Typed keys reach the model's query at once, with no settling between.
    QTest::keyClicks(field, QStringLiteral("notes"));
    EXPECT_EQ(model.query(), QStringLiteral("notes"));

    model.setLens(Lens::ask);
    // The one field swaps its text by lens: the ask lens shows the empty question, not the query
    // typed before.
    EXPECT_EQ(field->text(), QString());
    EXPECT_EQ(field->placeholderText(), QStringLiteral("Ask about anything you’ve seen"));
    EXPECT_EQ(field->accessibleName(), QStringLiteral("Ask about your screen history"));
    QTest::keyClicks(field, QStringLiteral("what did I write"));
    EXPECT_EQ(model.question(), QStringLiteral("what did I write"));
    // Typing the question leaves the stored query alone.
    EXPECT_EQ(model.query(), QStringLiteral("notes"));

    model.setLens(Lens::timeline);
    // Returning to a search lens puts the stored query back into the field.
    EXPECT_EQ(field->text(), QStringLiteral("notes"));
}

TEST_F(ShownTopBarTest, ReturnInTheSearchLensesLeavesEverythingAsItWas) {
    AppModel& model = this->model();
    WorkspaceView& view = this->view();
    QApplication::setActiveWindow(&view);
    QLineEdit* field = view.topBar()->searchWell()->field();
    for (const Lens lens : {Lens(Lens::moments), Lens(Lens::timeline)}) {
        model.setLens(lens);
        // The selection is cleared on each pass, so every pass starts from the same state.
        model.setSelectedID(std::nullopt);
        view.focusSearch();
        QTest::keyClicks(field, QStringLiteral("x"));
        QTest::keyClick(field, Qt::Key_Return);
        demo_.settle();
        EXPECT_EQ(model.lens(), lens);
        EXPECT_EQ(model.askCount(), 0);
        EXPECT_FALSE(model.isSearchingForAnswer());
        EXPECT_FALSE(model.showsEnlarged());
        // The query is emptied, so the next lens starts from an empty search.
        model.setQuery({});
    }
}

TEST_F(ShownTopBarTest, ReturnInTheAskLensAsksTheQuestion) {
    AppModel& model = this->model();
    QApplication::setActiveWindow(&view());
    model.setLens(Lens::ask);
    view().focusSearch();
    QLineEdit* field = view().topBar()->searchWell()->field();
    QTest::keyClicks(field, QStringLiteral("sample"));
    QTest::keyClick(field, Qt::Key_Return);
    demo_.settle();
    EXPECT_EQ(model.askCount(), 1);
    EXPECT_EQ(model.askedQuestion(), QStringLiteral("sample"));
    // Asking "sample" in the demo gathers at least one piece of evidence.
    EXPECT_FALSE(model.evidence().empty());
    // The field shows the question, never the search, and the search was left alone.
    EXPECT_EQ(model.query(), QString());
}

TEST_F(TopBarTest, TheAccessoryFollowsTheLensTheTextAndTheList) {
    struct Case {
        const char* name;
        Lens lens;
        const char* text;
        bool searching;
        std::size_t listed;
        SearchAccessory expected;  // spinner, ↩, Ctrl+F, move hint, clear
    };
    // The table shows how the flags combine. While gathering in ask, only the spinner shows,
    // whatever the text or list. Ask with nothing typed shows nothing. A single space counts as
    // typed text, so it earns the clear button. The move hint needs at least two listed: one
    // listed gives clear only, two give hint and clear.
    const Case cases[] = {
        {"ask, gathering", Lens::ask, "why", true, 5, {true, false, false, false, false}},
        {"ask, gathering an empty question", Lens::ask, "", true, 0, {true, false, false, false, false}},
        {"ask, a question", Lens::ask, "why", false, 0, {false, true, false, false, true}},
        {"ask, nothing typed", Lens::ask, "", false, 9, {}},
        {"moments, nothing typed", Lens::moments, "", false, 9, {false, false, true, false, false}},
        {"timeline, one space typed", Lens::timeline, " ", false, 0, {false, false, false, false, true}},
        {"moments, one listed", Lens::moments, "mail", false, 1, {false, false, false, false, true}},
        {"moments, two listed", Lens::moments, "mail", false, 2, {false, false, false, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SearchAccessory::of(c.lens, QString::fromUtf8(c.text), c.searching, c.listed), c.expected);
    }
    // The focus hint's text is a fixed string, asked of the class and not of any instance.
    EXPECT_EQ(SearchWell::focusHintText(), QStringLiteral("Ctrl+F"));
}

TEST_F(ShownTopBarTest, TheClearButtonEmptiesTheTextOfTheLensShown) {
    AppModel& model = this->model();
    WorkspaceView& view = this->view();
    model.setQuery(QStringLiteral("notes"));
    model.setQuestion(QStringLiteral("when?"));
    SearchWell* well = view.topBar()->searchWell();
    // The clear button's tooltip follows the lens shown.
    EXPECT_EQ(well->clearButton()->toolTip(), QStringLiteral("Clear search · esc"));
    QTest::mouseClick(well->clearButton(), Qt::LeftButton);
    // Clearing in a search lens empties only the query; the question set above survives.
    EXPECT_EQ(model.query(), QString());
    EXPECT_EQ(model.question(), QStringLiteral("when?"));
    model.setLens(Lens::ask);
    EXPECT_EQ(well->clearButton()->toolTip(), QStringLiteral("Clear the question"));
    QTest::mouseClick(well->clearButton(), Qt::LeftButton);
    EXPECT_EQ(model.question(), QString());
}

TEST_F(ShownTopBarTest, AClickOnTheWellFocusesTheField) {
    WorkspaceView& view = this->view();
    QApplication::setActiveWindow(&view);
    SearchWell* well = view.topBar()->searchWell();
    well->field()->clearFocus();
    // The state's search-focus flag mirrors the field's focus, so it must start false for the
    // click to prove anything.
    ASSERT_FALSE(view.state().searchFocused());
    // On the padding before the leading symbol.
    QTest::mouseClick(well, Qt::LeftButton, Qt::NoModifier, QPoint(3, well->height() / 2));
    EXPECT_TRUE(well->field()->hasFocus());
    EXPECT_TRUE(view.state().searchFocused());
}

// `faceOf` is pure, so it can be checked from states alone without a button.
TEST_F(TopBarTest, TheRecordButtonInItsThreeStates) {
    struct Case {
        const char* name;
        RecordingState state;
        RecordButton::Face face;
    };
    // The recording flag decides first: a stored pause date does not stop a recording state from
    // showing Pause. When not recording, the pause date alone separates Resume from Start
    // recording.
    const Case cases[] = {
        {"recording", RecordingState::on(), {"Pause", "pause.fill", true, false}},
        {"recording with a pause date still stored", RecordingState::of(true, 1772700000.0), {"Pause", "pause.fill", true, false}},
        {"paused", RecordingState::of(false, 1772700000.0), {"Resume", "record.circle", false, true}},
        {"off", RecordingState::of(false, std::nullopt), {"Start recording", "record.circle", false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RecordButton::faceOf(c.state), c.face);
    }
    // Paused states compare by their time too, and a stopped state differs from both recording and
    // paused ones.
    EXPECT_EQ(RecordingState::pausedUntil(10), RecordingState::pausedUntil(10));
    EXPECT_NE(RecordingState::pausedUntil(10), RecordingState::pausedUntil(11));
    EXPECT_NE(RecordingState::stopped(), RecordingState::on());
    EXPECT_NE(RecordingState::stopped(), RecordingState::pausedUntil(10));
}

// In demo mode the button is disabled and unfilled. Over an opened library it is enabled and
// filled, offers "Start recording", and has no tooltip.
TEST_F(TopBarTest, TheRecordButtonIsDisabledInDemoModeAndEnabledOverAnOpenLibrary) {
    testing::DemoModel demo;
    RecordButton demoButton(demo.model());
    EXPECT_FALSE(demoButton.isEnabled());
    EXPECT_FALSE(demoButton.isFilled());

    testing::ModelFixture fixture;
    AppModel& model = fixture.start();
    RecordButton button(model);
    EXPECT_TRUE(button.isEnabled());
    EXPECT_TRUE(button.isFilled());
    EXPECT_EQ(button.accessibleName(), QStringLiteral("Start recording"));
    EXPECT_EQ(button.toolTip(), QString());
}

TEST_F(TopBarTest, TheRecordButtonFollowsAndTogglesRecording) {
    testing::ModelFixture fixture;
    AppModel& model = fixture.start();
    RecordButton button(model);
    // The button is sized to its hint, so the click lands inside it.
    button.resize(button.sizeHint());
    QTest::mouseClick(&button, Qt::LeftButton);
    ASSERT_TRUE(model.isRecording());
    EXPECT_EQ(button.accessibleName(), QStringLiteral("Pause"));
    EXPECT_FALSE(button.isProminent());

    // The menu's timed pause: recording stops, then half an hour from 09:00.
    model.stop();
    // 1800 seconds past the fixture clock's 09:00 gives the "9:30" tooltip, with the narrow
    // no-break space before "AM".
    model.resumePause(fixture.clock->now() + 1800);
    EXPECT_EQ(button.accessibleName(), QStringLiteral("Resume"));
    EXPECT_TRUE(button.isFilled());
    EXPECT_EQ(button.toolTip(), QString::fromUtf8("Paused until 9:30\u202FAM"));

    // A click while paused resumes recording and clears the pause date. The next click stops
    // recording with no date, so the label falls back to "Start recording", not "Resume".
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_TRUE(model.isRecording());
    EXPECT_FALSE(model.pausedUntil());
    EXPECT_EQ(button.toolTip(), QString());
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_FALSE(model.isRecording());
    EXPECT_EQ(button.accessibleName(), QStringLiteral("Start recording"));
}

// How the row is shared out: brand, picker and trailing group take 450 here.
TEST_F(TopBarTest, TheWellTakesWhatTheRowLeavesAndTheRecordButtonFallsBackToItsSymbol) {
    // Traced from the table: the well gets width − 450 − 140 when that is at least 150. For
    // example, 1000 − 590 gives 410, and 1500 gives 910, capped to 420. At 739 the full button no
    // longer fits, so 38 is taken instead: 739 − 488 gives 251. At 600 that gives 112, raised to
    // 150.
    struct Case {
        int width;
        TopBar::Plan expected;
    };
    const Case cases[] = {
        {1500, {420, true}},  // the well stops at 420
        {1000, {410, true}},
        {740, {150, true}},   // just room for the full button
        {739, {251, false}},  // the symbol alone, and the well gets the difference
        {600, {150, false}},  // never narrower than 150
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(TopBar::plan(c.width, 450, 140, 38), c.expected);
    }
}

TEST_F(TopBarTest, AtTheSmallestAndAWideWindow) {
    struct Case {
        QSize size;
        bool fullRecord;
        bool moveHint;
    };
    // Only the smallest window is too narrow for both the full record button and the move hint.
    const Case cases[] = {
        {WorkspaceView::smallestSize, false, false},
        {QSize(1600, 900), true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size.width());
        testing::DemoModel demo;
        AppModel& model = demo.model();
        WorkspaceView view(model);
        view.resize(c.size);
        view.show();
        model.setQuery(QStringLiteral("sample"));
        demo.advance(0.18);
        // At least two listed results are needed, since the move hint shows only then.
        ASSERT_GE(model.memories().size(), 2u);
        TopBar* bar = view.topBar();
        SearchWell* well = bar->searchWell();
        EXPECT_EQ(bar->recordButton()->isCompact(), !c.fullRecord);
        EXPECT_EQ(well->showsMoveHint(), c.moveHint);
        // Whatever the width, the well stays within its class bounds.
        EXPECT_GE(well->width(), SearchWell::narrowest);
        EXPECT_LE(well->width(), SearchWell::widest);
        // Nothing overlaps, and the trailing group ends at the bar's inset.
        EXPECT_LE(well->geometry().right(), bar->lensPicker()->x());
        // The picker's right edge stays short of the record button by more than the minimum gap.
        EXPECT_LT(bar->lensPicker()->geometry().right() + TopBar::minimumGap, bar->recordButton()->x());
        // The settings button's right edge is mapped into bar coordinates, so its position is
        // checked however deep it sits.
        EXPECT_EQ(bar->settingsButton()->mapTo(bar, QPoint(bar->settingsButton()->width(), 0)).x(),
                  bar->width() - TopBar::sideInset);
    }
}

// The menu holds three rows, the first "Match System", and the picker's tooltip and symbol follow
// the model's mode.
TEST_F(TopBarTest, TheAppearanceMenuShowsAndSetsTheMode) {
    testing::DemoModel demo;
    AppModel& model = demo.model();
    WorkspaceView view(model);
    AppearancePicker* picker = view.topBar()->appearancePicker();
    model.setAppearanceMode(QStringLiteral("system"));
    EXPECT_EQ(picker->toolTip(), QStringLiteral("Appearance: Match System"));
    EXPECT_EQ(picker->symbol(), QStringLiteral("circle.lefthalf.filled"));
    EXPECT_EQ(picker->accessibleName(), QStringLiteral("Appearance"));
    const QList<QAction*> rows = picker->menu()->actions();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0]->text(), QStringLiteral("Match System"));
    EXPECT_TRUE(rows[0]->isChecked());
    // Triggering the third row sets the model to dark, and the picker's tooltip, symbol and check
    // follow.
    rows[2]->trigger();
    EXPECT_EQ(model.appearanceMode(), QStringLiteral("dark"));
    EXPECT_EQ(picker->toolTip(), QStringLiteral("Appearance: Dark"));
    EXPECT_EQ(picker->symbol(), QStringLiteral("moon"));
    EXPECT_TRUE(rows[2]->isChecked());
    // A mode it does not know shows as the system's.
    picker->setMode(QStringLiteral("sepia"));
    EXPECT_EQ(picker->symbol(), QStringLiteral("circle.lefthalf.filled"));
    EXPECT_EQ(picker->toolTip(), QStringLiteral("Appearance: Match System"));
}

TEST_F(TopBarTest, TheSettingsButtonAsksForTheSettingsWindow) {
    testing::DemoModel demo;
    WorkspaceView view(demo.model());
    // The spy counts emissions of the view's signal, so one click must emit it exactly once.
    QSignalSpy asked(&view, &WorkspaceView::settingsRequested);
    QTest::mouseClick(view.topBar()->settingsButton(), Qt::LeftButton);
    EXPECT_EQ(asked.count(), 1);
    EXPECT_EQ(view.topBar()->settingsButton()->toolTip(), QStringLiteral("Settings"));
}

TEST_F(TopBarTest, AScreenReaderReadsTheBrandOnce) {
    testing::DemoModel demo;
    WorkspaceView view(demo.model());
    int named = 0;
    // The lambda is held in a `std::function` so it can call itself while recursing through the
    // accessible children.
    const std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* node) {
        if (node->text(QAccessible::Name) == QStringLiteral("Quillory")) ++named;
        for (int i = 0; i < node->childCount(); ++i) walk(node->child(i));
    };
    walk(QAccessible::queryAccessibleInterface(view.topBar()));
    // The brand name may appear only once anywhere under the top bar, so a screen reader announces
    // it a single time.
    EXPECT_EQ(named, 1);
}

}  // namespace
}  // namespace quillory
