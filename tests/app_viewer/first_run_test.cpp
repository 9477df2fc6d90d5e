// The first-run steps and the wait for the first screenshot: which step shows (from the model,
// or forced in demo mode), the introduction's wording, the countdown, the buttons, and pictures
// of each step.
#include "app/look/label.h"
#include "app/views/workspace/states/empty_state.h"
#include "app/views/workspace/states/first_run_view.h"
#include "app/views/workspace/states/spaced_text.h"
#include "app/views/workspace/states/waiting_step.h"
#include "app/views/workspace/workspace_view.h"
#include "support/app/model_fixture.h"
#include "viewer_fixture.h"

#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest/QTest>

#include <fstream>

namespace quillory {
namespace {

using Choice = FirstRunView::Choice;

// Builds the Choice a case expects: unless a case says otherwise, it is not switching apps and has
// no due time, so most rows name only the demo line and the step.
Choice chose(bool demoLine, FirstRun step, bool switchingApps = false, std::optional<double> due = std::nullopt) {
    Choice choice;
    choice.demoLine = demoLine;
    choice.step = step;
    choice.switchingApps = switchingApps;
    choice.due = due;
    return choice;
}

// One row of the choice table: the inputs handed to FirstRunView::choose, and the Choice it must
// return.
struct Chosen {
    const char* name;
    bool isDemo;
    std::optional<QString> forced;
    FirstRun modelStep;
    bool waitingForAnotherApp;
    std::optional<double> nextCaptureAt;
    Choice expected;
};

TEST(FirstRunChoice, TheForcedStepTheDemoLineOrTheModelsStep) {
    constexpr double now = 1000;
    // Traced: a demo with no forced name gets the demo line over the done step. A forced known
    // name drops the demo line and takes that step. "Waiting" with a capital W names no step, so
    // the model's ready step shows. A forced "waiting" ignores the model's capture at 5000 and
    // counts to now + 27 = 1027. A forced "self" is waiting with switchingApps set and no due
    // time. Outside demo mode, the model's step, switch flag and next capture pass through
    // unchanged.
    const Chosen cases[] = {
        {"demo without a forced step", true, std::nullopt, FirstRun::ready, false, std::nullopt, chose(true, FirstRun::done)},
        {"demo forced to a step", true, QStringLiteral("reopen"), FirstRun::ready, false, std::nullopt,
         chose(false, FirstRun::reopen)},
        {"a name that names no step keeps the demo line away", true, QStringLiteral("Waiting"), FirstRun::ready, false,
         std::nullopt, chose(false, FirstRun::ready)},
        {"forced waiting counts 27 seconds down", true, QStringLiteral("waiting"), FirstRun::ready, false, 5000.0,
         chose(false, FirstRun::waiting, false, now + 27)},
        {"forced self asks to switch", true, QStringLiteral("self"), FirstRun::ready, false, std::nullopt,
         chose(false, FirstRun::waiting, true, std::nullopt)},
        {"the model's waiting step with its next capture", false, std::nullopt, FirstRun::waiting, false, 1030.0,
         chose(false, FirstRun::waiting, false, 1030.0)},
        {"the model's waiting step in front of itself", false, std::nullopt, FirstRun::waiting, true, 1030.0,
         chose(false, FirstRun::waiting, true, 1030.0)},
        {"the model's permission step", false, std::nullopt, FirstRun::permission, false, std::nullopt,
         chose(false, FirstRun::permission)},
        {"a library with screenshots", false, std::nullopt, FirstRun::done, false, std::nullopt, chose(false, FirstRun::done)},
    };
    for (const Chosen& test : cases) {
        // Labels any failing expectation with the row's name, because every row runs through the
        // same EXPECT.
        SCOPED_TRACE(test.name);
        EXPECT_EQ(FirstRunView::choose(test.isDemo, test.forced, test.modelStep, test.waitingForAnotherApp,
                                       test.nextCaptureAt, now),
                  test.expected);
    }
}

// One row for WaitingStep::message: whether Quillory is in front, the due time, the capture
// interval, and the headline, note and countdown expected.
struct Said {
    const char* name;
    bool switchingApps;
    std::optional<double> due;
    double interval;
    const char* headline;
    const char* note;
    bool countsDown;
};

TEST(WaitingMessage, CountsDownOnlyToACaptureStrictlyAfterNow) {
    constexpr double now = 1000;
    // The note shared by every row that is not switching apps.
    const char* leave = "Leave Quillory running and use your computer as usual.";
    // A countdown appears only when due is strictly after now: 1000 and 999.5 give the plain
    // headline, and 1000.5 counts down. Switching apps never counts down, even with a due time,
    // and its note rounds the interval down to a whole unit: 90 s says "1 minute", 600 says "10
    // minutes", 1 says "1 second".
    const Said cases[] = {
        {"no capture planned", false, std::nullopt, 30, "Taking the first screenshot…", leave, false},
        {"due now", false, now, 30, "Taking the first screenshot…", leave, false},
        {"due a moment ago", false, now - 0.5, 30, "Taking the first screenshot…", leave, false},
        {"due later", false, now + 0.5, 30, "First screenshot in %1", leave, true},
        {"in front of itself, due later", true, now + 20, 30, "Quillory never captures itself.",
         "Switch to another window and the first screenshot follows within 30 seconds.", false},
        {"in front of itself, every minute", true, std::nullopt, 60, "Quillory never captures itself.",
         "Switch to another window and the first screenshot follows within 1 minute.", false},
        {"in front of itself, every 90 seconds", true, std::nullopt, 90, "Quillory never captures itself.",
         "Switch to another window and the first screenshot follows within 1 minute.", false},
        {"in front of itself, every second", true, std::nullopt, 1, "Quillory never captures itself.",
         "Switch to another window and the first screenshot follows within 1 second.", false},
        {"in front of itself, every 10 minutes", true, std::nullopt, 600, "Quillory never captures itself.",
         "Switch to another window and the first screenshot follows within 10 minutes.", false},
    };
    for (const Said& test : cases) {
        SCOPED_TRACE(test.name);
        const WaitingStep::Message message = WaitingStep::message(test.switchingApps, test.due, now, test.interval);
        EXPECT_EQ(message.headline, QString::fromUtf8(test.headline));
        EXPECT_EQ(message.note, QString::fromUtf8(test.note));
        // Only whether a countdown exists is checked here; its text is covered by the next test.
        EXPECT_EQ(message.countdownTo.has_value(), test.countsDown);
    }
}

TEST(WaitingMessage, TheCountdownShowsWholeSecondsRoundedUp) {
    // Seconds round up and then format: 26.2 becomes 27 and shows "0:27", 0.01 shows "0:01". Zero
    // and negative values clamp to "0:00". Hours appear only from 3600 on, so 3725 = 1 h 2 min 5 s
    // shows "1:02:05".
    const std::pair<double, const char*> cases[] = {
        {27, "0:27"}, {26.2, "0:27"}, {0.01, "0:01"}, {0, "0:00"}, {-5, "0:00"},
        {61, "1:01"}, {600, "10:00"}, {3600, "1:00:00"}, {3725, "1:02:05"},
    };
    for (const auto& [seconds, text] : cases) EXPECT_EQ(WaitingStep::countdown(seconds), QString::fromUtf8(text)) << seconds;
}

// Which of the step's pieces show.
enum class Shown { demoLine, unavailable, reopen, start, waiting, nothing };

// Tests the pieces in a fixed order and returns the first one not hidden. The demo line, reopen
// and start pieces are tested through their parent widget, since the expectations treat that
// parent as what gets hidden. isHidden is used because it reports an explicit hide even when the
// view was never shown, where isVisible would be false for everything.
Shown shown(const FirstRunView& view) {
    if (!view.demoLine()->parentWidget()->isHidden()) return Shown::demoLine;
    if (!view.unavailableStep()->isHidden()) return Shown::unavailable;
    if (!view.reopenButton()->parentWidget()->isHidden()) return Shown::reopen;
    if (!view.startButton()->parentWidget()->isHidden()) return Shown::start;
    if (!view.waitingStep()->isHidden()) return Shown::waiting;
    return Shown::nothing;
}

class FirstRunTest : public testing::ViewTest {};

// In demo mode each forced name shows one piece: no name shows the demo line, "permission" shows
// the unavailable step, and both "waiting" and "self" show the wait. "finished" shows the start
// step. The introduction keeps the same default wording in every case.
TEST_F(FirstRunTest, EachForcedStepShowsInDemoMode) {
    const std::pair<std::optional<const char*>, Shown> cases[] = {
        {std::nullopt, Shown::demoLine}, {"permission", Shown::unavailable}, {"reopen", Shown::reopen},
        {"ready", Shown::start},         {"waiting", Shown::waiting},       {"self", Shown::waiting},
        {"finished", Shown::start},
    };
    for (const auto& [forced, expected] : cases) {
        // A row with no forced name is traced as "none".
        SCOPED_TRACE(forced.value_or("none"));
        QStringList arguments;
        // The option and its step name are passed only when the row forces one; otherwise the demo
        // starts with no arguments.
        if (forced) arguments = {QStringLiteral("--snapshot-first-run"), QString::fromUtf8(*forced)};
        testing::DemoModel demo(arguments);
        FirstRunView view(demo.model());
        EXPECT_EQ(shown(view), expected);
        EXPECT_EQ(view.introduction(),
                  QStringLiteral("Quillory checks your screen every 30 seconds, saves a screenshot when something has "
                                 "changed and reads\nthe words in it, all on this computer. Then you can search what "
                                 "you saw."));
    }
}

// The forced wait starts 27 s ahead on the demo model's clock. After 1 s it shows 0:26. After
// another 25.5 s, 0.5 s is left and rounds up to 0:01. Ten seconds later the due time has passed,
// and the headline is expected to stay in countdown form, clamped at 0:00.
TEST_F(FirstRunTest, TheForcedWaitCountsDownOnTheModelsClockAndStopsAtZero) {
    testing::DemoModel demo({QStringLiteral("--snapshot-first-run"), QStringLiteral("waiting")});
    FirstRunView view(demo.model());
    WaitingStep* waiting = view.waitingStep();
    EXPECT_EQ(waiting->headline(), QStringLiteral("First screenshot in 0:27"));
    EXPECT_EQ(waiting->note(), QStringLiteral("Leave Quillory running and use your computer as usual."));
    demo.advance(1);
    EXPECT_EQ(waiting->headline(), QStringLiteral("First screenshot in 0:26"));
    demo.advance(25.5);
    EXPECT_EQ(waiting->headline(), QStringLiteral("First screenshot in 0:01"));
    demo.advance(10);
    EXPECT_EQ(waiting->headline(), QStringLiteral("First screenshot in 0:00"));

    // A forced "self" uses the default 30-second interval in its note.
    testing::DemoModel self({QStringLiteral("--snapshot-first-run"), QStringLiteral("self")});
    FirstRunView selfView(self.model());
    EXPECT_EQ(selfView.waitingStep()->headline(), QStringLiteral("Quillory never captures itself."));
    EXPECT_EQ(selfView.waitingStep()->note(),
              QStringLiteral("Switch to another window and the first screenshot follows within 30 seconds."));
}

// Outside a demo model the snapshot option has no effect: a fresh fixture's model is at the start
// step, with its button enabled.
TEST_F(FirstRunTest, OutsideDemoModeTheOptionIsIgnoredAndTheModelsStepShows) {
    testing::ModelFixture fixture;
    AppModel& model = fixture.start({QStringLiteral("--snapshot-first-run"), QStringLiteral("waiting")});
    FirstRunView view(model);
    EXPECT_EQ(shown(view), Shown::start);
    EXPECT_TRUE(view.startButton()->isEnabled());
    EXPECT_EQ(view.startButton()->text(), QStringLiteral("Start recording"));
}

TEST_F(FirstRunTest, WithoutAnX11SessionTheStepSaysWhyInTheScreensWords) {
    testing::ModelFixture fixture;
    const std::string reason = "Screen recording is not possible in this Wayland session: Quillory records X11 "
                               "displays only. Log in with an X11 (Xorg) session, then reopen Quillory.";
    // The reason is set on the screen before the model starts, and the note repeats it word for
    // word.
    fixture.screen->setUnavailable(reason);
    AppModel& model = fixture.start();
    FirstRunView view(model);
    EXPECT_EQ(shown(view), Shown::unavailable);
    EXPECT_EQ(view.unavailableNote(), QString::fromStdString(reason));
}

TEST_F(FirstRunTest, OnADesktopNoBackendServesTheStepNamesItAndWhatIsMissing) {
    testing::ModelFixture fixture;
    ModelServices services = fixture.services();
    // A Wayland KDE session with no backend (null) and a missing compositor connection; describe
    // composes the off reason, which is then given to the screen so the model reports the same
    // text.
    services.desktop = DesktopFound::describe({SessionKind::wayland, "KDE", nullptr, {WaylandLack::connection}});
    fixture.screen->setUnavailable(services.desktop.offReason->toStdString());
    AppModel& model = fixture.start(std::move(services));
    FirstRunView view(model);
    EXPECT_EQ(shown(view), Shown::unavailable);
    EXPECT_EQ(view.unavailableNote(),
              QStringLiteral("Recording is off: on this desktop Quillory cannot tell which application is in front or "
                             "what else is on screen, so it cannot promise that excluded applications are never "
                             "captured.\nMissing: a connection to the Wayland compositor."));
    // The headline names the desktop and the session kind.
    EXPECT_EQ(view.unavailableHeadline(), QStringLiteral("Desktop found: KDE on Wayland"));
}

// GNOME records through the extension: without it the step names what is missing and how to
// turn it on, at the widest and the narrowest window.
TEST_F(FirstRunTest, OnGnomeWithoutItsExtensionTheStepSaysHowToTurnItOn) {
    testing::ModelFixture fixture;
    ModelServices services = fixture.services();
    // A GNOME backend with empty lists is passed as found and with nothing lacking, so the note
    // comes only from the screen's own message.
    const ScreenBackend gnome{"GNOME", SessionKind::wayland, {}, {}, {}};
    services.desktop = DesktopFound::describe({SessionKind::wayland, "GNOME", &gnome, {}});
    const std::string missing =
        "The Quillory extension for GNOME Shell is not installed, or GNOME Shell has not loaded it yet. Log out and "
        "back in, then turn on Quillory in the Extensions app.";
    fixture.screen->setUnavailable(missing);
    AppModel& model = fixture.start(std::move(services));
    FirstRunView view(model);
    EXPECT_EQ(shown(view), Shown::unavailable);
    EXPECT_EQ(view.unavailableNote(), QString::fromStdString(missing));
    EXPECT_EQ(view.unavailableHeadline(), QStringLiteral("Desktop found: GNOME on Wayland"));
    WorkspaceState state;
    EmptyState empty(model, state);
    empty.setFlags({true, false});
    // Each width is paired with its snapshot name: 776 is the widest and 480 the narrowest the
    // test draws.
    for (const auto& [width, name] : {std::pair{776, "first_run_gnome"}, std::pair{480, "first_run_gnome_narrowest"}}) {
        empty.resize(width, 560);
        // The scrolled column: its wrapping sentences must not hold it taller than they need.
        EXPECT_LE(empty.page()->minimumSizeHint().height(), empty.page()->heightForWidth(width)) << name;
        testing::snapshot(&empty, QString::fromLatin1(name), 1);
    }
}

// KDE Plasma whose KWin tells the windows but keeps its screenshots from this program (not the
// one its installed desktop entry starts): the step says so and what lets KWin allow them,
// not that the desktop cannot tell what is on screen, nor that recording needs KWin.
TEST_F(FirstRunTest, OnPlasmaRefusingItsScreenshotsTheStepSaysWhatLetsKWinAllowThem) {
    testing::ModelFixture fixture;
    ModelServices services = fixture.services();
    // Here the lack is KWin refusing screenshots, which describe turns into a two-line reason.
    services.desktop = DesktopFound::describe({SessionKind::wayland, "KDE", nullptr, {WaylandLack::kwinScreenshotsRefused}});
    fixture.screen->setUnavailable(services.desktop.offReason->toStdString());
    AppModel& model = fixture.start(std::move(services));
    WorkspaceState state;
    EmptyState empty(model, state);
    empty.setFlags({true, false});
    // The step is reached through the empty state that hosts it. The ASSERT stops the test before
    // a null view would be dereferenced.
    const FirstRunView* view = empty.findChild<FirstRunView*>();
    ASSERT_TRUE(view);
    EXPECT_EQ(shown(*view), Shown::unavailable);
    EXPECT_EQ(view->unavailableHeadline(), QStringLiteral("Desktop found: KDE on Wayland"));
    // The note's newline separates the reason from the line that starts with "Missing:", so
    // exactly two lines are expected.
    const QStringList lines = view->unavailableNote().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Recording is off: KWin refused Quillory its screenshots."))) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("start Quillory from the application menu"))) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Missing: KWin's permission to take screenshots"))) << lines[1].toStdString();
    // Only text visible within the empty state counts, so hidden pieces that carry other wording
    // cannot fail the check.
    for (const SpacedText* text : empty.findChildren<SpacedText*>()) {
        if (!text->isVisibleTo(&empty)) continue;
        EXPECT_FALSE(text->text().contains(QStringLiteral("cannot tell which application is in front"))) << text->text().toStdString();
        EXPECT_FALSE(text->text().contains(QStringLiteral("KDE Plasma's KWin"))) << text->text().toStdString();
    }
    for (const auto& [width, name] : {std::pair{776, "first_run_kwin_refused"}, std::pair{480, "first_run_kwin_refused_narrowest"}}) {
        empty.resize(width, 560);
        EXPECT_LE(empty.page()->minimumSizeHint().height(), empty.page()->heightForWidth(width)) << name;
        testing::snapshot(&empty, QString::fromLatin1(name), 1);
    }
}

