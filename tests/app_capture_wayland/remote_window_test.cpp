// A window of a program run on another machine (ssh -X), end to end in the launcher's headless
// Sway with XWayland, asking the applications on a private accessibility bus as the program does.
// The tests' GTK 3 sign-in window stands in for it: under another host name, or under this
// machine's own name and in a PID namespace of its own (as another machine numbers its
// processes: two machines left at the same default name are common), reaching XWayland through a
// forwarder here as through the local ssh, and on no accessibility bus here (the other machine's
// would be its own); so does a window that names no machine and no process, as Tk's do. Sway
// names the forwarder as its process, which could never tell a password field: with the window's
// password field focused, nothing is kept, and the status says it runs on another computer. The
// same window shown directly is asked about its own process, as any window of this machine.
#include "app_capture_wayland/capture_on_wayland.h"

#include "support/piped_program.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <memory>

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
    char host[256] = {};
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    // The window, its password field focused (where it has one), kept up while the result lives.
    using Shown = std::shared_ptr<void>;
    const auto signInWindow = [](FieldWindow::Options options) {
        return [options]() -> Shown {
            auto window = std::make_shared<FieldWindow>(FieldWindow::Toolkit::gtk, options);
            EXPECT_TRUE(window->ready() && window->focus(QStringLiteral("password")));
            return window;
        };
    };
    FieldWindow::Options sameName = signIn(forwarded.display(), QString::fromLatin1(host));
    sameName.sandboxed = true;
    struct Case {
        const char* what;
        std::function<Shown()> show;
        const char* status;  // what the status says of it
    };
    const Case cases[] = {
        {"of another machine", signInWindow(signIn(forwarded.display(), QStringLiteral("elsewhere.example"))),
         "another computer"},
        {"of another machine of this machine's name", signInWindow(sameName), "another computer"},
        {"of another machine, naming no machine and no process",
         [&forwarded]() -> Shown {
             auto client = std::make_shared<PipedProgram>(std::vector<std::string>{
                 QUILLORY_X_CLIENT, "--display", forwarded.display(), "--class", "Tksignin", "--title", "Sign in"});
             EXPECT_EQ(client->readLine(std::chrono::minutes(2)).rfind("window ", 0), 0u) << "x_client made no window";
             return client;
         },
         "another computer"},
        // Off the bus here: its own process is asked, and is not there.
        {"of this machine, shown directly", signInWindow(signIn(std::getenv("DISPLAY"))), "start it again"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Shown window = c.show();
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
