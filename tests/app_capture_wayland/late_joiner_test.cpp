// An application that joins the accessibility bus while it is in front, end to end where the
// compositor names no window's process (Wayfire, Hyprland and labwc give none; here Sway read
// through the protocols alone), in the launcher's headless Sway with XWayland, asking the
// applications on a private accessibility bus whose support starts off, as the program does.
// Firefox opened before recording, its sign-in page's password field focused as the page loads,
// joins the bus in its own time once the support is on (once typed into, or sooner on a busy
// machine); then only its page says it has the focus, set before it joined, and nothing inside
// it does: nothing is kept until Firefox shows where the focus is, as it does once the window
// comes to the front again or the focus moves.
#include "app_capture_wayland/capture_on_wayland.h"
#include "support/firefox_profile.h"
#include "support/qt_print.h"

#include <gtest/gtest.h>

#include <QThread>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace quillory::late_joiner {
namespace {

using namespace quillory::testing;

const char* const signInPage = R"(<!doctype html><html><head><meta charset="utf-8"><title>Sign in</title></head>
<body><h1>Sign in</h1>
<p><label>User name <input id="user"></label></p>
<p><label>Password <input id="password" type="password" autofocus></label></p>
</body></html>)";

class LateJoiner : public CaptureOnXwayland {
protected:
    void SetUp() override {
        CaptureOnXwayland::SetUp();
        askTheApplications();
    }
};

// Why a capture of Firefox is skipped while it cannot tell where its focus is: not on the bus
// yet, its focus not told yet, nothing in it saying it has the focus yet (its page still being
// shown on the bus), or, busy, not answering in time.
bool cannotTellYet(const QString& status) {
    return status.contains("type something in it") || status.contains("keyboard focus") ||
           status.contains("did not answer in time");
}

TEST_F(LateJoiner, AFocusedPasswordFieldOfFirefoxJoiningTheBusWhileInFrontIsNeverKept) {
    probe_ = wayland::openScreen(alteredSway());
    const auto page = fixture_.folder.path() / "sign-in.html";
    std::ofstream(page) << signInPage;
    const auto profile = firefoxProfileIn(fixture_.folder.path());
    // On XWayland, where keys can be typed into it.
    clients_.start({"/usr/lib/firefox-esr/firefox-esr", "--no-remote", "--new-instance", "--profile", profile.string(),
                    "file://" + page.string()},
                   {"GDK_BACKEND=x11", "MOZ_ENABLE_WAYLAND=0"});
    std::optional<ScreenWindow> front;
    ASSERT_TRUE(spinUntil([&] { return (front = probe_->frontWindow()) && front->title.rfind("Sign in", 0) == 0; }))
        << "Firefox did not show the page";
    ASSERT_EQ(front->app.pid, 0) << "the screen names the window's process";
    const std::string firefox = front->app.id;

    AppModel& model = start({}, wayland::openScreen(alteredSway()));
    model.toggleRecording();
    captureOnce();
    EXPECT_TRUE(cannotTellYet(model.status())) << model.status().toStdString();

    // Typed into the focused field, Firefox joins the bus in its own time, if it has not yet.
    ASSERT_EQ(std::system("xdotool type --delay 50 hunter2"), 0);
    for (int capture = 0; capture < 10; ++capture) {
        QThread::msleep(300);
        captureOnce();
        EXPECT_TRUE(cannotTellYet(model.status())) << model.status().toStdString();
    }
    EXPECT_TRUE(rows().empty()) << "a screenshot of the focused password field was kept";

    // As the status says: brought to the front again, Firefox tells that its password field has
    // the focus. The terminal in front meanwhile is recorded.
    write("ledger beside the sign-in page");
    showLedger();
    for (int capture = 0; capture < 5 && rows().empty(); ++capture) captureOnce();
    ASSERT_EQ(rows().size(), 1u) << model.status().toStdString();
    EXPECT_EQ(rows().front().bundleID, "foot");
    swaymsg("[title=\"^Sign in\"] focus");
    ASSERT_TRUE(spinUntil([&] { return (front = probe_->frontWindow()) && front->title.rfind("Sign in", 0) == 0; }));
    bool told = false;
    for (int capture = 0; capture < 10 && !told; ++capture) {
        QThread::msleep(300);
        captureOnce();
        told = model.status() == AppModel::secureInputSkipped();
        if (!told) {
            EXPECT_TRUE(cannotTellYet(model.status())) << model.status().toStdString();
        }
    }
    EXPECT_TRUE(told) << model.status().toStdString();
    EXPECT_EQ(rows().size(), 1u) << "a screenshot of the focused password field was kept";

    // The user name field is recorded, the password field again is not.
    ASSERT_EQ(std::system("xdotool key shift+Tab"), 0);
    for (int capture = 0; capture < 10 && rows().size() == 1u; ++capture) {
        QThread::msleep(300);
        captureOnce();
    }
    ASSERT_EQ(rows().size(), 2u) << model.status().toStdString();
    EXPECT_EQ(rows().front().bundleID, firefox);
    ASSERT_EQ(std::system("xdotool key Tab"), 0);
    told = false;
    for (int capture = 0; capture < 10 && !told; ++capture) {
        QThread::msleep(300);
        captureOnce();
        told = model.status() == AppModel::secureInputSkipped();
    }
    EXPECT_TRUE(told) << model.status().toStdString();
    EXPECT_EQ(rows().size(), 2u) << "a screenshot of the focused password field was kept";

    // A click on the page away from any field gives the page the focus: recorded.
    ASSERT_EQ(std::system("xdotool mousemove --window \"$(xdotool search --name '^Sign in' | head -n 1)\" 400 600 click 1"),
              0);
    for (int capture = 0; capture < 10 && rows().size() == 2u; ++capture) {
        QThread::msleep(300);
        captureOnce();
    }
    ASSERT_EQ(rows().size(), 3u) << model.status().toStdString();
    EXPECT_EQ(rows().front().bundleID, firefox);

    // Brought to the front again with its page holding the focus, it says so: recorded again.
    write("ledger after the page");
    showLedger();
    for (int capture = 0; capture < 5 && rows().size() == 3u; ++capture) captureOnce();
    ASSERT_EQ(rows().size(), 4u) << model.status().toStdString();
    swaymsg("[title=\"^Sign in\"] focus");
    ASSERT_TRUE(spinUntil([&] { return (front = probe_->frontWindow()) && front->title.rfind("Sign in", 0) == 0; }));
    for (int capture = 0; capture < 10 && rows().size() == 4u; ++capture) {
        QThread::msleep(300);
        captureOnce();
    }
    ASSERT_EQ(rows().size(), 5u) << model.status().toStdString();
    EXPECT_EQ(rows().front().bundleID, firefox);
}

}  // namespace
}  // namespace quillory::late_joiner