// Where the desktop does not tell whether the screen is locked, the step to start says that
// nothing is captured then and what lets Quillory know; an X11 session needs no such word.
TEST_F(FirstRunTest, TheReadyStepSaysWhatTheLockNeedsWhereTheDesktopCannotTell) {
    // Only the X11 backend reports the lock state; the wlroots one does not, so Sway gets the lock
    // note.
    const ScreenBackend x11{"X11", SessionKind::x11, {}, {}, {}};
    const ScreenBackend wlroots{"wlroots", SessionKind::wayland, {}, {}, {}};
    const std::pair<const char*, ScreenChoice> cases[] = {
        {"sway", {SessionKind::wayland, "sway", &wlroots, {}}},
        {"x11", {SessionKind::x11, "XFCE", &x11, {}}},
    };
    for (const auto& [name, choice] : cases) {
        SCOPED_TRACE(name);
        testing::ModelFixture fixture;
        ModelServices services = fixture.services();
        services.desktop = DesktopFound::describe(choice);
        AppModel& model = fixture.start(std::move(services));
        WorkspaceState state;
        EmptyState empty(model, state);
        empty.setFlags({true, false});
        empty.resize(776, 560);
        const FirstRunView* view = empty.findChild<FirstRunView*>();
        ASSERT_TRUE(view);
        ASSERT_EQ(shown(*view), Shown::start);
        // The case is told apart by the backend's address, not its name.
        const bool tellsLock = choice.backend == &x11;
        // The lock note is hidden exactly when the backend is the X11 one.
        EXPECT_EQ(view->lockNote()->isHidden(), tellsLock);
        if (tellsLock) continue;
        EXPECT_TRUE(view->lockNote()->text().startsWith(
            QStringLiteral("Quillory captures nothing while it cannot tell whether the screen is locked.")));
        // Even with the extra note, the step must fit in 480 pixels at width 776.
        EXPECT_LE(empty.heightForWidth(776), 480);
        testing::snapshot(&empty, QStringLiteral("first_run_ready_lock_unknown"), 1);
        empty.resize(480, 560);
        testing::snapshot(&empty, QStringLiteral("first_run_ready_lock_unknown_narrowest"), 1);
    }
}

