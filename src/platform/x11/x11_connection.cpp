#include "platform/x11/x11_connection.h"

#include <xcb/res.h>

#include "core/capture/screen_source.h"
#include "core/text/unicode.h"

#include <array>
#include <cstring>
#include <utility>

namespace quillory::x11 {

namespace {

std::string fromLatin1(const char* bytes, std::size_t length) {
    std::u32string points;
    points.reserve(length);
    for (std::size_t i = 0; i < length; ++i) points += char32_t(static_cast<unsigned char>(bytes[i]));
    return text::utf8(points);
}

// Compound text as programs write it in window titles: Latin-1 with embedded UTF-8 segments
// (ESC % G ... ESC % @); other character set designations are skipped.
std::string fromCompoundText(std::string_view bytes) {
    std::string out;
    bool utf8 = false;
    std::string segment;
    auto flush = [&] {
        out += utf8 ? text::validUtf8(segment) : fromLatin1(segment.data(), segment.size());
        segment.clear();
    };
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\x1b') {
            segment += bytes[i];
            continue;
        }
        flush();
        std::size_t end = i + 1;
        while (end < bytes.size() && bytes[end] >= 0x20 && bytes[end] <= 0x2f) ++end;  // intermediates
        const std::string_view sequence = bytes.substr(i, std::min(end + 1, bytes.size()) - i);
        if (sequence == "\x1b%G") utf8 = true;
        else if (sequence == "\x1b%@") utf8 = false;
        i = end;
    }
    flush();
    return out;
}

}  // namespace

std::string noDisplaySentence(const std::string& display) {
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (display.empty() && wayland && *wayland) return waylandSentence();
    if (display.empty())
        return "Screen recording is not possible: no X11 display was found. Start Quillory from an X11 "
               "desktop session.";
    return "Screen recording is not possible: the X11 display \"" + display +
           "\" cannot be reached. Start Quillory from an X11 desktop session.";
}

std::string waylandSentence() {
    return "Screen recording is not possible in this Wayland session: Quillory records X11 displays only. "
           "Log in with an X11 (Xorg) session, then reopen Quillory.";
}

std::string lostConnectionSentence() {
    return "Screen recording stopped working: the connection to the X11 display was lost. Reopen Quillory.";
}

Connection::Connection(const std::string& display) {
    // In a Wayland session the X display, if any, is a compatibility server whose root
    // window shows none of the native windows: a grab of it would be a black screen.
    const char* session = std::getenv("XDG_SESSION_TYPE");
    if (display.empty() && session && std::string_view(session) == "wayland") throw ScreenError(waylandSentence());
    const char* fromEnvironment = std::getenv("DISPLAY");
    const std::string name = !display.empty() ? display : (fromEnvironment ? fromEnvironment : "");
    if (name.empty()) throw ScreenError(noDisplaySentence({}));
    int screenNumber = 0;
    connection_ = xcb_connect(name.c_str(), &screenNumber);
    if (xcb_connection_has_error(connection_)) {
        xcb_disconnect(connection_);
        connection_ = nullptr;
        throw ScreenError(noDisplaySentence(name));
    }
    start(screenNumber);
}

Connection::Connection(int fd, const std::optional<XAuthCookie>& cookie) {
    xcb_auth_info_t auth{};
    std::string name = cookie ? cookie->name : std::string(), data = cookie ? cookie->data : std::string();
    if (cookie) {
        auth.namelen = int(name.size());
        auth.name = name.data();
        auth.datalen = int(data.size());
        auth.data = data.data();
    }
    connection_ = xcb_connect_to_fd(fd, cookie ? &auth : nullptr);
    if (xcb_connection_has_error(connection_)) {
        xcb_disconnect(connection_);
        connection_ = nullptr;
        throw ScreenError(lostConnectionSentence());
    }
    start(0);
}

void Connection::start(int screenNumber) {
    try {
        readSetup(screenNumber);
    } catch (const ScreenError&) {
        // The server went away, or stopped answering, while it was read: the constructor fails.
        xcb_disconnect(std::exchange(connection_, nullptr));
        throw;
    }
}

