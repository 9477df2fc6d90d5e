// One XCB connection with the atoms the screen layer reads, and the small helpers that turn
// replies into values.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillory::x11 {

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeReply>;

struct Atoms {
    xcb_atom_t utf8String = XCB_ATOM_NONE;
    xcb_atom_t netActiveWindow = XCB_ATOM_NONE;
    xcb_atom_t netWmPid = XCB_ATOM_NONE;
    xcb_atom_t netWmName = XCB_ATOM_NONE;
    xcb_atom_t netWmState = XCB_ATOM_NONE;
    xcb_atom_t netWmStateHidden = XCB_ATOM_NONE;
    xcb_atom_t netWmWindowType = XCB_ATOM_NONE;
    xcb_atom_t netWmWindowTypeNormal = XCB_ATOM_NONE;
    xcb_atom_t netWmWindowTypeDialog = XCB_ATOM_NONE;
    xcb_atom_t netWmWindowTypeUtility = XCB_ATOM_NONE;
    xcb_atom_t netWmWindowTypeToolbar = XCB_ATOM_NONE;
    xcb_atom_t netWmWindowTypeMenu = XCB_ATOM_NONE;
    xcb_atom_t netWmWindowTypeDropdownMenu = XCB_ATOM_NONE;
    xcb_atom_t netWmWindowTypePopupMenu = XCB_ATOM_NONE;
    xcb_atom_t netWmWindowTypeCombo = XCB_ATOM_NONE;
    xcb_atom_t netWmWindowTypeTooltip = XCB_ATOM_NONE;
    xcb_atom_t netWmWindowTypeNotification = XCB_ATOM_NONE;
    xcb_atom_t netWmWindowTypeSplash = XCB_ATOM_NONE;
    xcb_atom_t netWmWindowTypeDock = XCB_ATOM_NONE;
    xcb_atom_t netWmWindowTypeDesktop = XCB_ATOM_NONE;
    xcb_atom_t netWmWindowTypeDnd = XCB_ATOM_NONE;
    xcb_atom_t wmState = XCB_ATOM_NONE;
    xcb_atom_t netFrameExtents = XCB_ATOM_NONE;
    xcb_atom_t gtkApplicationId = XCB_ATOM_NONE;
    xcb_atom_t kdeNetWmDesktopFile = XCB_ATOM_NONE;
    xcb_atom_t wmClientMachine = XCB_ATOM_NONE;
    xcb_atom_t compoundText = XCB_ATOM_NONE;
};

// An authorization an X server takes (MIT-MAGIC-COOKIE-1 and its secret).
struct XAuthCookie {
    std::string name;
    std::string data;
    bool operator==(const XAuthCookie&) const = default;
};

class Connection {
public:
    // Connects to `display` (empty: $DISPLAY, refused in a Wayland session). Throws
    // ScreenError with a sentence for the owner when there is no X display to record.
    explicit Connection(const std::string& display);
    // Sets up a connection on `fd`, a socket connected to an X server, which it then owns,
    // offering `cookie` when there is one. Throws ScreenError when the server does not take it.
    Connection(int fd, const std::optional<XAuthCookie>& cookie);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    xcb_connection_t* get() const { return connection_; }
    const xcb_screen_t& screen() const { return *screen_; }
    xcb_window_t root() const { return screen_->root; }
    const Atoms& atoms() const { return atoms_; }
    // Whether the server names the process behind each of its clients (X-Resource 1.2).
    bool namesClientProcesses() const { return namesClientProcesses_; }

    // Whether the connection still works (the X server may go away under us).
    bool broken() const { return xcb_connection_has_error(connection_) != 0; }
    // Throws ScreenError when the connection broke; drops queued events and errors.
    void check() const;

    // Drops queued events and errors of requests nobody waits for.
    void discardEvents() const;

private:
    // Reads the screen, the atoms and the extensions of a connection that was set up; throws
    // ScreenError, having let the connection go, when it broke meanwhile.
    void start(int screenNumber);
    void readSetup(int screenNumber);

    xcb_connection_t* connection_ = nullptr;
    const xcb_screen_t* screen_ = nullptr;
    Atoms atoms_;
    bool namesClientProcesses_ = false;
};

// Why the screen cannot be recorded when no X display can be reached, for the owner.
std::string noDisplaySentence(const std::string& display);
std::string waylandSentence();
std::string lostConnectionSentence();

// Property values. `reply` may be null (the window went away).
// Text of any of the usual string types (UTF8_STRING, STRING, COMPOUND_TEXT) as UTF-8.
std::string stringProperty(const xcb_get_property_reply_t* reply, const Atoms& atoms);
std::vector<std::uint32_t> cardinalsProperty(const xcb_get_property_reply_t* reply);
// The two NUL-separated strings of WM_CLASS: instance and class.
std::pair<std::string, std::string> classProperty(const xcb_get_property_reply_t* reply);

xcb_get_property_cookie_t requestProperty(xcb_connection_t* connection, xcb_window_t window,
                                          xcb_atom_t property, std::uint32_t maxLongs = 1024);

}  // namespace quillory::x11
