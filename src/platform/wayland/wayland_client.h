// One connection to a Wayland compositor and the thread that serves it. Every protocol object
// lives on that thread: callers hand it work with run(), which waits for the answer, so the
// outputs and windows it keeps are only ever touched there.
#pragma once

#include "core/capture/screen_image.h"
#include "core/capture/screen_source.h"
#include "platform/wayland/wayland_screen.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

struct wl_display;
struct wl_registry;
struct wl_shm;
struct wl_output;
struct zxdg_output_manager_v1;
struct zxdg_output_v1;
struct zwlr_screencopy_manager_v1;
struct zwlr_foreign_toplevel_manager_v1;
struct zwlr_foreign_toplevel_handle_v1;

namespace quillory::wayland {

struct Output {
    std::uint32_t global = 0;  // the registry's name of the wl_output
    wl_output* output = nullptr;
    zxdg_output_v1* xdgOutput = nullptr;
    std::string name;
    ScreenRect frame;  // logical, in the compositor's layout
    bool described = false;  // xdg-output gave a position and size
    std::uint32_t transform = 0;  // wl_output's: how its buffer is turned against what is seen
};

struct Toplevel {
    std::uint32_t id = 0;  // ours, counting from 1
    zwlr_foreign_toplevel_handle_v1* handle = nullptr;
    std::string appId;
    std::string title;
    std::vector<std::uint32_t> outputs;  // globals of the outputs it is on
    bool activated = false;
    bool minimized = false;
    bool announced = false;  // a first "done" came: the compositor described it whole
};

// The state of one toplevel as the compositor last completed it ("done"), with the changes
// since then kept apart.
struct ToplevelSlot {
    Toplevel current;
    Toplevel pending;
};

class WaylandClient {
public:
    // Called on the client's thread each time the active window changes (none: no window is
    // active), once the compositor completed the change.
    using FrontChanged = std::function<void(const std::optional<Toplevel>&)>;

    explicit WaylandClient(const std::string& display, FrontChanged onFront = {});
    ~WaylandClient();
    WaylandClient(const WaylandClient&) = delete;
    WaylandClient& operator=(const WaylandClient&) = delete;

    // None when the compositor serves this layer; else the sentence that says why not.
    std::optional<std::string> unavailableReason() const;
    const WaylandGlobals& globals() const { return globals_; }
    // The process of the compositor at the other end; 0 when it cannot be told.
    std::int32_t compositorPid() const { return compositorPid_; }

    // The outputs, and the toplevels as last completed, after a round trip that lets every
    // change the compositor already made arrive. Throws ScreenError when the connection is
    // unusable.
    std::vector<Output> outputs();
    std::vector<Toplevel> toplevels();
    std::optional<Toplevel> front();

    // Returns once the compositor handled every request sent before. Throws ScreenNotAnswering
    // for `request` when it does not answer in time, ScreenError when the connection is
    // unusable.
    void sync(ScreenRequest request);

    // The application ids of the windows that closed since the last call.
    std::vector<std::string> takeClosed();

    // The windows around one screenshot of the output with this registry name, standing as the
    // person sees it and scaled to at most `maxWidth` wide. Throws ScreenError.
    struct Shot {
        std::vector<Toplevel> before;
        std::vector<Toplevel> after;
        ScreenImage image;
        ScreenRect frame;  // the output's logical frame the picture shows
        // False when the picture could not be stood as seen (a transform this program does not
        // know, or one that changed or does not fit the copy's size): it is then the buffer as
        // copied, rows top down, and a place on the output cannot be found in it.
        bool upright = true;
    };
    Shot screenshot(std::uint32_t outputGlobal, int maxWidth);

    // The registry callbacks reach these; they run on the client's thread.
    struct Handlers;
    friend struct Handlers;

private:
    template <typename F>
    auto run(F work) -> decltype(work());

    void loop();
    void post(std::function<void()> work);
    // Reads and dispatches events until `done` holds, the deadline passes or the connection
    // breaks; whether `done` holds.
    bool pumpUntil(const std::function<bool()>& done, std::chrono::steady_clock::time_point deadline);
    bool roundTrip();
    // Throws ScreenError when the connection is unusable, ScreenNotAnswering for `request` when
    // the compositor does not answer a round trip in time.
    void requireUsable(ScreenRequest request);
    // The compositor did not answer `request` in time.
    ScreenNotAnswering silent(ScreenRequest request, const std::string& message) const;
    std::vector<Toplevel> completedToplevels() const;
    void toplevelDone(ToplevelSlot* slot);  // none: a toplevel closed

    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    wl_shm* shm_ = nullptr;
    zxdg_output_manager_v1* xdgOutputManager_ = nullptr;
    zwlr_screencopy_manager_v1* screencopy_ = nullptr;
    std::uint32_t screencopyVersion_ = 0;
    zwlr_foreign_toplevel_manager_v1* toplevelManager_ = nullptr;
    std::vector<std::unique_ptr<Output>> outputs_;
    std::vector<std::unique_ptr<ToplevelSlot>> toplevels_;
    std::uint32_t nextToplevelId_ = 1;
    std::optional<std::uint32_t> frontId_;
    FrontChanged onFront_;
    WaylandGlobals globals_;
    std::int32_t compositorPid_ = 0;
    std::string failure_;  // set once the connection broke (on the thread, read under mutex_)
    std::set<std::string> closed_;  // under mutex_

    struct Buffer;
    std::unique_ptr<Buffer> buffer_;  // kept between grabs of one size

    int wakeFd_ = -1;
    mutable std::mutex mutex_;
    std::deque<std::function<void()>> work_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace quillory::wayland
