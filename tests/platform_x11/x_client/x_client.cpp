// An X11 window of one colour made by a process of its own, for the tests of the X11 screen
// layer and of XWayland: its X client is not the test, it may name any process in
// _NET_WM_PID or none, name another machine in WM_CLIENT_MACHINE, be unmanaged and of any
// window type, open a pop-up menu and hold the keyboard as a password prompt does.
//   x_client [--display NAME] [--instance NAME] [--class NAME] [--title TITLE]
//            [--rect X,Y,WIDTH,HEIGHT] [--colour PIXEL] [--unmanaged] [--withdrawn] [--type ATOM]
//            [--pid NUMBER|self] [--machine NAME]
// PIXEL is the background's pixel value in hexadecimal (RRGGBB at depth 24). With --withdrawn
// its hints say it starts withdrawn, as a dock application's window does.
// Once the window is on screen it writes "window <id>" on a line of its own. It then reads
// commands, one a line, and answers each on a line:
//   menu X Y WIDTH HEIGHT   maps an unmanaged pop-up menu of this client: "menu <id>"
//   close menu              closes the menu: "closed"
//   grab                    takes the keyboard on the window, as a prompt does: "grabbed",
//                           or "refused" when another client keeps it for five seconds
//   release                 lets the keyboard go: "released"
// It ends when its standard input closes or it is killed.
#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

xcb_atom_t atom(xcb_connection_t* c, const std::string& name) {
    auto* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(name.size()), name.c_str()), nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return result;
}

void setText(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property, const std::string& text) {
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, property, XCB_ATOM_STRING, 8, std::uint32_t(text.size()),
                        text.data());
}

void setType(xcb_connection_t* c, xcb_window_t window, const std::string& type) {
    const xcb_atom_t value = atom(c, type);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atom(c, "_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1, &value);
}

bool viewable(xcb_connection_t* c, xcb_window_t window) {
    auto* a = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
    const bool shown = a && a->map_state == std::uint8_t(XCB_MAP_STATE_VIEWABLE);
    std::free(a);
    return shown;
}

// Maps `window` and waits until it is viewable, however long the window manager takes on a
// busy machine (the test bounds its own wait); false when the server went away.
bool mapAndWait(xcb_connection_t* c, xcb_window_t window) {
    xcb_map_window(c, window);
    xcb_flush(c);
    while (!xcb_connection_has_error(c)) {
        if (viewable(c, window)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

xcb_window_t create(xcb_connection_t* c, const xcb_screen_t* screen, int x, int y, int width, int height,
                    std::uint32_t colour, bool unmanaged) {
    const xcb_window_t window = xcb_generate_id(c);
    const std::uint32_t values[] = {colour, unmanaged ? 1u : 0u};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, std::int16_t(x), std::int16_t(y),
                      std::uint16_t(width), std::uint16_t(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    return window;
}

void say(const std::string& line) {
    std::cout << line << std::endl;
}

}  // namespace

int main(int argc, char** argv) {
    std::string display, instance = "xclient", windowClass = "XClient", title = "x client", type, machine;
    int x = 100, y = 100, width = 400, height = 300;
    std::uint32_t colour = 0x808080;
    bool unmanaged = false, withdrawn = false;
    long pid = -1;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        const bool flag = option == "--unmanaged" || option == "--withdrawn";
        if (!flag && i + 1 >= argc) {
            std::fprintf(stderr, "x_client: %s needs a value\n", option.c_str());
            return 2;
        }
        if (option == "--unmanaged") unmanaged = true;
        else if (option == "--withdrawn") withdrawn = true;
        else if (option == "--display") display = argv[++i];
        else if (option == "--instance") instance = argv[++i];
        else if (option == "--class") windowClass = argv[++i];
        else if (option == "--title") title = argv[++i];
        else if (option == "--type") type = argv[++i];
        else if (option == "--machine") machine = argv[++i];
        else if (option == "--pid") {
            const std::string value = argv[++i];
            pid = value == "self" ? long(getpid()) : std::strtol(value.c_str(), nullptr, 10);
        }
        else if (option == "--colour") colour = std::uint32_t(std::strtoul(argv[++i], nullptr, 16));
        else if (option == "--rect") {
            if (std::sscanf(argv[++i], "%d,%d,%d,%d", &x, &y, &width, &height) != 4) return 2;
        } else {
            std::fprintf(stderr, "x_client: unknown option %s\n", option.c_str());
            return 2;
        }
    }

    xcb_connection_t* c = xcb_connect(display.empty() ? nullptr : display.c_str(), nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "x_client: no X display\n");
        return 1;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = create(c, screen, x, y, width, height, colour, unmanaged);
    if (pid >= 0) {
        const auto value = std::uint32_t(pid);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atom(c, "_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &value);
    }
    if (!machine.empty()) setText(c, window, atom(c, "WM_CLIENT_MACHINE"), machine);
    const std::string wmClass = instance + '\0' + windowClass + '\0';
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        std::uint32_t(wmClass.size()), wmClass.data());
    setText(c, window, XCB_ATOM_WM_NAME, title);
    if (!type.empty()) setType(c, window, type);
    // Where the test asked for it (user-specified position and size).
    std::uint32_t hints[18] = {1 | 2, std::uint32_t(x), std::uint32_t(y), std::uint32_t(width), std::uint32_t(height)};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18,
                        hints);
    if (withdrawn) {
        // WM_HINTS: the state hint only, WithdrawnState.
        const std::uint32_t wmHints[9] = {2, 0, 0};
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, 9, wmHints);
    }
    if (!mapAndWait(c, window)) {
        std::fprintf(stderr, "x_client: the window did not appear\n");
        return 1;
    }
    say("window " + std::to_string(window));

    xcb_window_t menu = XCB_WINDOW_NONE;
    for (std::string line; std::getline(std::cin, line);) {
        std::istringstream words(line);
        std::string command;
        words >> command;
        if (command == "menu") {
            int mx = 0, my = 0, mw = 0, mh = 0;
            words >> mx >> my >> mw >> mh;
            menu = create(c, screen, mx, my, mw, mh, 0x404040, true);
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, menu, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                                std::uint32_t(wmClass.size()), wmClass.data());
            setType(c, menu, "_NET_WM_WINDOW_TYPE_POPUP_MENU");
            say(mapAndWait(c, menu) ? "menu " + std::to_string(menu) : "no menu");
        } else if (line == "close menu") {
            xcb_destroy_window(c, menu);
            std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
            say("closed");
        } else if (command == "grab") {
            bool grabbed = false;
            for (int attempt = 0; attempt < 250 && !grabbed; ++attempt) {
                auto* reply = xcb_grab_keyboard_reply(
                    c, xcb_grab_keyboard(c, 1, window, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
                    nullptr);
                grabbed = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
                std::free(reply);
                if (!grabbed) std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            say(grabbed ? "grabbed" : "refused");
        } else if (command == "release") {
            xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
            std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
            say("released");
        }
    }
    xcb_disconnect(c);
    return 0;
}