// Where the desktop does not tell where Quillory's windows are, the step to start and the wait
// for the first screenshot say in one sentence that an open Quillory window stops recording;
// where the compositor tells it (Sway), nothing is said.
TEST_F(FirstRunTest, TheStepsSayAnOpenWindowStopsRecordingWhereTheDesktopCannotPlaceIt) {
    const ScreenBackend wlroots{"wlroots", SessionKind::wayland, {}, {}, {}};
    const ScreenChoice labwc{SessionKind::wayland, "labwc", &wlroots, {}};
    const QString sentence = QStringLiteral("This desktop does not tell Quillory where its own windows are, so nothing "
                                            "is recorded while a Quillory window is open; close or minimise it to record.");
    // labwc is the desktop in both passes; only the OwnWindows value handed to describe decides
    // whether the sentence shows, and only shown does.
    for (const OwnWindows own : {OwnWindows::shown, OwnWindows::paintedOver}) {
        const bool says = own == OwnWindows::shown;
        SCOPED_TRACE(says ? "a desktop that does not place windows" : "Sway, which places them");
        testing::ModelFixture fixture;
        ModelServices services = fixture.services();
        services.desktop = DesktopFound::describe(labwc, own);
        AppModel& model = fixture.start(std::move(services));
        WorkspaceState state;
        EmptyState empty(model, state);
        empty.setFlags({true, false});
        empty.resize(776, 640);
        const FirstRunView* view = empty.findChild<FirstRunView*>();
        ASSERT_TRUE(view);
        ASSERT_EQ(shown(*view), Shown::start);
        EXPECT_EQ(view->ownWindowsNote()->isHidden(), !says);
        if (!says) continue;
        EXPECT_EQ(view->ownWindowsNote()->text(), sentence);
        testing::snapshot(&empty, QStringLiteral("first_run_ready_own_windows"), 1);
        empty.resize(480, 640);
        testing::snapshot(&empty, QStringLiteral("first_run_ready_own_windows_narrowest"), 1);

        // Starting recording moves the same view to the wait. The sentence must stay there too,
        // and the narrowest page must still not be held taller than it needs.
        model.toggleRecording();
        ASSERT_EQ(view->choice().step, FirstRun::waiting);
        EXPECT_FALSE(view->ownWindowsNote()->isHidden());
        EXPECT_LE(empty.page()->minimumSizeHint().height(), empty.page()->heightForWidth(480));
        testing::snapshot(&empty, QStringLiteral("first_run_waiting_own_windows_narrowest"), 1);
    }
}

