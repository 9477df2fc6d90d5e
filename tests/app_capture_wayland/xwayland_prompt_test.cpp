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
};

TEST_F(XwaylandPrompt, NoScreenshotIsKeptWhileGnuPGsPromptTakesAPassphrase) {
    clients_.start({"foot", "--log-level=error", "--title", "notes", "sh", "-c", "echo a terminal on Wayland; sleep 600"},
                   {"LC_ALL=C.UTF-8"});
    const std::string foot = frontOnce([](const ScreenWindow& w) { return w.title == "notes"; });
    AppModel& model = start();
    model.toggleRecording();
    fixture_.settle();
    const std::size_t before = rows().size();
    ASSERT_EQ(before, 1u) << model.status().toStdString();

    // Asked for a passphrase over its pipe, as gpg-agent asks it.
    PipedProgram prompt({"pinentry-gtk-2"});
    ASSERT_EQ(prompt.readLine(), "OK Pleased to meet you");
    ASSERT_TRUE(prompt.send("SETDESC Enter the passphrase to unlock the key"));
    ASSERT_EQ(prompt.readLine(), "OK");
    ASSERT_TRUE(prompt.send("GETPIN"));
    frontOnce([](const ScreenWindow& w) { return w.app.isAnyOf({"pinentry-gtk-2"}); });
    const std::string passphrase = "secret7";
    for (const char key : passphrase) {
        ASSERT_EQ(std::system(("xdotool type --delay 30 '" + std::string(1, key) + "'").c_str()), 0);
        captureOnce();
        EXPECT_EQ(model.status(), AppModel::secureInputSkipped());
    }
    EXPECT_EQ(rows().size(), before) << "a screenshot of the prompt was kept";
    ASSERT_EQ(std::system("xdotool key Return"), 0);
    EXPECT_EQ(prompt.readLine(), "D " + passphrase) << "the keys went elsewhere than the prompt";

    // The prompt gone, the terminal is recorded again, and a terminal on XWayland too.
    swaymsg("[title=\"^notes$\"] focus");
    frontOnce([](const ScreenWindow& w) { return w.title == "notes"; });
    captureOnce();
    ASSERT_EQ(rows().size(), before + 1) << model.status().toStdString();
    EXPECT_EQ(rows().front().bundleID, foot);
    clients_.start({"xterm", "-T", "x11 notes", "-e", "sh", "-c", "echo a terminal on XWayland; sleep 600"});
    const std::string xterm = frontOnce([](const ScreenWindow& w) { return w.title == "x11 notes"; });
    captureOnce();
    ASSERT_EQ(rows().size(), before + 2) << model.status().toStdString();
    EXPECT_EQ(rows().front().bundleID, xterm);
    EXPECT_TRUE(model.isRecording());
}

}  // namespace
}  // namespace quillory::xwayland_prompt
