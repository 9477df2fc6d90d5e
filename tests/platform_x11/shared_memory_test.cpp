// Shared memory grabs that fail: the segment goes, and shared memory comes back later.
#include "platform/x11/shared_memory_grab.h"
#include "x11_session.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace quillory::x11 {
namespace {

// Whether this process maps a screen segment.
bool segmentMapped() {
    std::ifstream maps("/proc/self/maps");
    std::stringstream all;
    all << maps.rdbuf();
    return all.str().find("memfd:quillory-screen") != std::string::npos;
}

TEST(SharedMemoryGrab, AFailedGrabLetsTheSegmentGoAndTriesAgainLater) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under scripts/with-xvfb)";
    Connection connection("");
    SharedMemoryGrab grab(connection);
    ASSERT_TRUE(grab.offered());
    const PixelRect area{0, 0, 320, 200};
    ASSERT_TRUE(grab.grab(area));
    ASSERT_NE(grab.segment(), 0u);
    ASSERT_TRUE(segmentMapped());

    // The server forgets the segment (another client detaches it): the next grab fails.
    xcb_connection_t* other = xcb_connect(nullptr, nullptr);
    xcb_shm_detach(other, grab.segment());
    std::free(xcb_get_input_focus_reply(other, xcb_get_input_focus(other), nullptr));
    xcb_disconnect(other);

    EXPECT_FALSE(grab.grab(area));
    EXPECT_EQ(grab.segment(), 0u);
    EXPECT_FALSE(segmentMapped()) << "the failed segment is let go";
    for (int rest = 0; rest < SharedMemoryGrab::firstRest; ++rest) EXPECT_FALSE(grab.grab(area)) << rest;
    EXPECT_EQ(grab.segment(), 0u) << "resting grabs leave shared memory alone";
    EXPECT_TRUE(grab.grab(area)) << "shared memory is tried again after the rest";
    EXPECT_NE(grab.segment(), 0u);
    connection.discardEvents();
}

}  // namespace
}  // namespace quillory::x11