TEST_F(FirstRunTest, StartIsDisabledWithoutALibrary) {
    testing::ModelFixture fixture;
    // A file written where the library folder belongs makes the library unavailable, so the start
    // step shows with its button disabled.
    std::ofstream(fixture.library()) << "a file where the library folder belongs";
    AppModel& model = fixture.start();
    ASSERT_EQ(model.libraryState(), AppModel::LibraryState::unavailable);
    FirstRunView view(model);
    EXPECT_EQ(shown(view), Shown::start);
    EXPECT_FALSE(view.startButton()->isEnabled());
}

TEST_F(FirstRunTest, StartThenStopRecording) {
    testing::ModelFixture fixture;
    AppModel& model = fixture.start();
    FirstRunView view(model);
    // Clicking start only asks the model to record; settle lets it begin before the wait is
    // expected.
    QTest::mouseClick(view.startButton(), Qt::LeftButton);
    fixture.settle();
    ASSERT_TRUE(model.isRecording());
    EXPECT_EQ(shown(view), Shown::waiting);
    QPushButton* stop = view.waitingStep()->stopButton();
    EXPECT_EQ(stop->text(), QStringLiteral("Stop recording"));
    // Stopping takes effect without settling, and the start step returns at once.
    QTest::mouseClick(stop, Qt::LeftButton);
    EXPECT_FALSE(model.isRecording());
    EXPECT_EQ(shown(view), Shown::start);
}

