// A window of a program run on another machine (ssh -X), end to end in the launcher's headless
// Sway with XWayland, asking the applications on a private accessibility bus as the program does.
// The tests' GTK 3 sign-in window stands in for it: under another host name, reaching XWayland
// through a forwarder here as through the local ssh, and on no accessibility bus here (the other
// machine's would be its own). Sway names the forwarder as its process, which could never tell a
// password field: with the window's password field focused, nothing is kept. The same window
// shown directly is asked about its own process, as any window of this machine.
#include "app_capture_wayland/capture_on_wayland.h"

#include <gtest/gtest.h>

namespace quillory::remote_window {
namespace {

using namespace quillory::testing;

class RemoteWindow : public CaptureOnXwayland {
protected:
    void SetUp() override {
        CaptureOnXwayland::SetUp();
        askTheApplications();
    }

    // The sign-in window on `display`, its password field focused.
    static FieldWindow::Options signIn(const std::string& display, const QString& hostname = {}) {
        FieldWindow::Options options;
        options.environment.insert(QStringLiteral("DISPLAY"), QString::fromStdString(display));
        options.environment.insert(QStringLiteral("GDK_BACKEND"), QStringLiteral("x11"));
        options.environment.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));
        options.hostname = hostname;
        return options;
    }
};

TEST_F(RemoteWindow, APasswordFieldOfAProgramOfAnotherMachineIsNeverKept) {
    ForwardedDisplay forwarded(QUILLORY_X_FORWARDER);
    ASSERT_FALSE(forwarded.display().empty()) << "the forwarder did not start";
    struct Case {
        const char* what;
        FieldWindow::Options options;
        const char* status;  // what the status says of it
    };
    const Case cases[] = {
        {"of another machine", signIn(forwarded.display(), QStringLiteral("elsewhere.example")), "another computer"},
        // Off the bus here: its own process is asked, and is not there.
        {"of this machine, shown directly", signIn(std::getenv("DISPLAY")), "start it again"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FieldWindow window(FieldWindow::Toolkit::gtk, c.options);
        ASSERT_TRUE(window.ready() && window.focus(QStringLiteral("password")));
        std::optional<ScreenWindow> front;
        ASSERT_TRUE(spinUntil([&] { return (front = probe_->frontWindow()) && front->title == "Sign in"; }));
        AppModel& model = start();
        const std::size_t before = rows().size();
        model.toggleRecording();
        for (int capture = 0; capture < 3; ++capture) {
            captureOnce();
            // Skipped, saying why the password question could not be settled.
            EXPECT_TRUE(model.status().contains(QLatin1String(c.status))) << model.status().toStdString();
        }
        EXPECT_EQ(rows().size(), before) << "a screenshot of the focused password field was kept";
        model.toggleRecording();
        fixture_.release();
        session_.reset();
    }
}

}  // namespace
}  // namespace quillory::remote_window
