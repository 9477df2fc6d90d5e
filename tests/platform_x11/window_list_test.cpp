// Which windows the screen lists: every kind, managed or not, and the application window
// inside each frame.
#include "platform/x11/x11_screen.h"
#include "x11_session.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace quillory::x11 {
namespace {

using namespace quillory::testing;

std::shared_ptr<AppIdentities> noEntries() {
    return std::make_shared<AppIdentities>(std::vector<std::filesystem::path>{}, std::vector<std::string>{});
}

// An excluded application shows more than main windows: its menus, tooltips, splash screen
// and notifications are in a root grab too, so the exclusion check must see them.
TEST(WindowList, EveryKindOfWindowIsListedWithItsApplication) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under scripts/with-xvfb)";
    X11ScreenOptions options;
    options.identities = noEntries();
    auto screen = openScreen(options);
    struct Case {
        const char* type;
        bool managed;
        WindowKind kind;
        bool applicationWindow;
    };
    const Case cases[] = {
        {nullptr, true, WindowKind::normal, true},
        {"_NET_WM_WINDOW_TYPE_DIALOG", true, WindowKind::dialog, true},
        {"_NET_WM_WINDOW_TYPE_UTILITY", true, WindowKind::utility, true},
        {"_NET_WM_WINDOW_TYPE_SPLASH", true, WindowKind::splash, false},
        {"_NET_WM_WINDOW_TYPE_NOTIFICATION", true, WindowKind::notification, false},
        {"_NET_WM_WINDOW_TYPE_POPUP_MENU", false, WindowKind::menu, false},
        {"_NET_WM_WINDOW_TYPE_DROPDOWN_MENU", false, WindowKind::menu, false},
        {"_NET_WM_WINDOW_TYPE_TOOLTIP", false, WindowKind::tooltip, false},
        {nullptr, false, WindowKind::other, false},
    };
    // All stay open until the end: a window id freed and taken again at once can be caught by
    // the window manager still letting go of the window that had it.
    std::vector<std::unique_ptr<TestWindow>> opened;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type ? c.type : "no type");
        opened.push_back(std::make_unique<TestWindow>(
            WindowSpec{{400, 300, 240, 160}, 0x336699, c.managed, "vault", "Vault", "secrets", false, c.type}));
        const TestWindow& window = *opened.back();
        std::optional<ScreenWindow> found;
        ASSERT_TRUE(waitUntil([&] { return (found = findWindow(screen->windows(), window.id())).has_value(); }));
        EXPECT_EQ(found->app.id, "vault");
        EXPECT_EQ(found->kind, c.kind);
        EXPECT_EQ(found->managed, c.managed);
        EXPECT_EQ(found->isApplicationWindow(), c.applicationWindow);
        if (!c.managed) {
            EXPECT_EQ(found->frame, (ScreenRect{400, 300, 240, 160}));
        }
    }
}

xcb_atom_t internAtom(xcb_connection_t* c, const char* name) {
    auto* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return result;
}

// A window manager that keeps no stacking list still frames its clients: the application's
// window is the one inside the frame that carries WM_STATE, not the frame.
TEST(WindowList, TheClientInsideAFrameIsListedWithoutAStackingList) {
    PrivateXvfb xvfb("640x480x24");
    ASSERT_FALSE(xvfb.name().empty()) << "Xvfb did not start";
    xcb_connection_t* c = xcb_connect(xvfb.name().c_str(), nullptr);
    const xcb_screen_t* root = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    // As a reparenting window manager lays it out: frame > wrapper > client.
    const xcb_window_t frame = xcb_generate_id(c), wrapper = xcb_generate_id(c), client = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, frame, root->root, 100, 80, 220, 170, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      root->root_visual, 0, nullptr);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, wrapper, frame, 0, 20, 220, 150, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      root->root_visual, 0, nullptr);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, client, wrapper, 0, 0, 220, 150, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      root->root_visual, 0, nullptr);
    const char wmClass[] = "inner\0Inner";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, client, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, sizeof wmClass, wmClass);
    const xcb_atom_t wmState = internAtom(c, "WM_STATE");
    const std::uint32_t normalState[] = {1, XCB_WINDOW_NONE};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, client, wmState, wmState, 32, 2, normalState);
    const std::uint32_t extents[] = {0, 0, 20, 0};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, client, internAtom(c, "_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 32, 4,
                        extents);
    xcb_map_window(c, client);
    xcb_map_window(c, wrapper);
    xcb_map_window(c, frame);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));

    X11ScreenOptions options;
    options.display = xvfb.name();
    options.identities = noEntries();
    const auto windows = openScreen(options)->windows();
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0].id, client);
    EXPECT_EQ(windows[0].app.id, "inner");
    EXPECT_EQ(windows[0].frame, (ScreenRect{100, 80, 220, 170}));
    xcb_disconnect(c);
}

}  // namespace
}  // namespace quillory::x11