// One row of introduction wording: the interval in seconds, whether unchanged screens are skipped,
// and the exact text with its line break.
struct Wording {
    double interval;
    bool skipsUnchanged;
    const char* introduction;
};

// One view follows setting changes without being rebuilt. Without skipping it says "saves a
// screenshot every …"; with skipping it says "checks your screen every …". The interval rounds
// down to a whole unit: 90 s reads "every minute", and 300 reads "every 5 minutes".
TEST_F(FirstRunTest, TheIntroductionSaysWhatTheSettingsDo) {
    const Wording cases[] = {
        {1, false, "Quillory saves a screenshot every second, reads the words in it, and keeps\nall of it on this "
                   "computer. Then you can search what you saw."},
        {45, false, "Quillory saves a screenshot every 45 seconds, reads the words in it, and keeps\nall of it on this "
                    "computer. Then you can search what you saw."},
        {90, true, "Quillory checks your screen every minute, saves a screenshot when something has changed and "
                   "reads\nthe words in it, all on this computer. Then you can search what you saw."},
        {300, true, "Quillory checks your screen every 5 minutes, saves a screenshot when something has changed and "
                    "reads\nthe words in it, all on this computer. Then you can search what you saw."},
    };
    testing::ModelFixture fixture;
    AppModel& model = fixture.start();
    FirstRunView view(model);
    for (const Wording& wording : cases) {
        SCOPED_TRACE(wording.interval);
        model.setInterval(wording.interval);
        model.setSkipsUnchangedScreens(wording.skipsUnchanged);
        EXPECT_EQ(view.introduction(), QString::fromUtf8(wording.introduction));
    }
}

