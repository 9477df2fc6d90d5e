// What a compositor's own interface tells of its windows beyond the Wayland protocols: which
// are shown, where, and by which process (Sway's IPC today). The toplevels of
// wlr-foreign-toplevel-management are matched to these views by application id and title,
// and a toplevel that cannot be matched keeps what the protocols alone say.
#pragma once

#include "core/capture/display_chooser.h"
#include "platform/wayland/wayland_client.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillory::wayland {

// One window as the compositor's interface describes it.
struct CompositorView {
    std::uint64_t id = 0;  // the compositor's own id of the window
    // The application id, or the X11 class of an XWayland window (which the toplevel
    // protocol gives as its application id).
    std::string appId;
    std::string title;
    std::int32_t pid = 0;  // 0 when not told
    ScreenRect frame;      // with its borders and title bar, in the layout's logical coordinates
    bool visible = false;  // shown now: its workspace is on an output, no tab or full-screen window hides it
    bool focused = false;  // it has the keyboard focus
    std::string output;    // where its workspace lies
    std::string workspace;
    // The title bars and tabs on screen that carry its name, in the layout's logical
    // coordinates: its own, and those of the containers it lies in (which list the windows
    // inside). A tab shows while its container does, whether or not the window is the one
    // in front.
    std::vector<ScreenRect> titles = {};
    std::uint32_t xwindow = 0;  // the X window of an XWayland view; 0 for a Wayland client's

    bool operator==(const CompositorView&) const = default;
};

// A reader of the compositor's views.
class CompositorViews {
public:
    virtual ~CompositorViews() = default;
    // Every window the compositor manages, shown or not. Throws ScreenError when it cannot be
    // read.
    virtual std::vector<CompositorView> read() = 0;
};

// For each of `toplevels`, the index in `views` of the same window; none when it cannot be
// told which view it is. Toplevels and views pair by application id and title; among several
// alike, the active toplevel pairs with the focused view and the others in their order (which
// of them is which then changes nothing but the ids the shown windows carry). Where the
// toplevels and the views of one application id and title differ in number, or only one side
// has the focus, none of them is matched.
std::vector<std::optional<std::size_t>> matchViews(const std::vector<Toplevel>& toplevels,
                                                   const std::vector<CompositorView>& views);

}  // namespace quillory::wayland
