// Pictures of the whole window with the sidebar, heading, results column and bottom history in
// place, for a person to look at: an empty library, a full one with and without a search, a
// timed pause, each at the opening and at the smallest size; a desktop that refuses; and each
// state in which recording cannot start.
#include "app/look/label.h"
#include "app/model/app_model.h"
#include "app/views/workspace/sidebar/sidebar.h"
#include "app/views/workspace/workspace_view.h"
#include "listed_library.h"
#include "platform/gnome/gnome_screen.h"
#include "support/app/demo_model.h"
#include "support/app/library_trouble.h"
#include "support/view_harness.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillory {
namespace {

class WindowSnapshotTest : public testing::ViewTest {};

TEST_F(WindowSnapshotTest, AnEmptyLibrary) {
    for (const QSize size : {WorkspaceView::openingSize, WorkspaceView::smallestSize}) {
        testing::DemoModel demo({"--snapshot-first-run", "permission"});
        WorkspaceView view(demo.model());
        view.resize(size);
        view.show();
        demo.settle();
        testing::snapshot(&view, QStringLiteral("window_empty_%1").arg(size.width()), 1);
    }
}

TEST_F(WindowSnapshotTest, TheSampleHistoryAtTheSmallestSizeWithAndWithoutASearch) {
    testing::DemoModel demo;
    WorkspaceView view(demo.model());
    view.resize(WorkspaceView::smallestSize);
    view.show();
    demo.settle();
    testing::snapshot(&view, "window_sample_1000", 1);
    demo.model().setQuery(QStringLiteral("sample"));
    demo.advance(0.18);
    testing::snapshot(&view, "window_sample_search_1000", 1);
}

// Many screenshots with longer texts: three-line passages, "Show earlier", a timed pause.
TEST_F(WindowSnapshotTest, AFullLibraryWithASearchAndATimedPause) {
    for (const QSize size : {WorkspaceView::openingSize, WorkspaceView::smallestSize}) {
        testing::ModelFixture fixture;
        testing::plantScreenshots(fixture, 1600, 600);
        AppModel& model = fixture.start();
        WorkspaceView view(model);
        view.resize(size);
        view.show();
        fixture.settle();
        model.resumePause(fixture.clock->now() + 1800);
        model.setDay(std::nullopt);
        model.setQuery(QStringLiteral("report"));
        fixture.advance(0.18);
        model.setSelectedID(model.memories()[3].id);
        testing::snapshot(&view, QStringLiteral("window_search_%1").arg(size.width()), 1);
    }
}

// Recording while the app in front could tell of its password fields but is not on the
// accessibility bus: the status line names it and says what to do, at the smallest size.
TEST_F(WindowSnapshotTest, TheStatusLineSaysHowToBringAnAppOntoTheAccessibilityBus) {
    testing::ModelFixture fixture;
    testing::plantScreenshots(fixture, 40, 400);
    ScreenWindow front;
    front.app = {"org.example.Editor", "Text Editor", 4242, false};
    front.frame = {0, 0, 1200, 800};
    front.title = "notes.txt";
    fixture.screen->setFront(front);
    fixture.passwordFields->answers[4242] = PasswordFocus::absent;
    AppModel& model = fixture.start();
    WorkspaceView view(model);
    view.resize(WorkspaceView::smallestSize);
    view.show();
    fixture.settle();
    model.toggleRecording();
    fixture.settle();
    ASSERT_TRUE(model.status().startsWith(QStringLiteral("Skipped Text Editor: "))) << model.status().toStdString();
    testing::snapshot(&view, QStringLiteral("window_app_not_on_the_bus_1000"), 1);
}

// A desktop where nothing tells whether the screen is locked.
class UntoldLock final : public SessionState {
public:
    bool screenLocked() const override { return false; }
    LockState lockState() const override { return LockState::unknown; }
    bool sessionActive() const override { return true; }
};

// Recording started where the desktop refuses: the status line under the recording dot says
// why in one short sentence, under the first-run step that says it at length, at the smallest
// size. The sentences are the screen layers' own.
TEST_F(WindowSnapshotTest, TheStatusLineSaysWhyEachRefusingDesktopDidNotRecord) {
    const ScreenBackend gnomeBackend{"GNOME", SessionKind::wayland, {}, {}, {}};
    const ScreenBackend wlroots{"wlroots", SessionKind::wayland, {}, {}, {}};
    gnome::ExtensionInfo turnedOff;
    turnedOff.shellAnswered = turnedOff.known = true;
    turnedOff.state = 2;
    turnedOff.version = gnome::extensionVersion();
    struct Case {
        const char* name;
        ScreenChoice desktop;
        std::optional<std::string> reason;  // none: the desktop's off reason, if any
        QString status;
    };
    const std::vector<Case> cases = {
        {"gnome_extension_off", {SessionKind::wayland, "GNOME", &gnomeBackend, {}}, gnome::extensionProblem(turnedOff),
         "Recording did not start: The Quillory extension for GNOME Shell is turned off."},
        {"gnome_refused", {SessionKind::wayland, "GNOME", &gnomeBackend, {}}, gnome::refusedReason(),
         "Recording did not start: The Quillory extension for GNOME Shell refused this program."},
        {"kwin_refused", {SessionKind::wayland, "KDE", nullptr, {WaylandLack::kwinScreenshotsRefused}}, std::nullopt,
         "Recording did not start: KWin refused Quillory its screenshots."},
        {"lock_untold", {SessionKind::wayland, "sway", &wlroots, {}}, std::nullopt,
         "Skipped: Quillory cannot tell whether the screen is locked"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::ModelFixture fixture;
        ModelServices services = fixture.services();
        services.desktop = DesktopFound::describe(c.desktop);
        if (c.desktop.backend == &wlroots) services.session = std::make_shared<UntoldLock>();
        const std::optional<QString> reason =
            c.reason ? std::optional(QString::fromStdString(*c.reason)) : services.desktop.offReason;
        if (reason) fixture.screen->setUnavailable(reason->toStdString());
        AppModel& model = fixture.start(std::move(services));
        WorkspaceView view(model);
        view.resize(WorkspaceView::smallestSize);
        view.show();
        fixture.settle();
        model.toggleRecording();
        // A lock that stays untold is said once the first step has waited for it (two seconds).
        fixture.advance(3);
        const Sidebar* sidebar = view.findChild<Sidebar*>();
        ASSERT_TRUE(sidebar);
        EXPECT_TRUE(sidebar->statusLine()->isVisible());
        EXPECT_EQ(sidebar->statusLine()->text(), c.status);
        testing::snapshot(&view, QStringLiteral("window_refused_%1").arg(QLatin1String(c.name)), 1);
    }
}

// Where recording cannot start, at the opening and the smallest size: the record button
// disabled, the reason under "Recording off"; over a library that cannot be read, the pane says
// so in place of an empty history, also once the error is dismissed.
TEST_F(WindowSnapshotTest, EachStateInWhichRecordingCannotStart) {
    for (const QSize size : {WorkspaceView::openingSize, WorkspaceView::smallestSize}) {
        for (const testing::CannotRecord& state : testing::statesWhereRecordingCannotStart()) {
            SCOPED_TRACE(state.name);
            testing::ModelFixture fixture;
            AppModel& model = testing::startIn(fixture, state);
            WorkspaceView view(model);
            view.resize(size);
            view.show();
            fixture.settle();
            const QString name = QStringLiteral("window_cannot_record_%1_%2")
                                     .arg(QString::fromLatin1(state.name).replace(QLatin1Char(' '), QLatin1Char('_')))
                                     .arg(size.width());
            testing::snapshot(&view, name, 1);
            if (model.whyHistoryIsUnavailable()) {
                model.setErrorMessage(std::nullopt);
                fixture.settle();
                testing::snapshot(&view, name + QStringLiteral("_dismissed"), 1);
            }
        }
    }
}

}  // namespace
}  // namespace quillory
