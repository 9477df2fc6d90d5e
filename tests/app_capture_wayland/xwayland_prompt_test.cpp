// GnuPG's GTK 2 passphrase prompt (pinentry-gtk-2) on XWayland, end to end: the model with the
// screen backend the session chooses (wlroots), in the launcher's headless Sway with XWayland,
// on private buses where the test plays logind. The prompt is on no accessibility bus (GTK 2
// loads its bridge only through GTK_MODULES), so the password-field question is left to a fake
// that never finds one; the prompt holds XWayland's keyboard, and that alone must keep every
// screenshot out while a passphrase is typed. Once it is gone, a terminal on Wayland and one
// on XWayland are recorded again.
#include "app_capture_wayland/capture_on_wayland.h"
#include "support/piped_program.h"
#include "support/qt_print.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace quillory::xwayland_prompt {
namespace {

using namespace quillory::testing;

class XwaylandPrompt : public CaptureOnXwayland {
protected:
    // The application in front once `matches` holds of the front window (D-Bus calls are
    // answered meanwhile: this process plays logind).
    std::string frontOnce(const std::function<bool(const ScreenWindow&)>& matches) {
        std::optional<ScreenWindow> front;
        EXPECT_TRUE(spinUntil([&] { return (front = probe_->frontWindow()) && matches(*front); }));
        return front ? front->app.id : std::string();
    }

    // foot on Wayland in front, recorded once recording began.
    AppModel& recordingTheTerminal() {
        clients_.start({"foot", "--log-level=error", "--title", "notes", "sh", "-c", "echo a terminal on Wayland; sleep 600"},
                       {"LC_ALL=C.UTF-8"});
        terminal_ = frontOnce([](const ScreenWindow& w) { return w.title == "notes"; });
        AppModel& model = start();
        model.toggleRecording();
        fixture_.settle();
        EXPECT_EQ(rows().size(), 1u) << model.status().toStdString();
        return model;
    }

    // GnuPG's prompt, asked for a passphrase over its pipe as gpg-agent asks it, once in front.
    std::unique_ptr<PipedProgram> askForAPassphrase() {
        auto prompt = std::make_unique<PipedProgram>(std::vector<std::string>{"pinentry-gtk-2"});
        EXPECT_EQ(prompt->readLine(), "OK Pleased to meet you");
        EXPECT_TRUE(prompt->send("SETDESC Please enter the passphrase to unlock the key"));
        EXPECT_EQ(prompt->readLine(), "OK");
        EXPECT_TRUE(prompt->send("GETPIN"));
        frontOnce([](const ScreenWindow& w) { return w.app.isAnyOf({"pinentry-gtk-2"}); });
        return prompt;
    }

    // "hunter2" typed into the prompt in front, then its entry's menu opened (Shift+F10, Down
    // Down), which takes the keyboard, and closed (Escape), which lets it go while the prompt
    // stays up with its passphrase field focused: skipped at every capture meanwhile and after.
    void typeAndCloseItsMenu(AppModel& model) {
        ASSERT_EQ(std::system("xdotool type --delay 30 hunter2"), 0);
        captureOnce();
        EXPECT_EQ(model.status(), AppModel::secureInputSkipped());
        ASSERT_EQ(std::system("xdotool key --delay 200 shift+F10 Down Down"), 0);
        captureOnce();
        EXPECT_EQ(model.status(), AppModel::secureInputSkipped()) << "while its menu is open";
        ASSERT_EQ(std::system("xdotool key Escape"), 0);
        for (int capture = 0; capture < 4; ++capture) {
            captureOnce();
            EXPECT_EQ(model.status(), AppModel::secureInputSkipped()) << "after its menu closed";
        }
    }

