#include "platform/x11/keyboard_grab.h"

#include "platform/x11/window_query.h"

#include <algorithm>
#include <cstdlib>

namespace quillory::x11 {

namespace {

// Former prompts remembered: more than are ever up at once.
constexpr std::size_t promptsKept = 16;

// Whether a menu of the application of window `active` is open: of the same X client, or of
// its process.
bool menuOfOpen(const Connection& connection, const WindowFacts& active) {
    const std::uint32_t clientBits = ~xcb_get_setup(connection.get())->resource_id_mask;
    for (const WindowFacts& window : readOnScreen(connection).clients) {
        if (!window.onScreen() || window.kind != WindowKind::menu) continue;
        if ((window.id & clientBits) == (active.id & clientBits) || (active.pid > 0 && window.pid == active.pid))
            return true;
    }
    return false;
}

}  // namespace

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

bool KeyboardPrompt::holds(const Connection& connection, bool held) {
    const std::optional<xcb_window_t> activeId = activeWindow(connection);
    std::optional<WindowFacts> active;
    if (activeId) {
        auto facts = describeWindows(connection, {*activeId});
        if (facts[0].onScreen()) active = std::move(facts[0]);
    }
    connection.check();
    if (prompt_ != XCB_WINDOW_NONE && (!active || active->id != prompt_)) prompt_ = XCB_WINDOW_NONE;
    if (!held) {
        holder_ = false;
        if (prompt_ != XCB_WINDOW_NONE) return true;
        PixelRect root;
        seenFree_.emplace();
        for (const TopLevel& top : viewableTopLevels(connection, root))
            if (!wasPrompt(top.client)) seenFree_->insert(top.client);
        connection.check();
        return false;
    }
    if (!active || !menuOfOpen(connection, *active)) holder_ = true;
    connection.check();
    if (holder_ && active && seenFree_ && !seenFree_->contains(active->id) && prompt_ == XCB_WINDOW_NONE) {
        prompt_ = active->id;
        if (!wasPrompt(prompt_)) {
            prompts_.push_back(prompt_);
            if (prompts_.size() > promptsKept) prompts_.pop_front();
        }
    }
    return holder_ || prompt_ != XCB_WINDOW_NONE;
}

void KeyboardPrompt::forget(bool newServer) {
    *this = KeyboardPrompt();
    if (newServer) seenFree_.emplace();
}

bool KeyboardPrompt::wasPrompt(xcb_window_t window) const {
    return std::find(prompts_.begin(), prompts_.end(), window) != prompts_.end();
}

}  // namespace quillory::x11