// A pane too low for the step scrolls it whole instead of squeezing or cutting it; where it
// fits it stays centred, and the scrolling itself is no Tab stop.
TEST_F(FirstRunTest, APaneTooLowForTheStepScrollsIt) {
    // The permission step is the piece drawn in the scroll area here.
    testing::DemoModel demo({QStringLiteral("--snapshot-first-run"), QStringLiteral("permission")});
    WorkspaceState state;
    EmptyState empty(demo.model(), state);
    empty.setFlags({true, false});
    auto* scroll = empty.findChild<QScrollArea*>();
    ASSERT_TRUE(scroll);
    // The scroll area itself takes no keyboard focus, so Tab passes over it to the step's
    // controls.
    EXPECT_EQ(scroll->focusPolicy(), Qt::NoFocus);
    empty.resize(776, 560);
    // Showing the pane and processing events lets the layouts assign real geometry before it is
    // measured.
    empty.show();
    QCoreApplication::processEvents();
    // At 560 pixels tall the step fits, so the scroll bar has no range.
    EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0);
    const QRect step = empty.firstRun()->geometry();
    // The step is centred: the space above it equals the space below within one pixel. bottom() is
    // top + height - 1, hence the extra 1.
    EXPECT_NEAR(step.top(), empty.page()->height() - step.bottom() - 1, 1);

    // At 200 pixels tall the step no longer fits: the scroll bar gains a range, while the page and
    // step keep at least their height for their width, so nothing is squeezed.
    empty.resize(776, 200);
    QCoreApplication::processEvents();
    QWidget* page = empty.page();
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
    EXPECT_GE(page->height(), page->heightForWidth(page->width()));
    EXPECT_GE(empty.firstRun()->height(), empty.firstRun()->heightForWidth(empty.firstRun()->width()));
}

