#include "platform/x11/keyboard_grab.h"

#include <cstdlib>

namespace quillory::x11 {

KeyboardGrabProbe::KeyboardGrabProbe(const Connection& connection) : connection_(connection) {
    xcb_connection_t* c = connection_.get();
    window_ = xcb_generate_id(c);
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, 0, window_, connection_.root(), -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
}

std::optional<xcb_timestamp_t> KeyboardGrabProbe::now() {
    xcb_connection_t* c = connection_.get();
    xcb_change_property(c, XCB_PROP_MODE_APPEND, window_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, nullptr);
    xcb_flush(c);
    // The connection selects no other events; errors of requests nobody waited for arrive
    // here too and are dropped.
    while (xcb_generic_event_t* event = xcb_wait_for_event(c)) {
        const bool ours = (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY &&
                          reinterpret_cast<xcb_property_notify_event_t*>(event)->window == window_;
        const xcb_timestamp_t time = reinterpret_cast<xcb_property_notify_event_t*>(event)->time;
        std::free(event);
        if (ours) return time;
    }
    return std::nullopt;
}

bool KeyboardGrabProbe::held() {
    connection_.check();
    xcb_connection_t* c = connection_.get();
    const auto time = now();
    connection_.check();
    // A grab stamped later than the server's clock is refused without being taken: "already
    // grabbed" when another client holds the keyboard, "invalid time" otherwise. The server
    // checks in that order, and the focused window sees nothing of it.
    const xcb_timestamp_t later = time ? *time + 3'600'000u : XCB_CURRENT_TIME;
    // Should the grab be granted after all, synchronous keyboard mode freezes key events
    // until the release in the same write: keys typed meanwhile arrive afterwards, in
    // order. An asynchronous grab would swallow them.
    auto grab = xcb_grab_keyboard(c, 0, connection_.root(), later, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_SYNC);
    Reply<xcb_grab_keyboard_reply_t> reply(xcb_grab_keyboard_reply(c, grab, nullptr));
    if (reply && reply->status == XCB_GRAB_STATUS_SUCCESS) {
        xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
        xcb_flush(c);
    }
    connection_.check();
    return reply && (reply->status == XCB_GRAB_STATUS_ALREADY_GRABBED || reply->status == XCB_GRAB_STATUS_FROZEN);
}

}  // namespace quillory::x11
