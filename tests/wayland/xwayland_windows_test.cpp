// Windows of X11 programs of another machine (run over ssh -X) in the launcher's headless Sway
// with XWayland. They reach XWayland through a forwarder on this machine, the local ssh, which
// Sway names as their process: a process that can tell nothing of the program's focus. XWayland
// tells such a window by the client it comes through, whatever machine or process it names, and
// the screen then names no process for it, as the X11 screen does; nor for a window of this
// machine that names another process than its client.
#include "platform/wayland/wayland_screen.h"

#include "wayland/sway_clients.h"
#include "x11_session.h"

#include <gtest/gtest.h>

namespace quillory::wayland {
namespace {

using quillory::testing::eventually;
using quillory::testing::ForwardedDisplay;
using quillory::testing::XClient;

class XwaylandWindowsTest : public quillory::testing::SwayWithXwayland {};

TEST_F(XwaylandWindowsTest, AWindowOfAnotherMachineNamesNoProcessWhateverItNames) {
    ForwardedDisplay forwarded(QUILLORY_X_FORWARDER);
    ASSERT_FALSE(forwarded.display().empty()) << "the forwarder did not start";
    // Sway's views name each X window; a compositor without such views is told by the windows'
    // classes and titles.
    const auto withoutViews = openScreen(quillory::testing::alteredSway());
    for (const auto& c : quillory::testing::machineCases()) {
        SCOPED_TRACE(c.what);
        XClient client(c.clientArguments(std::getenv("DISPLAY"), forwarded.display()));
        const pid_t process = c.forwarded ? forwarded.pid() : client.pid();
        // Placed by its view, which names its process a moment after it appears.
        std::optional<ScreenWindow> front;
        ASSERT_TRUE(eventually([&] {
            front = screen_->frontWindow();
            return front && front->title == c.what && front->placed &&
                   (c.origin != x11::WindowOrigin::here || front->app.pid > 0);
        }));
        EXPECT_EQ(front->app.remote, c.origin == x11::WindowOrigin::elsewhere);
        EXPECT_EQ(front->app.processUnknown, c.origin == x11::WindowOrigin::unknown);
        EXPECT_EQ(front->app.pid, c.origin == x11::WindowOrigin::here ? process : 0);
        EXPECT_FALSE(front->app.ours);
        const auto windows = screen_->windows();
        const auto listed = std::find_if(windows.begin(), windows.end(),
                                         [&](const ScreenWindow& w) { return w.title == c.what; });
        ASSERT_NE(listed, windows.end());
        EXPECT_EQ(listed->app, front->app);

        std::optional<ScreenWindow> told;
        ASSERT_TRUE(eventually([&] { return (told = withoutViews->frontWindow()) && told->title == c.what; }));
        EXPECT_EQ(told->app.remote, c.origin == x11::WindowOrigin::elsewhere);
        EXPECT_EQ(told->app.processUnknown, c.origin == x11::WindowOrigin::unknown);
        EXPECT_EQ(told->app.pid, 0);
        EXPECT_EQ(told->app.id, front->app.id);
    }
}

}  // namespace
}  // namespace quillory::wayland