    std::string terminal_;  // the application id of foot's window
};

TEST_F(XwaylandPrompt, NoScreenshotIsKeptWhileGnuPGsPromptTakesAPassphrase) {
    AppModel& model = recordingTheTerminal();
    const std::size_t before = rows().size();
    const auto prompt = askForAPassphrase();
    const std::string passphrase = "secret7";
    for (const char key : passphrase) {
        ASSERT_EQ(std::system(("xdotool type --delay 30 '" + std::string(1, key) + "'").c_str()), 0);
        captureOnce();
        EXPECT_EQ(model.status(), AppModel::secureInputSkipped());
    }
    EXPECT_EQ(rows().size(), before) << "a screenshot of the prompt was kept";
    ASSERT_EQ(std::system("xdotool key Return"), 0);
    EXPECT_EQ(prompt->readLine(), "D " + passphrase) << "the keys went elsewhere than the prompt";

    // The prompt gone, the terminal is recorded again, and a terminal on XWayland too.
    swaymsg("[title=\"^notes$\"] focus");
    frontOnce([](const ScreenWindow& w) { return w.title == "notes"; });
    captureOnce();
    ASSERT_EQ(rows().size(), before + 1) << model.status().toStdString();
    EXPECT_EQ(rows().front().bundleID, terminal_);
    clients_.start({"xterm", "-T", "x11 notes", "-e", "sh", "-c", "echo a terminal on XWayland; sleep 600"});
    const std::string xterm = frontOnce([](const ScreenWindow& w) { return w.title == "x11 notes"; });
    captureOnce();
    ASSERT_EQ(rows().size(), before + 2) << model.status().toStdString();
    EXPECT_EQ(rows().front().bundleID, xterm);
    EXPECT_TRUE(model.isRecording());
}

// The prompt's entry opens its menu (Shift+F10): the menu takes the keyboard, and lets it go as
// it closes (Escape), while the prompt stays up in front with its passphrase field focused.
TEST_F(XwaylandPrompt, NoScreenshotIsKeptOfGnuPGsPromptAfterItsOwnMenuCloses) {
    AppModel& model = recordingTheTerminal();
    const std::size_t before = rows().size();
    const auto prompt = askForAPassphrase();
    ASSERT_NO_FATAL_FAILURE(typeAndCloseItsMenu(model));
    EXPECT_EQ(rows().size(), before) << "a screenshot of the prompt was kept";
    // Still the prompt's: the passphrase goes on where it was.
    ASSERT_EQ(std::system("xdotool type --delay 30 7"), 0);
    ASSERT_EQ(std::system("xdotool key Return"), 0);
    EXPECT_EQ(prompt->readLine(), "D hunter27") << "the keys went elsewhere than the prompt";

    swaymsg("[title=\"^notes$\"] focus");
    frontOnce([](const ScreenWindow& w) { return w.title == "notes"; });
    captureOnce();
    ASSERT_EQ(rows().size(), before + 1) << model.status().toStdString();
    EXPECT_EQ(rows().front().bundleID, terminal_);
}

// The prompt opens over a window of Quillory's own, in front since recording began, so that
// nothing was recorded before it: the keyboard is seen free then too, so the prompt is known as
// new, and stays skipped once its menu has let the keyboard go.
TEST_F(XwaylandPrompt, APromptOpenedOverQuillorysOwnWindowStaysSkippedAfterItsMenuCloses) {
    bare(clients_, "Today \u2014 Quillory", 0xff00ff, "quillory");
    frontOnce([](const ScreenWindow& w) { return w.app.ours; });
    AppModel& model = start();
    model.toggleRecording();
    fixture_.settle();
    EXPECT_EQ(model.status(), AppModel::quilloryIsInFront());
    const std::size_t before = rows().size();
    const auto prompt = askForAPassphrase();
    ASSERT_NO_FATAL_FAILURE(typeAndCloseItsMenu(model));
    EXPECT_EQ(rows().size(), before) << "a screenshot of the prompt was kept";
    ASSERT_EQ(std::system("xdotool key Return"), 0);
    EXPECT_EQ(prompt->readLine(), "D hunter2") << "the keys went elsewhere than the prompt";
}

}  // namespace
}  // namespace quillory::xwayland_prompt