// Each step as the empty state shows it, and the whole window over an empty library.
TEST_F(FirstRunTest, Looks) {
    // Each forced step is drawn at the standard size and must fit in 480 pixels.
    for (const char* step : {"permission", "reopen", "ready", "waiting", "self"}) {
        testing::DemoModel demo({QStringLiteral("--snapshot-first-run"), QString::fromUtf8(step)});
        WorkspaceState state;
        EmptyState empty(demo.model(), state);
        empty.setFlags({true, false});
        empty.resize(776, 560);
        // Wrapping sentences must not hold the pane (and so the window) taller than they need.
        // (Measured on the scrolled column: the pane itself scrolls what does not fit.)
        EXPECT_LE(empty.page()->minimumSizeHint().height(), empty.page()->heightForWidth(776)) << step;
        EXPECT_LE(empty.page()->heightForWidth(776), 480) << step;
        testing::snapshot(&empty, QStringLiteral("first_run_%1").arg(QString::fromUtf8(step)), 1);
        // Only the permission step is also drawn at the narrowest width.
        if (QString::fromUtf8(step) == QLatin1String("permission")) {
            empty.resize(480, 560);
            testing::snapshot(&empty, QStringLiteral("first_run_narrowest"), 1);
        }
    }
    // A demo model without arguments shows the demo line over an empty library.
    testing::DemoModel demo;
    WorkspaceState state;
    EmptyState empty(demo.model(), state);
    empty.setFlags({true, false});
    empty.resize(776, 560);
    testing::snapshot(&empty, QStringLiteral("first_run_demo"), 1);
}

}  // namespace
}  // namespace quillory
