// What keeps a screen from being recorded: each guard before the grab and each check after
// it, with the status or error it leaves, and the failures that stop recording.
#include "capture_support.h"

#include "core/store/save_steps.h"
#include "core/store/history_store_testing.h"
#include "core/store/store_error.h"
#include "store/history_store_test_support.h"

#include <QSignalSpy>
#include <QThread>

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <system_error>

namespace quillory {
namespace {

using testing::CaptureFixture;
using testing::Database;
using testing::windowOf;

// No exclusion is set for this application in any test below, yet the cases expect it to be
// skipped, so it is excluded by default.
const ScreenApp keepass{"org.keepassxc.KeePassXC", "KeePassXC", 77, false};
const ScreenApp quillory{"quillory", "Quillory", 1, true};

// One row of the table: how to set up the fixture after the first kept screen, and what the next
// step must then leave behind.
struct GuardCase {
    const char* name;
    std::function<void(CaptureFixture&)> setUp;
    QString status;  // empty: "Recording is off"
    bool recording;
    std::optional<QString> error;
    // Counted from the baseline taken after the first kept screen. 0 means the guard acted before
    // any picture was taken; 1 means a picture was taken and then thrown away.
    int grabs;  // screenshots taken by the step
};

TEST(CaptureGuards, EachGuardSkipsOrStopsWithItsOwnWords) {
    // The status the model shows when it is not recording; a case that stops recording expects it.
    const QString off = AppModel::idleStatus();
    const std::vector<GuardCase> cases = {
        {"the screen cannot be recorded any more",
         [](CaptureFixture& c) {
             // An unavailable screen ends recording: the given reason becomes the error message,
             // and the step takes no picture.
             c.fixture.screen->setUnavailable("Screen recording is not possible in this Wayland session.");
         },
         off, false, QStringLiteral("Screen recording is not possible in this Wayland session."), 0},
        {"the screen is locked", [](CaptureFixture& c) { c.lock->locked = true; },
         QStringLiteral("Paused when the screen locked"), false, std::nullopt, 0},
        {"the display sleeps", [](CaptureFixture& c) { c.fixture.screen->setDisplayAsleep(true); },
         QStringLiteral("Skipped while the display is asleep"), true, std::nullopt, 0},
        {"no window is active", [](CaptureFixture& c) { c.fixture.screen->deactivate(); },
         QStringLiteral("Waiting for an active application"), true, std::nullopt, 0},
        {"the active window names no application",
         [](CaptureFixture& c) { c.fixture.screen->setFront(windowOf({}, WindowKind::normal, {0, 0, 500, 500})); },
         QStringLiteral("Waiting for an active application"), true, std::nullopt, 0},
        {"this application is in front",
         [](CaptureFixture& c) {
             // The front window belongs to this application itself, so the step waits for another
             // application and stays recording.
             c.fixture.screen->setFront(
                 windowOf({"quillory", "Quillory", 1, true}, WindowKind::normal, {0, 0, 900, 700}, "Quillory"));
         },
         AppModel::quilloryIsInFront(), true, std::nullopt, 0},
        {"the front application is excluded",
         [](CaptureFixture& c) { c.fixture.screen->setFront(windowOf(keepass, WindowKind::normal, {0, 0, 900, 700})); },
         QStringLiteral("Skipped an excluded app"), true, std::nullopt, 0},
        {"someone holds the keyboard", [](CaptureFixture& c) { c.fixture.screen->setSecureInput(true); },
         AppModel::secureInputSkipped(), true, std::nullopt, 0},
        {"a password field of the front application has the focus",
         [](CaptureFixture& c) { c.fixture.passwordFields->answers[4242] = PasswordFocus::password; },
         AppModel::secureInputSkipped(), true, std::nullopt, 1},
        {"the front application does not answer the password question in time",
         [](CaptureFixture& c) { c.fixture.passwordFields->answers[4242] = PasswordFocus::unknown; },
         QStringLiteral("Skipped Editor: it did not answer in time whether a password field has the focus"), true,
         std::nullopt, 1},
        {"no control of the front window says it has the focus",
         [](CaptureFixture& c) { c.fixture.passwordFields->answers[4242] = PasswordFocus::unfocused; },
         QStringLiteral("Skipped Editor: no control in its window has the keyboard focus; click into it"), true,
         std::nullopt, 1},
        {"the front window names no process that can be asked",
         [](CaptureFixture& c) { c.fixture.passwordFields->answers[4242] = PasswordFocus::unnamed; },
         QStringLiteral("Skipped Editor: Quillory cannot find the program that shows it to ask about password fields; if it "
                        "was open before recording began, quit it (every window of it) and start it again"),
         true, std::nullopt, 1},
        {"the front application could tell of its password fields but joins the accessibility bus only when started again",
         [](CaptureFixture& c) { c.fixture.passwordFields->answers[4242] = PasswordFocus::absent; },
         QStringLiteral("Skipped Editor: quit it (every window of it) and start it again so that it can be asked about "
                        "password fields"),
         true, std::nullopt, 1},
        {"the front application joins the accessibility bus once something is typed in it",
         [](CaptureFixture& c) { c.fixture.passwordFields->answers[4242] = PasswordFocus::absentUntilTyping; },
         QStringLiteral("Skipped Editor: type something in it so that it can be asked about password fields"), true,
         std::nullopt, 1},
        {"the front application shows its focus only on a page around it, set before anyone could see it",
         [](CaptureFixture& c) { c.fixture.passwordFields->answers[4242] = PasswordFocus::untold; },
         QStringLiteral("Skipped Editor: Quillory cannot tell yet where the keyboard focus is in it; switch to another "
                        "window and back, or move the focus with Tab"),
         true, std::nullopt, 1},
        {"the focus moves into a password field during the grab",
         [](CaptureFixture& c) { c.fixture.passwordFields->movedInto.insert(4242); }, AppModel::secureInputSkipped(), true,
         std::nullopt, 1},
        {"a menu of an excluded application is on screen",
         [](CaptureFixture& c) { c.fixture.screen->addWindow(windowOf(keepass, WindowKind::menu, {1500, 900, 200, 300})); },
         QStringLiteral("Skipped: an excluded app is visible"), true, std::nullopt, 0},
        {"an excluded pop-up opens during the grab",
         [](CaptureFixture& c) {
             // The pop-up appears only while the grab runs, so the checks made before the grab
             // pass and only the check after the grab can catch it (hence one grab).
             c.fixture.screen->duringNextGrab(
                 [](testing::FakeScreen& s) { s.addWindow(windowOf(keepass, WindowKind::other, {1600, 0, 300, 100})); });
         },
         QStringLiteral("Skipped: an excluded app is visible"), true, std::nullopt, 1},
        {"a password prompt grabs the keyboard during the grab",
         [](CaptureFixture& c) { c.fixture.screen->duringNextGrab([](testing::FakeScreen& s) { s.setSecureInput(true); }); },
         AppModel::secureInputSkipped(), true, std::nullopt, 1},
        {"the screen locks during the grab",
         [](CaptureFixture& c) {
             // The lambda holds its own pointer to the lock and flips it in the middle of the
             // grab. The check after the grab pauses recording, even though the picture was
             // already taken.
             c.fixture.screen->duringNextGrab([lock = c.lock](testing::FakeScreen&) { lock->locked = true; });
         },
         QStringLiteral("Paused when the screen locked"), false, std::nullopt, 1},
        {"a window on screen names no application",
         [](CaptureFixture& c) { c.fixture.screen->addWindow(windowOf({}, WindowKind::menu, {1500, 900, 200, 300})); },
         QStringLiteral("Skipped: a window on screen does not say which app it belongs to"), true, std::nullopt, 0},
        {"a window that names nobody opens during the grab",
         [](CaptureFixture& c) {
             c.fixture.screen->duringNextGrab(
                 [](testing::FakeScreen& s) { s.addWindow(windowOf({}, WindowKind::tooltip, {10, 10, 100, 30})); });
         },
         QStringLiteral("Skipped: a window on screen does not say which app it belongs to"), true, std::nullopt, 1},
        {"our window is on screen and the screen can neither leave it out nor cover it",
         [](CaptureFixture& c) {
             // With own windows reported as shown, a Quillory window on screen cannot be kept out
             // of the picture, so the step is skipped before grabbing.
             c.fixture.screen->setOwnWindows(OwnWindows::shown);
             c.fixture.screen->addWindow(windowOf(quillory, WindowKind::normal, {1300, 100, 400, 300}));
         },
         QStringLiteral("Skipped while a Quillory window is on the screen"), true, std::nullopt, 0},
        {"nothing tells whether the screen is locked", [](CaptureFixture& c) { c.lock->unknown = true; },
         QStringLiteral("Skipped: Quillory cannot tell whether the screen is locked"), true, std::nullopt, 0},
        {"the lock state is lost during the grab",
         [](CaptureFixture& c) {
             c.fixture.screen->duringNextGrab([lock = c.lock](testing::FakeScreen&) { lock->unknown = true; });
         },
         QStringLiteral("Skipped: Quillory cannot tell whether the screen is locked"), true, std::nullopt, 1},
        {"a dialog of the front application takes the focus during the grab",
         [](CaptureFixture& c) {
             // Same application, new front window: the status speaks of a changed front window
             // rather than an app switch.
             c.fixture.screen->duringNextGrab([](testing::FakeScreen& s) {
                 s.setFront(windowOf(testing::editorWindow().app, WindowKind::dialog, {300, 300, 400, 200}));
             });
         },
         QStringLiteral("Skipped a screen while the front window changed"), true, std::nullopt, 1},
        {"another application comes to the front during the grab",
         [](CaptureFixture& c) {
             // A different application in front after the grab gets the app-switch wording
             // instead.
             c.fixture.screen->duringNextGrab([](testing::FakeScreen& s) {
                 s.setFront(windowOf({"org.example.Mail", "Mail", 31, false}, WindowKind::normal, {0, 0, 800, 600}));
             });
         },
         QStringLiteral("Skipped a screen during an app switch"), true, std::nullopt, 1},
        {"the grab fails",
         [](CaptureFixture& c) { c.fixture.screen->failNextScreenshot("The X server refused the picture."); }, off,
         false, QStringLiteral("Capture stopped: The X server refused the picture."), 0},
        {"the desktop refuses the picture because the screen locked meanwhile",
         [](CaptureFixture& c) { c.fixture.screen->lockDuringNextScreenshot(); },
         QStringLiteral("Paused when the screen locked"), false, std::nullopt, 0},
        {"no display is there", [](CaptureFixture& c) { c.fixture.screen->setDisplays({}); }, off, false,
         QStringLiteral("Capture stopped: No display is available. Check your display connection and try again."), 0},
        {"the text cannot be read", [](CaptureFixture& c) { c.recognizer->fails = true; }, off, false,
         QStringLiteral("Capture stopped: The text could not be read."), 1},
    };
    // Each case gets a fresh fixture, so no guard state carries over between cases.
    for (const GuardCase& c : cases) {
        SCOPED_TRACE(c.name);
        CaptureFixture capture;
        capture.showEditor();
        AppModel& model = capture.start();
        model.toggleRecording();
        capture.fixture.settle();
        // The first screen is kept before the guard is set up, so the one row here is the baseline
        // and any further row would come from the guarded step.
        ASSERT_EQ(capture.rows().size(), 1u);
        // Pictures taken so far, subtracted below so that only the guarded step's grabs are
        // compared.
        const int grabs = capture.fixture.screen->screenshotsTaken();

        c.setUp(capture);
        // 500 white cells differ from the first screen in every change mode, so a missing row
        // comes from the guard and not from the change test.
        capture.paint(500);  // a screen that would be kept
        // The next step runs within these 30 seconds; every expectation below depends on it.
        capture.fixture.advance(30);

        EXPECT_EQ(model.status(), c.status.isEmpty() ? off : c.status);
        EXPECT_EQ(model.isRecording(), c.recording);
        EXPECT_EQ(model.errorMessage(), c.error);
        EXPECT_EQ(capture.fixture.screen->screenshotsTaken() - grabs, c.grabs);
        EXPECT_EQ(capture.rows().size(), 1u);
        // Whatever the guard did, the step must have finished: it is neither capturing nor saving.
        EXPECT_FALSE(model.isCapturing());
        EXPECT_FALSE(model.isSaving());
    }
}

// Right after start the session has not yet said whether the screen is locked: the first
// step waits a little for its answer, takes no picture meanwhile, and only a silence that
// lasts says that the lock cannot be told.
TEST(CaptureGuards, TheFirstStepWaitsForTheSessionToTellTheLock) {
    // The status that only a silence that lasts may publish; the answered cases must never show
    // it, not even briefly.
    const QString cannotTell = QStringLiteral("Skipped: Quillory cannot tell whether the screen is locked");
    struct Case {
        const char* name;
        std::optional<bool> answer;  // locked or not, 0.5 s after recording starts; none: never
        QString status;              // empty: "Saved at …"
        bool recording;
        int grabs;
    };
    const Case cases[] = {
        {"the session says unlocked", false, {}, true, 1},
        {"the session says locked", true, QStringLiteral("Paused when the screen locked"), false, 0},
        {"the session never says", std::nullopt, cannotTell, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CaptureFixture capture;
        capture.showEditor();
        // Set before start(), so the very first step finds the lock state unknown.
        capture.lock->unknown = true;
        AppModel& model = capture.start();
        QStringList statuses;
        // Records every published status, because the final status alone would hide a brief
        // "cannot tell".
        QObject::connect(&model, &AppModel::statusChanged, [&] { statuses << model.status(); });
        if (c.answer) {
            // Runs on the fake clock at 0.5 s. It sets locked before clearing unknown, so the
            // state read next is the answer given.
            capture.fixture.clock->schedule(0.5, [lock = capture.lock, locked = *c.answer] {
                lock->locked = locked;
                lock->unknown = false;
            });
        }

        model.toggleRecording();
        // 0.4 s is before the answer, so the step must still be waiting quietly, with no picture
        // taken.
        capture.fixture.advance(0.4);
        EXPECT_EQ(model.status(), QStringLiteral("Waiting for your next screen")) << "nothing said while it waits";
        EXPECT_EQ(capture.fixture.screen->screenshotsTaken(), 0);
        // Reaches 2.4 s in all. An answer at 0.5 s lets the step go on, while a session that never
        // answers is silent long enough to be reported as such.
        capture.fixture.advance(2);

        if (c.status.isEmpty()) {
            EXPECT_TRUE(model.status().startsWith(QStringLiteral("Saved at "))) << model.status().toStdString();
        } else {
            EXPECT_EQ(model.status(), c.status);
        }
        EXPECT_EQ(model.isRecording(), c.recording);
        EXPECT_EQ(capture.fixture.screen->screenshotsTaken(), c.grabs);
        // Each picture taken here is also kept, so the row count equals the grab count.
        EXPECT_EQ(capture.rows().size(), static_cast<std::size_t>(c.grabs));
        // "Cannot tell" may appear only in the case with no answer.
        EXPECT_EQ(statuses.contains(cannotTell), !c.answer) << statuses.join(QStringLiteral(" | ")).toStdString();
        EXPECT_FALSE(model.isCapturing());
    }
}

// A screen that notes every question asked of it on the GUI thread.
class GuiThreadWatch final : public testing::FakeScreen {
public:
    // Each override passes the real fake's answer through note(), so behaviour is unchanged and
    // only the calling thread is recorded.
    std::vector<ScreenDisplay> displays() override { return note("displays", FakeScreen::displays()); }
    std::vector<ScreenWindow> windows() override { return note("windows", FakeScreen::windows()); }
    std::optional<ScreenWindow> frontWindow() override { return note("frontWindow", FakeScreen::frontWindow()); }
    Screenshot screenshot(const ScreenDisplay& display) override { return note("screenshot", FakeScreen::screenshot(display)); }
    bool secureInputActive() override { return note("secureInputActive", FakeScreen::secureInputActive()); }
    bool displayAsleep() override { return note("displayAsleep", FakeScreen::displayAsleep()); }

    // Returns a copy taken under the lock, because worker threads may still be calling note().
    std::vector<std::string> onGuiThread() const {
        std::lock_guard lock(mutex_);
        return asked_;
    }

private:
    template <typename T>
    T note(const char* question, T answer) {
        // Only calls made on the application's main thread are recorded; calls from worker threads
        // pass through unrecorded.
        if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
            std::lock_guard lock(mutex_);
            asked_.push_back(question);
        }
        return answer;
    }
    // Mutable so that the const onGuiThread() can still take the lock.
    mutable std::mutex mutex_;
    std::vector<std::string> asked_;
};

TEST(CaptureGuards, NoQuestionToTheScreenWaitsOnTheGuiThread) {
    CaptureFixture capture;
    const auto screen = std::make_shared<GuiThreadWatch>();
    // Replaces the fixture's screen before start(), so the model only ever asks the watching
    // screen.
    capture.useScreen(screen);
    capture.showEditor();
    AppModel& model = capture.start();
    model.toggleRecording();
    capture.fixture.settle();
    ASSERT_EQ(capture.rows().size(), 1u);
    // The two steps that follow take different paths: one skipped for secure input, one for a
    // sleeping display. Together they cover the questions asked before a grab.
    capture.fixture.screen->setSecureInput(true);
    capture.fixture.advance(30);
    capture.fixture.screen->setSecureInput(false);
    capture.fixture.screen->setDisplayAsleep(true);
    capture.fixture.advance(30);
    EXPECT_EQ(model.status(), "Skipped while the display is asleep");
    // An empty list means every question, including the ones behind both skips, was asked off the
    // GUI thread.
    EXPECT_EQ(screen->onGuiThread(), std::vector<std::string>{});
}

// The editor in front and recording, its first screen kept.
AppModel& recordingTheEditor(CaptureFixture& capture) {
    capture.showEditor();
    AppModel& model = capture.start();
    model.toggleRecording();
    capture.fixture.settle();
    // EXPECT and not ASSERT, since gtest's ASSERT can only return from a function returning void.
    EXPECT_EQ(capture.rows().size(), 1u);
    return model;
}

// Password managers as their windows name them when no desktop entry is installed (an
// AppImage, a build of one's own): the id is the first name lower-cased.
TEST(CaptureGuards, PasswordManagersWithoutADesktopEntryAreExcludedByDefault) {
    // Each manager gives names beyond its id in the last field; the Secrets id is lower-case,
    // while its window names mix cases.
    const std::vector<ScreenApp> managers = {
        {"keepassxc", "KeePassXC", 77, false, {"keepassxc", "KeePassXC"}},
        {"seahorse", "Seahorse", 78, false, {"seahorse", "Seahorse"}},
        {"org.gnome.world.secrets", "Secrets", 79, false, {"org.gnome.World.Secrets", "secrets", "Org.gnome.World.Secrets"}},
    };
    struct Where {
        const char* what;
        std::function<void(CaptureFixture&, const ScreenApp&)> show;
        QString status;
    };
    // Three places where an excluded application can show up: in front, as a menu before the grab,
    // and as a pop-up during it.
    const std::vector<Where> places = {
        {"in front",
         [](CaptureFixture& c, const ScreenApp& app) {
             c.fixture.screen->setFront(windowOf(app, WindowKind::normal, {0, 0, 900, 700}));
         },
         QStringLiteral("Skipped an excluded app")},
        {"its menu on screen",
         [](CaptureFixture& c, const ScreenApp& app) {
             c.fixture.screen->addWindow(windowOf(app, WindowKind::menu, {1500, 900, 200, 300}));
         },
         QStringLiteral("Skipped: an excluded app is visible")},
        {"a pop-up during the grab",
         [](CaptureFixture& c, const ScreenApp& app) {
             c.fixture.screen->duringNextGrab(
                 [app](testing::FakeScreen& s) { s.addWindow(windowOf(app, WindowKind::other, {1600, 0, 300, 100})); });
         },
         QStringLiteral("Skipped: an excluded app is visible")},
    };
    // Three managers in three places give nine fresh fixtures, each starting from one kept editor
    // screen.
    for (const ScreenApp& manager : managers) {
        for (const Where& where : places) {
            SCOPED_TRACE(manager.name + ", " + where.what);
            CaptureFixture capture;
            AppModel& model = recordingTheEditor(capture);

            where.show(capture, manager);
            capture.paint(500);
            capture.fixture.advance(30);
            EXPECT_EQ(model.status(), where.status);
            EXPECT_EQ(capture.rows().size(), 1u) << "nothing stored";
        }
    }
}

// The owner's list is matched in any letter case against every name a window gives.
TEST(CaptureGuards, AnExclusionMatchesAnyNameOfTheWindowInAnyLetterCase) {
    // The id is lower-case, while the other names differ in case and spelling. Each exclusion
    // below must still match one of these names.
    const ScreenApp vault{"org.example.vault", "Vault", 80, false, {"org.example.Vault", "vault-bin", "Vault-bin"}};
    for (const QString& exclusion : {QStringLiteral("ORG.EXAMPLE.VAULT"), QStringLiteral("org.example.Vault"),
                                     QStringLiteral("vault-bin"), QStringLiteral("VAULT-BIN")}) {
        SCOPED_TRACE(exclusion.toStdString());
        CaptureFixture capture;
        AppModel& model = recordingTheEditor(capture);
        // Only this one name is excluded here, so a skip must come from matching it.
        model.setExcludedBundles({exclusion});

        capture.fixture.screen->setFront(windowOf(vault, WindowKind::normal, {0, 0, 900, 700}));
        capture.paint(500);
        capture.fixture.advance(30);
        EXPECT_EQ(model.status(), QStringLiteral("Skipped an excluded app"));
        EXPECT_EQ(capture.rows().size(), 1u);
    }
}

// The question names the front window's process, its application's names and its title (a
// window that names no process is found by them), and the focus is followed while recording.
TEST(CaptureGuards, ThePasswordQuestionNamesTheFrontWindowAndTheFocusIsFollowedWhileRecording) {
    CaptureFixture capture;
    const ScreenApp editor{"org.example.editor", "Editor", 4242, false, {"editor", "Editor"}};
    capture.fixture.screen->activate(
        capture.fixture.screen->addWindow(windowOf(editor, WindowKind::normal, {0, 0, 1200, 800}, "notes.txt")));
    capture.start();
    // Focus is watched only while recording: not before the first toggle, and no longer after the
    // second.
    EXPECT_FALSE(capture.fixture.passwordFields->watching);
    capture.model().toggleRecording();
    EXPECT_TRUE(capture.fixture.passwordFields->watching);
    capture.fixture.settle();
    ASSERT_EQ(capture.fixture.passwordFields->windowsAsked.size(), 1u);
    const FrontWindow& asked = capture.fixture.passwordFields->windowsAsked.front();
    EXPECT_EQ(asked.pid, 4242);
    // The question lists the application id first, then the window's other names in the order it
    // gives them.
    EXPECT_EQ(asked.appNames, (std::vector<std::string>{"org.example.editor", "editor", "Editor"}));
    EXPECT_EQ(asked.title, "notes.txt");
    EXPECT_EQ(capture.rows().size(), 1u);
    capture.model().toggleRecording();
    EXPECT_FALSE(capture.fixture.passwordFields->watching);
}

// A window of a program run on another machine tells its focus only there: it is skipped, saying
// so, and no application here is asked about it, not even one whose window bears its title.
TEST(CaptureGuards, AWindowOfAnotherMachineIsSkippedWithoutAskingAnyApplicationHere) {
    CaptureFixture capture;
    // Pid 0 and marked remote: nothing on this machine could answer for the window.
    ScreenApp remote{"xterm", "XTerm", 0, false, {"xterm", "XTerm"}};
    remote.remote = true;
    capture.fixture.screen->activate(
        capture.fixture.screen->addWindow(windowOf(remote, WindowKind::normal, {0, 0, 1200, 800}, "user@elsewhere: ~")));
    AppModel& model = capture.start();
    model.toggleRecording();
    capture.fixture.settle();
    // No application was asked, not even one here whose window carries a matching title.
    EXPECT_TRUE(capture.fixture.passwordFields->windowsAsked.empty());
    EXPECT_TRUE(capture.rows().empty());
    EXPECT_EQ(model.status(), "Skipped XTerm: it runs on another computer, where Quillory cannot ask it about password fields");
}

// A window whose process here cannot be told (its X client and the process it names disagree) is
// skipped as one of another machine is: no application here answers for it.
TEST(CaptureGuards, AWindowWhoseProcessCannotBeToldIsSkippedWithoutAskingAnyApplicationHere) {
    CaptureFixture capture;
    // Same names as the local editor, but with pid 0 and an unknown process, so matching by name
    // must not be used to ask anyone.
    ScreenApp unknown{"org.example.editor", "Editor", 0, false, {"editor", "Editor"}};
    unknown.processUnknown = true;
    capture.fixture.screen->activate(
        capture.fixture.screen->addWindow(windowOf(unknown, WindowKind::normal, {0, 0, 1200, 800}, "notes.txt")));
    AppModel& model = capture.start();
    model.toggleRecording();
    capture.fixture.settle();
    EXPECT_TRUE(capture.fixture.passwordFields->windowsAsked.empty());
    EXPECT_TRUE(capture.rows().empty());
    EXPECT_EQ(model.status(), "Skipped Editor: Quillory cannot tell which program on this computer shows it, to ask it "
                              "about password fields; if it runs on another computer, it is never recorded");
}

// While XWayland cannot be asked, an X11 prompt may hold the keyboard: nothing is kept, the status
// says why and what to do rather than that a password field has the focus, and recording goes on
// once it can be asked again.
TEST(CaptureGuards, WhileXWaylandCannotBeAskedTheStatusSaysWhyAndRecordingGoesOnAfter) {
    struct Case {
        XwaylandTrouble trouble;
        const char* status;
    };
    // Each kind of XWayland trouble has its own wording, saying what the owner should do.
    const Case cases[] = {
        {XwaylandTrouble::silent, "Skipped: XWayland does not answer, so Quillory cannot tell whether an X11 window "
                                  "holds the keyboard; recording goes on once it answers again"},
        {XwaylandTrouble::noDisplay,
         "Skipped: Quillory was started without the session's display, so it cannot ask XWayland whether an X11 "
         "window holds the keyboard; quit Quillory and start it from the application menu"},
        {XwaylandTrouble::refused, "Skipped: XWayland does not let Quillory in, so Quillory cannot tell whether an X11 "
                                   "window holds the keyboard; quit Quillory and start it from the application menu"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        CaptureFixture capture;
        capture.showEditor();
        capture.fixture.screen->setXwaylandTrouble(c.trouble);
        AppModel& model = capture.start();
        model.toggleRecording();
        capture.fixture.settle();
        EXPECT_TRUE(capture.rows().empty());
        EXPECT_EQ(model.status(), c.status);
        // With the trouble gone, the next step within 30 seconds keeps a screen, so recording
        // never stopped.
        capture.fixture.screen->setXwaylandTrouble(std::nullopt);
        capture.fixture.advance(30);
        capture.fixture.settle();
        EXPECT_EQ(capture.rows().size(), 1u) << model.status().toStdString();
    }
}

TEST(CaptureGuards, TheDerivedFlagsHoldWhileRecordingAndTheStatusSaysSo) {
    CaptureFixture capture;
    capture.fixture.screen->setSecureInput(true);
    capture.showEditor();
    AppModel& model = capture.start();
    model.toggleRecording();
    capture.fixture.settle();
    // Secure input was active from the first step, so only the secure-input flag holds.
    EXPECT_TRUE(model.secureInputPaused());
    EXPECT_FALSE(model.waitingForAnotherApp());

    capture.fixture.screen->setSecureInput(false);
    // Quillory's own window in front turns on the waiting flag and turns off the secure-input one.
    capture.fixture.screen->setFront(windowOf({"quillory", "Quillory", 1, true}, WindowKind::normal, {0, 0, 900, 700}));
    capture.fixture.advance(30);
    EXPECT_TRUE(model.waitingForAnotherApp());
    EXPECT_FALSE(model.secureInputPaused());

    model.stop();
    // Both derived flags require recording, so a stop clears the waiting flag even though Quillory
    // is still in front.
    EXPECT_FALSE(model.waitingForAnotherApp()) << "only while recording";
}

TEST(CaptureGuards, ALockStopsForAnAbsenceThatEndsWhenTheOwnerComesBack) {
    for (const bool resumes : {true, false}) {
        SCOPED_TRACE(resumes ? "resumes after away" : "stays off");
        CaptureFixture capture;
        capture.fixture.settings->values["resumesAfterAway"] = resumes;
        capture.showEditor();
        AppModel& model = capture.start();
        model.toggleRecording();
        capture.fixture.settle();
        capture.lock->locked = true;
        // A lock always stops recording; the setting decides only whether the stop counts as an
        // absence to resume from.
        capture.fixture.advance(30);
        EXPECT_FALSE(model.isRecording());
        EXPECT_EQ(model.stoppedForAway(), resumes);
    }
}

TEST(CaptureGuards, ARunOfIdenticalSkipsPublishesTheStatusOnce) {
    CaptureFixture capture;
    capture.fixture.screen->setDisplayAsleep(true);
    capture.showEditor();
    AppModel& model = capture.start();
    model.toggleRecording();
    capture.fixture.settle();
    // The spy is created only after the first skip, so it counts only republications of the same
    // status.
    QSignalSpy spy(&model, &AppModel::statusChanged);
    // 90 seconds cover several steps, all skipped for the same reason; none of them may emit
    // statusChanged.
    capture.fixture.advance(90);
    EXPECT_EQ(model.status(), "Skipped while the display is asleep");
    EXPECT_EQ(spy.count(), 0);
}

TEST(CaptureGuards, AFailedSaveStopsRecordingWithTheStoresWords) {
    CaptureFixture capture;
    capture.showEditor();
    AppModel& model = capture.start();
    const auto images = model.store()->images();
    // The images folder is replaced by a plain file, so writing the first picture fails inside the
    // store.
    std::filesystem::remove_all(images);
    std::ofstream(images) << "not a folder";
    model.toggleRecording();
    capture.fixture.settle();
    EXPECT_FALSE(model.isRecording());
    ASSERT_TRUE(model.errorMessage());
    EXPECT_TRUE(model.errorMessage()->startsWith("Capture stopped: ")) << model.errorMessage()->toStdString();
    // The store's own words must follow the prefix; a bare prefix would fail this check.
    EXPECT_GT(model.errorMessage()->size(), QStringLiteral("Capture stopped: ").size());
    EXPECT_FALSE(model.isSaving());
    EXPECT_FALSE(model.isCapturing());
}

// A full disk, whether the file system or the database says so, gets words the owner can act
// on instead of a path to a temporary file; once recording goes on, they go.
TEST(CaptureGuards, AFullDiskStopsRecordingWithPlainWords) {
    struct Case {
        const char* name;
        SaveSteps::Hook hook;
    };
    const Case cases[] = {
        {"file system",
         [](SaveSteps::Step step) {
             if (step == SaveSteps::Step::markerWritten) {
                 // A no-space error carrying a temporary file path; the expected message must not
                 // show that path.
                 throw std::filesystem::filesystem_error("Could not write the file", "/library/Images/x.jpg.tmp-RPDCw9",
                                                         std::make_error_code(std::errc::no_space_on_device));
             }
         }},
        {"database",
         [](SaveSteps::Step step) {
             // SQLITE_FULL from the database side must give the same sentence as the file-system
             // error.
             if (step == SaveSteps::Step::markerWritten) throw StoreError("database or disk is full", SQLITE_FULL);
         }},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        CaptureFixture capture;
        capture.showEditor();
        AppModel& model = capture.start();
        // The hook is set before recording starts and cleared right after the failing save, so the
        // restart below saves normally.
        SaveSteps::setHook(row.hook);
        model.toggleRecording();
        capture.fixture.settle();
        SaveSteps::setHook(nullptr);
        EXPECT_FALSE(model.isRecording());
        EXPECT_EQ(model.errorMessage(), QStringLiteral("The disk is full. Free some space, then start recording again."));
        EXPECT_FALSE(model.isSaving());

        model.toggleRecording();
        capture.fixture.settle();
        EXPECT_TRUE(model.isRecording());
        EXPECT_EQ(capture.rows().size(), 1u);
        // A successful restart clears the earlier error message.
        EXPECT_EQ(model.errorMessage(), std::nullopt) << "the disk had room again";
        model.stop();
    }
}

// Another program holding the database (an sqlite3 shell's write transaction) stops
// recording with words that say why, that nothing is lost and what to do; once it lets go,
// recording starts again and those words go.
TEST(CaptureGuards, ADatabaseAnotherProgramHoldsStopsRecordingSayingWhy) {
    CaptureFixture capture;
    capture.showEditor();
    AppModel& model = capture.start();
    // Fails at once instead of after the wait for a hold to end.
    sqlite3_busy_timeout(HistoryStoreTesting::connection(*model.store()), 0);
    // A separate connection to the same file. BEGIN IMMEDIATE takes the write lock, so the model's
    // save finds the database busy.
    Database holder(model.store()->root() / "history.sqlite");
    holder.exec("BEGIN IMMEDIATE");
    model.toggleRecording();
    capture.fixture.settle();
    EXPECT_FALSE(model.isRecording());
    EXPECT_EQ(model.errorMessage(),
              QStringLiteral("Recording stopped: another program is holding the history database. Nothing in it is "
                             "lost; start recording again once that program lets go of it."));
    EXPECT_FALSE(model.isSaving());
    EXPECT_TRUE(capture.rows().empty());
    // The failed save left no picture file in the images folder.
    EXPECT_TRUE(HistoryStore::files(model.store()->images()).empty()) << "the picture was not kept";

    // Rolling back releases the lock, and the next start records and clears the error.
    holder.exec("ROLLBACK");
    model.toggleRecording();
    capture.fixture.settle();
    EXPECT_TRUE(model.isRecording());
    EXPECT_EQ(capture.rows().size(), 1u);
    EXPECT_EQ(model.errorMessage(), std::nullopt);
}

// The database file cut short while recording (by another program, or a full disk's repair):
// the pages a save needs may all still be at hand, yet the next save notices and recording
// stops with the damage sentence naming the end of the file; nothing more is written into it.
TEST(CaptureGuards, AFileCutShortWhileRecordingStopsRecordingNamingIt) {
    CaptureFixture capture;
    capture.showEditor();
    AppModel& model = capture.start();
    model.toggleRecording();
    capture.fixture.settle();
    ASSERT_EQ(capture.rows().size(), 1u);
    const auto database = model.store()->root() / "history.sqlite";
    // Halving the file simulates a database cut short by another program.
    std::filesystem::resize_file(database, std::filesystem::file_size(database) / 2);
    // Snapshot of the cut file, compared at the end to prove no later write reached it.
    const std::string cut = testing::fileBytes(database);

    // 40 white cells differ from the first screen, so the step reaches the save, which must then
    // notice the damage.
    capture.paint(40);
    capture.fixture.advance(60);
    EXPECT_FALSE(model.isRecording());
    ASSERT_TRUE(model.errorMessage());
    EXPECT_TRUE(model.errorMessage()->startsWith(QStringLiteral(
        "The history database is damaged (the end of the file). Recording is stopped so that nothing more is "
        "written into it.")))
        << model.errorMessage()->toStdString();
    // Only the first screen's picture exists; the damaged save left none behind.
    EXPECT_EQ(HistoryStore::picturesIn(model.store()->images()), 1u);
    EXPECT_TRUE(testing::fileBytes(database) == cut) << "written into";
}

TEST(CaptureGuards, AFailureOfAStepNoLongerWantedIsDroppedSilently) {
    CaptureFixture capture;
    capture.showEditor();
    AppModel& model = capture.start();
    capture.recognizer->fails = true;
    // The stop is queued onto the GUI thread during the read, so it runs before the read's failure
    // is delivered. By then the step is no longer wanted and its error is dropped.
    capture.recognizer->duringNextRead([&model] { testing::onGuiThread([&model] { model.stop(); }); });
    model.toggleRecording();
    capture.fixture.settle();
    EXPECT_EQ(model.errorMessage(), std::nullopt);
    EXPECT_EQ(model.status(), AppModel::idleStatus());
    EXPECT_FALSE(model.isSaving());
}

TEST(CaptureGuards, ASecondStepWhileOneRunsReturnsAtOnce) {
    CaptureFixture capture;
    capture.showEditor();
    AppModel& model = capture.start();
    model.toggleRecording();  // the first step waits for the window list
    ASSERT_TRUE(model.isCapturing());
    const QString status = model.status();
    // A second call while the first step runs returns at once without changing the status; its
    // result is not used.
    auto second = model.capture();
    EXPECT_EQ(model.status(), status);
    capture.fixture.settle();
    // One screenshot in all: the second call took no picture of its own.
    EXPECT_EQ(capture.fixture.screen->screenshotsTaken(), 1);
    EXPECT_EQ(capture.rows().size(), 1u);
}

}  // namespace
}  // namespace quillory
