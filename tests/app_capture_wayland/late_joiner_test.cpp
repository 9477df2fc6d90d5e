// An application that joins the accessibility bus while it is in front, end to end where the
// compositor names no window's process (Wayfire, Hyprland and labwc give none; here Sway read
// through the protocols alone), in the launcher's headless Sway with XWayland, asking the
// applications on a private accessibility bus whose support starts off, as the program does.
// Firefox opened before recording, its sign-in page's password field focused as the page loads,
// joins the bus only once something is typed in it; then only its page says it has the focus,
// set before it joined, and nothing inside it does: nothing is kept until Firefox shows the
// focus on a field, as it does once the focus moves.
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
    EXPECT_TRUE(model.status().contains("type something")) << model.status().toStdString();

    // Typed into the focused field, Firefox joins the bus in its own time.
    ASSERT_EQ(std::system("xdotool type --delay 50 hunter2"), 0);
    for (int capture = 0; capture < 10; ++capture) {
        QThread::msleep(300);
        captureOnce();
        EXPECT_TRUE(model.status().contains("password field")) << model.status().toStdString();
    }
    EXPECT_TRUE(rows().empty()) << "a screenshot of the focused password field was kept";

    // Once the focus moves, Firefox tells where it is: the user name field is recorded, the
    // password field again is not.
    ASSERT_EQ(std::system("xdotool key shift+Tab"), 0);
    for (int capture = 0; capture < 10 && rows().empty(); ++capture) {
        QThread::msleep(300);
        captureOnce();
    }
    ASSERT_EQ(rows().size(), 1u) << model.status().toStdString();
    EXPECT_EQ(rows().front().bundleID, firefox);
    ASSERT_EQ(std::system("xdotool key Tab"), 0);
    bool told = false;
    for (int capture = 0; capture < 10 && !told; ++capture) {
        QThread::msleep(300);
        captureOnce();
        told = model.status() == AppModel::secureInputSkipped();
    }
    EXPECT_TRUE(told) << model.status().toStdString();
    EXPECT_EQ(rows().size(), 1u) << "a screenshot of the focused password field was kept";

    write("ledger after the password");
    showLedger();
    for (int capture = 0; capture < 5 && rows().size() == 1u; ++capture) captureOnce();
    ASSERT_EQ(rows().size(), 2u) << model.status().toStdString();
    EXPECT_EQ(rows().front().bundleID, "foot");
}

}  // namespace
}  // namespace quillory::late_joiner
