// X11 windows in a virtual KWin that runs XWayland (scripts/with-kwin --xwayland). KWin names an
// X11 window's process by its _NET_WM_PID, which a program of another machine (run over ssh -X)
// sets to a number of that machine (here another process, or none), and which many programs of
// this one (Tk, Xt) do not set. XWayland tells each window's process by its client: a window of
// another machine then names none, and a window of this machine its own, whatever it sets.
#include "platform/kwin/kwin_screen.h"

#include "support/event_loop.h"
#include "wayland/sway_clients.h"
#include "x11_session.h"

#include <gtest/gtest.h>

namespace quillory::kwin {
namespace {

using quillory::testing::ForwardedDisplay;
using quillory::testing::XClient;

TEST(KWinXwayland, EachWindowHasTheProcessOfItsClientUnlessItRunsOnAnotherMachine) {
    if (!std::getenv("KWIN_PID") || !std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs KWin with XWayland (run under scripts/with-kwin --xwayland)";
    quillory::testing::ensureCoreApplication();
    ForwardedDisplay forwarded(QUILLORY_X_FORWARDER);
    ASSERT_FALSE(forwarded.display().empty()) << "the forwarder did not start";
    const auto screen = openScreen();
    ASSERT_FALSE(screen->unavailableReason()) << *screen->unavailableReason();
    for (const auto& c : quillory::testing::machineCases()) {
        SCOPED_TRACE(c.what);
        XClient client(c.clientArguments(std::getenv("DISPLAY"), forwarded.display()));
        // KWin's caption of a window of another machine names that machine after the title.
        const auto shows = [&](const ScreenWindow& w) { return w.title.rfind(c.what, 0) == 0; };
        std::optional<ScreenWindow> front;
        ASSERT_TRUE(quillory::testing::spinUntil([&] { return (front = screen->frontWindow()) && shows(*front); }));
        EXPECT_EQ(front->app.remote, c.origin == x11::WindowOrigin::elsewhere);
        EXPECT_EQ(front->app.processUnknown, c.origin == x11::WindowOrigin::unknown);
        EXPECT_EQ(front->app.pid, c.origin == x11::WindowOrigin::here ? client.pid() : 0);
        EXPECT_FALSE(front->app.ours);
        const auto windows = screen->windows();
        const auto listed = std::find_if(windows.begin(), windows.end(), shows);
        ASSERT_NE(listed, windows.end());
        EXPECT_EQ(listed->app, front->app);
    }
}

}  // namespace
}  // namespace quillory::kwin