void Connection::readSetup(int screenNumber) {
    auto it = xcb_setup_roots_iterator(xcb_get_setup(connection_));
    for (int i = 0; i < screenNumber && it.rem; ++i) xcb_screen_next(&it);
    screen_ = it.data;
    if (!screen_) throw ScreenError(lostConnectionSentence());

    struct Name {
        const char* text;
        xcb_atom_t Atoms::*field;
    };
    static constexpr std::array names{
        Name{"UTF8_STRING", &Atoms::utf8String},
        Name{"_NET_ACTIVE_WINDOW", &Atoms::netActiveWindow},
        Name{"_NET_WM_PID", &Atoms::netWmPid},
        Name{"_NET_WM_NAME", &Atoms::netWmName},
        Name{"_NET_WM_STATE", &Atoms::netWmState},
        Name{"_NET_WM_STATE_HIDDEN", &Atoms::netWmStateHidden},
        Name{"_NET_WM_WINDOW_TYPE", &Atoms::netWmWindowType},
        Name{"_NET_WM_WINDOW_TYPE_NORMAL", &Atoms::netWmWindowTypeNormal},
        Name{"_NET_WM_WINDOW_TYPE_DIALOG", &Atoms::netWmWindowTypeDialog},
        Name{"_NET_WM_WINDOW_TYPE_UTILITY", &Atoms::netWmWindowTypeUtility},
        Name{"_NET_WM_WINDOW_TYPE_TOOLBAR", &Atoms::netWmWindowTypeToolbar},
        Name{"_NET_WM_WINDOW_TYPE_MENU", &Atoms::netWmWindowTypeMenu},
        Name{"_NET_WM_WINDOW_TYPE_DROPDOWN_MENU", &Atoms::netWmWindowTypeDropdownMenu},
        Name{"_NET_WM_WINDOW_TYPE_POPUP_MENU", &Atoms::netWmWindowTypePopupMenu},
        Name{"_NET_WM_WINDOW_TYPE_COMBO", &Atoms::netWmWindowTypeCombo},
        Name{"_NET_WM_WINDOW_TYPE_TOOLTIP", &Atoms::netWmWindowTypeTooltip},
        Name{"_NET_WM_WINDOW_TYPE_NOTIFICATION", &Atoms::netWmWindowTypeNotification},
        Name{"_NET_WM_WINDOW_TYPE_SPLASH", &Atoms::netWmWindowTypeSplash},
        Name{"_NET_WM_WINDOW_TYPE_DOCK", &Atoms::netWmWindowTypeDock},
        Name{"_NET_WM_WINDOW_TYPE_DESKTOP", &Atoms::netWmWindowTypeDesktop},
        Name{"_NET_WM_WINDOW_TYPE_DND", &Atoms::netWmWindowTypeDnd},
        Name{"WM_STATE", &Atoms::wmState},
        Name{"_NET_FRAME_EXTENTS", &Atoms::netFrameExtents},
        Name{"_GTK_APPLICATION_ID", &Atoms::gtkApplicationId},
        Name{"_KDE_NET_WM_DESKTOP_FILE", &Atoms::kdeNetWmDesktopFile},
        Name{"WM_CLIENT_MACHINE", &Atoms::wmClientMachine},
        Name{"COMPOUND_TEXT", &Atoms::compoundText},
    };
    std::array<xcb_intern_atom_cookie_t, names.size()> cookies{};
    for (std::size_t i = 0; i < names.size(); ++i)
        cookies[i] = xcb_intern_atom(connection_, 0, std::uint16_t(std::strlen(names[i].text)), names[i].text);
    for (std::size_t i = 0; i < names.size(); ++i) {
        Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection_, cookies[i], nullptr));
        if (reply) atoms_.*names[i].field = reply->atom;
    }
    if (const xcb_query_extension_reply_t* resource = xcb_get_extension_data(connection_, &xcb_res_id);
        resource && resource->present) {
        Reply<xcb_res_query_version_reply_t> version(
            xcb_res_query_version_reply(connection_, xcb_res_query_version(connection_, 1, 2), nullptr));
        namesClientProcesses_ = version && (version->server_major > 1 || (version->server_major == 1 && version->server_minor >= 2));
    }
    check();
}

Connection::~Connection() {
    if (connection_) xcb_disconnect(connection_);
}

void Connection::check() const {
    if (broken()) throw ScreenError(lostConnectionSentence());
    // Errors of replies nobody asked to see (a window that vanished while being read) queue
    // up as events on a connection that reads none: drop them so they cannot pile up.
    discardEvents();
}

void Connection::discardEvents() const {
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) std::free(event);
}

xcb_get_property_cookie_t requestProperty(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
                                          std::uint32_t maxLongs) {
    return xcb_get_property(connection, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, maxLongs);
}

std::string stringProperty(const xcb_get_property_reply_t* reply, const Atoms& atoms) {
    if (!reply || reply->format != 8) return {};
    const char* bytes = static_cast<const char*>(xcb_get_property_value(reply));
    std::size_t length = std::size_t(xcb_get_property_value_length(reply));
    while (length > 0 && bytes[length - 1] == '\0') --length;
    const std::string_view raw(bytes, length);
    if (reply->type == atoms.compoundText) return fromCompoundText(raw);
    // STRING is Latin-1 by the protocol, but many programs store UTF-8 there: bytes that
    // read as UTF-8 are taken as such (Latin-1 text almost never does).
    if (reply->type == XCB_ATOM_STRING && text::validUtf8(raw) != raw) return fromLatin1(bytes, length);
    return text::validUtf8(raw);
}

std::vector<std::uint32_t> cardinalsProperty(const xcb_get_property_reply_t* reply) {
    if (!reply || reply->format != 32) return {};
    const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
    return {values, values + xcb_get_property_value_length(reply) / 4};
}

std::pair<std::string, std::string> classProperty(const xcb_get_property_reply_t* reply) {
    if (!reply || reply->format != 8) return {};
    const char* bytes = static_cast<const char*>(xcb_get_property_value(reply));
    const std::string raw(bytes, std::size_t(xcb_get_property_value_length(reply)));
    const auto nul = raw.find('\0');
    std::string instance = raw.substr(0, nul);
    std::string windowClass = nul == std::string::npos ? std::string() : raw.substr(nul + 1);
    if (auto end = windowClass.find('\0'); end != std::string::npos) windowClass.resize(end);
    return {fromLatin1(instance.data(), instance.size()), fromLatin1(windowClass.data(), windowClass.size())};
}

}  // namespace quillory::x11
