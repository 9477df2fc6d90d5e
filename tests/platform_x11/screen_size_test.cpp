// The screen changes size while Quillory runs: a resolution change, a monitor added.
#include "platform/x11/x11_screen.h"
#include "x11_session.h"

#include <gtest/gtest.h>

#include <xcb/randr.h>

#include <cstdlib>

namespace quillory::x11 {
namespace {

using namespace quillory::testing;

// Changes the screen of a server as a display settings tool does, through RandR.
class Resizer {
public:
    explicit Resizer(const std::string& display) : c_(xcb_connect(display.c_str(), nullptr)) {
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        std::free(xcb_randr_query_version_reply(c_, xcb_randr_query_version(c_, 1, 5), nullptr));
        // Xvfb's one output keeps the screen at its size: switch it off first.
        auto* resources = xcb_randr_get_screen_resources_current_reply(
            c_, xcb_randr_get_screen_resources_current(c_, root_), nullptr);
        const xcb_randr_crtc_t crtc = xcb_randr_get_screen_resources_current_crtcs(resources)[0];
        std::free(xcb_randr_set_crtc_config_reply(
            c_,
            xcb_randr_set_crtc_config(c_, crtc, XCB_CURRENT_TIME, resources->config_timestamp, 0, 0, XCB_NONE,
                                      XCB_RANDR_ROTATION_ROTATE_0, 0, nullptr),
            nullptr));
        std::free(resources);
    }
    ~Resizer() { xcb_disconnect(c_); }

    bool resize(std::uint16_t width, std::uint16_t height) {
        auto* error = xcb_request_check(c_, xcb_randr_set_screen_size_checked(c_, root_, width, height, 300, 200));
        std::free(error);
        return error == nullptr;
    }

private:
    xcb_connection_t* c_;
    xcb_window_t root_;
};

TEST(ScreenSize, EachGrabCoversTheScreenAsItIsNow) {
    for (bool sharedMemory : {true, false}) {
        SCOPED_TRACE(sharedMemory ? "shared memory" : "plain request");
        PrivateXvfb xvfb("1920x1080x24");
        ASSERT_FALSE(xvfb.name().empty()) << "Xvfb did not start";
        Resizer resizer(xvfb.name());
        X11ScreenOptions options;
        options.display = xvfb.name();
        options.identities =
            std::make_shared<AppIdentities>(std::vector<std::filesystem::path>{}, std::vector<std::string>{});
        options.sharedMemory = sharedMemory;
        // Quillory starts while the screen is small.
        ASSERT_TRUE(resizer.resize(1280, 720));
        auto screen = openScreen(options);
        EXPECT_EQ(screen->displays().at(0).frame, (ScreenRect{0, 0, 1280, 720}));

        // A second monitor beside the first makes the screen larger.
        ASSERT_TRUE(resizer.resize(1920, 1080));
        EXPECT_EQ(screen->displays().at(0).frame, (ScreenRect{0, 0, 1920, 1080}));
        const ScreenDisplay right{7, "RIGHT", {1280, 0, 640, 1080}, false};
        const ScreenImage image = screen->screenshot(right).image;
        EXPECT_EQ(image.width, 640);
        EXPECT_EQ(image.height, 1080);

        // Back to a lower resolution: a display read earlier is clipped to the screen as it
        // is now rather than refused.
        const ScreenDisplay whole = screen->displays().at(0);
        ASSERT_TRUE(resizer.resize(1280, 720));
        EXPECT_EQ(screen->screenshot(whole).image.width, 1280);
        EXPECT_EQ(screen->displays().at(0).frame, (ScreenRect{0, 0, 1280, 720}));
    }
}

}  // namespace
}  // namespace quillory::x11
