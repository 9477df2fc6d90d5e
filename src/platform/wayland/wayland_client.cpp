#include "platform/wayland/wayland_client.h"

#include "core/capture/area_average.h"
#include "core/capture/screen_backend.h"
#include "core/capture/upright_picture.h"

#include "protocols/wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"
#include "protocols/wlr-screencopy-unstable-v1-client-protocol.h"
#include "protocols/xdg-output-unstable-v1-client-protocol.h"

#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

namespace quillory::wayland {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto answerWithin = std::chrono::seconds(5);

constexpr std::uint32_t outputVersion = 4;
constexpr std::uint32_t xdgOutputVersion = 3;
constexpr std::uint32_t screencopyVersion = 3;
constexpr std::uint32_t toplevelVersion = 3;

const char* const lostConnection = "The connection to the Wayland display was lost.";
const char* const noAnswer = "The Wayland compositor did not answer in time.";

// The shared-memory formats whose bytes a screenshot can take: the first two are already
// blue, green, red, x in memory.
bool sameOrder(std::uint32_t format) { return format == WL_SHM_FORMAT_ARGB8888 || format == WL_SHM_FORMAT_XRGB8888; }
bool swappedOrder(std::uint32_t format) { return format == WL_SHM_FORMAT_ABGR8888 || format == WL_SHM_FORMAT_XBGR8888; }

// `copied` standing as `layout` says it is seen, at most `maxWidth` wide: one pass over the
// pixels for a copy that needs no turn, two for one that does.
ScreenImage scaled(const ImageView& copied, const BufferLayout& layout, int maxWidth) {
    if (layout.transform == OutputTransform::normal && !layout.rowsBottomUp && !layout.redFirst)
        return AreaAverage::shrink(copied.pixels, copied.width, copied.height, copied.stride,
                                   AreaAverage::cappedSize(copied.width, copied.height, maxWidth));
    ScreenImage upright = UprightPicture::turn(copied, layout);
    const ImageSize to = AreaAverage::cappedSize(upright.width, upright.height, maxWidth);
    if (to.width == upright.width && to.height == upright.height) return upright;
    return AreaAverage::shrink(upright.pixels.data(), upright.width, upright.height, upright.stride, to);
}

}  // namespace

// A shared-memory buffer the compositor copies a screen into: anonymous memory, never a file.
struct WaylandClient::Buffer {
    std::uint32_t format = 0;
    std::int32_t width = 0, height = 0, stride = 0;
    std::size_t size = 0;
    int fd = -1;
    void* data = MAP_FAILED;
    wl_shm_pool* pool = nullptr;
    wl_buffer* buffer = nullptr;

    ~Buffer() {
        if (buffer) wl_buffer_destroy(buffer);
        if (pool) wl_shm_pool_destroy(pool);
        if (data != MAP_FAILED) munmap(data, size);
        if (fd >= 0) close(fd);
    }
};

// One screencopy frame's events.
struct FrameState {
    std::uint32_t format = 0, width = 0, height = 0, stride = 0;
    bool bufferKnown = false;
    bool bufferDone = false;
    bool yInverted = false;
    bool ready = false;
    bool failed = false;
};

struct WaylandClient::Handlers {
    static WaylandClient* client(void* data) { return static_cast<WaylandClient*>(data); }

    static Output* outputOf(WaylandClient* c, wl_output* output) {
        for (auto& o : c->outputs_)
            if (o->output == output) return o.get();
        return nullptr;
    }

    static ToplevelSlot* slotOf(WaylandClient* c, zwlr_foreign_toplevel_handle_v1* handle) {
        for (auto& t : c->toplevels_)
            if (t->current.handle == handle) return t.get();
        return nullptr;
    }

    // --- registry
    static void global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                       std::uint32_t version) {
        WaylandClient* c = client(data);
        const std::string_view iface(interface);
        if (iface == wl_shm_interface.name) {
            c->shm_ = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
            c->globals_.shm = true;
        } else if (iface == wl_output_interface.name) {
            auto out = std::make_unique<Output>();
            out->global = name;
            out->output = static_cast<wl_output*>(
                wl_registry_bind(registry, name, &wl_output_interface, std::min(version, outputVersion)));
            wl_output_add_listener(out->output, &outputListener, c);
            c->outputs_.push_back(std::move(out));
            c->globals_.outputs = true;
            if (c->xdgOutputManager_) describe(c, *c->outputs_.back());
        } else if (iface == zxdg_output_manager_v1_interface.name) {
            c->xdgOutputManager_ = static_cast<zxdg_output_manager_v1*>(wl_registry_bind(
                registry, name, &zxdg_output_manager_v1_interface, std::min(version, xdgOutputVersion)));
            c->globals_.xdgOutput = true;
            for (auto& o : c->outputs_) describe(c, *o);
        } else if (iface == zwlr_screencopy_manager_v1_interface.name) {
            c->screencopyVersion_ = std::min(version, screencopyVersion);
            c->screencopy_ = static_cast<zwlr_screencopy_manager_v1*>(
                wl_registry_bind(registry, name, &zwlr_screencopy_manager_v1_interface, c->screencopyVersion_));
            c->globals_.screencopy = true;
        } else if (iface == zwlr_foreign_toplevel_manager_v1_interface.name) {
            c->toplevelManager_ = static_cast<zwlr_foreign_toplevel_manager_v1*>(wl_registry_bind(
                registry, name, &zwlr_foreign_toplevel_manager_v1_interface, std::min(version, toplevelVersion)));
            zwlr_foreign_toplevel_manager_v1_add_listener(c->toplevelManager_, &managerListener, c);
            c->globals_.foreignToplevel = true;
        }
    }

    static void globalRemove(void* data, wl_registry*, std::uint32_t name) {
        WaylandClient* c = client(data);
        auto it = std::find_if(c->outputs_.begin(), c->outputs_.end(), [&](auto& o) { return o->global == name; });
        if (it == c->outputs_.end()) return;
        if ((*it)->xdgOutput) zxdg_output_v1_destroy((*it)->xdgOutput);
        wl_output_destroy((*it)->output);
        c->outputs_.erase(it);
    }

    static void describe(WaylandClient* c, Output& out) {
        if (out.xdgOutput) return;
        out.xdgOutput = zxdg_output_manager_v1_get_xdg_output(c->xdgOutputManager_, out.output);
        zxdg_output_v1_add_listener(out.xdgOutput, &xdgOutputListener, &out);
    }

    // --- wl_output: how its buffer is turned, and its name for a compositor whose xdg-output
    // names nothing
    static void outputGeometry(void* data, wl_output* output, std::int32_t, std::int32_t, std::int32_t,
                               std::int32_t, std::int32_t, const char*, const char*, std::int32_t transform) {
        if (Output* o = outputOf(client(data), output)) o->transform = std::uint32_t(transform);
    }
    static void outputMode(void*, wl_output*, std::uint32_t, std::int32_t, std::int32_t, std::int32_t) {}
    static void outputDone(void*, wl_output*) {}
    static void outputScale(void*, wl_output*, std::int32_t) {}
    static void outputName(void* data, wl_output* output, const char* name) {
        if (Output* o = outputOf(client(data), output); o && o->name.empty()) o->name = name;
    }
    static void outputDescription(void*, wl_output*, const char*) {}

    // --- xdg-output
    static void logicalPosition(void* data, zxdg_output_v1*, std::int32_t x, std::int32_t y) {
        auto* o = static_cast<Output*>(data);
        o->frame.x = x;
        o->frame.y = y;
    }
    static void logicalSize(void* data, zxdg_output_v1*, std::int32_t width, std::int32_t height) {
        auto* o = static_cast<Output*>(data);
        o->frame.width = width;
        o->frame.height = height;
        o->described = width > 0 && height > 0;
    }
    static void xdgDone(void*, zxdg_output_v1*) {}
    static void xdgName(void* data, zxdg_output_v1*, const char* name) { static_cast<Output*>(data)->name = name; }
    static void xdgDescription(void*, zxdg_output_v1*, const char*) {}

    // --- foreign toplevels
    static void toplevel(void* data, zwlr_foreign_toplevel_manager_v1*, zwlr_foreign_toplevel_handle_v1* handle) {
        WaylandClient* c = client(data);
        auto slot = std::make_unique<ToplevelSlot>();
        slot->current.id = slot->pending.id = c->nextToplevelId_++;
        slot->current.handle = slot->pending.handle = handle;
        c->toplevels_.push_back(std::move(slot));
        zwlr_foreign_toplevel_handle_v1_add_listener(handle, &handleListener, c);
    }
    static void finished(void* data, zwlr_foreign_toplevel_manager_v1* manager) {
        WaylandClient* c = client(data);
        zwlr_foreign_toplevel_manager_v1_destroy(manager);
        c->toplevelManager_ = nullptr;
        // Without the list of windows nothing on screen can be vouched for.
        std::lock_guard lock(c->mutex_);
        if (c->failure_.empty()) c->failure_ = "The Wayland compositor stopped reporting its windows.";
    }

    static void title(void* data, zwlr_foreign_toplevel_handle_v1* handle, const char* title) {
        if (ToplevelSlot* s = slotOf(client(data), handle)) s->pending.title = title;
    }
    static void appId(void* data, zwlr_foreign_toplevel_handle_v1* handle, const char* id) {
        if (ToplevelSlot* s = slotOf(client(data), handle)) s->pending.appId = id;
    }
    static void outputEnter(void* data, zwlr_foreign_toplevel_handle_v1* handle, wl_output* output) {
        WaylandClient* c = client(data);
        ToplevelSlot* s = slotOf(c, handle);
        Output* o = outputOf(c, output);
        if (!s || !o) return;
        auto& list = s->pending.outputs;
        if (std::find(list.begin(), list.end(), o->global) == list.end()) list.push_back(o->global);
    }
    static void outputLeave(void* data, zwlr_foreign_toplevel_handle_v1* handle, wl_output* output) {
        WaylandClient* c = client(data);
        ToplevelSlot* s = slotOf(c, handle);
        Output* o = outputOf(c, output);
        if (!s || !o) return;
        std::erase(s->pending.outputs, o->global);
    }
    static void state(void* data, zwlr_foreign_toplevel_handle_v1* handle, wl_array* states) {
        ToplevelSlot* s = slotOf(client(data), handle);
        if (!s) return;
        s->pending.activated = s->pending.minimized = false;
        const auto* begin = static_cast<const std::uint32_t*>(states->data);
        for (const std::uint32_t* st = begin; st != begin + states->size / sizeof(std::uint32_t); ++st) {
            if (*st == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED) s->pending.activated = true;
            if (*st == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_MINIMIZED) s->pending.minimized = true;
        }
    }
    static void done(void* data, zwlr_foreign_toplevel_handle_v1* handle) {
        WaylandClient* c = client(data);
        if (ToplevelSlot* s = slotOf(c, handle)) c->toplevelDone(s);
    }
    static void closed(void* data, zwlr_foreign_toplevel_handle_v1* handle) {
        WaylandClient* c = client(data);
        if (ToplevelSlot* s = slotOf(c, handle)) {
            std::lock_guard lock(c->mutex_);
            c->closed_.insert(s->current.appId);
        }
        std::erase_if(c->toplevels_, [&](auto& t) { return t->current.handle == handle; });
        zwlr_foreign_toplevel_handle_v1_destroy(handle);
        c->toplevelDone(nullptr);
    }
    static void parent(void*, zwlr_foreign_toplevel_handle_v1*, zwlr_foreign_toplevel_handle_v1*) {}

    // --- screencopy frames
    static void buffer(void* data, zwlr_screencopy_frame_v1*, std::uint32_t format, std::uint32_t width,
                       std::uint32_t height, std::uint32_t stride) {
        auto* f = static_cast<FrameState*>(data);
        // A compositor may offer several formats: the first that needs no swap wins.
        if (f->bufferKnown && sameOrder(f->format)) return;
        if (!sameOrder(format) && !swappedOrder(format)) return;
        f->format = format;
        f->width = width;
        f->height = height;
        f->stride = stride;
        f->bufferKnown = true;
    }
    static void flags(void* data, zwlr_screencopy_frame_v1*, std::uint32_t flags) {
        static_cast<FrameState*>(data)->yInverted = flags & ZWLR_SCREENCOPY_FRAME_V1_FLAGS_Y_INVERT;
    }
    static void ready(void* data, zwlr_screencopy_frame_v1*, std::uint32_t, std::uint32_t, std::uint32_t) {
        static_cast<FrameState*>(data)->ready = true;
    }
    static void failed(void* data, zwlr_screencopy_frame_v1*) { static_cast<FrameState*>(data)->failed = true; }
    static void damage(void*, zwlr_screencopy_frame_v1*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {}
    static void dmabuf(void*, zwlr_screencopy_frame_v1*, std::uint32_t, std::uint32_t, std::uint32_t) {}
    static void bufferDone(void* data, zwlr_screencopy_frame_v1*) { static_cast<FrameState*>(data)->bufferDone = true; }

    static void synced(void* data, wl_callback* callback, std::uint32_t) {
        // None: the wait for it ended before it came.
        if (data) *static_cast<bool*>(data) = true;
        wl_callback_destroy(callback);
    }

    static constexpr wl_registry_listener registryListener{global, globalRemove};
    static constexpr wl_output_listener outputListener{outputGeometry, outputMode, outputDone,
                                                       outputScale,    outputName, outputDescription};
    static constexpr zxdg_output_v1_listener xdgOutputListener{logicalPosition, logicalSize, xdgDone, xdgName,
                                                               xdgDescription};
    static constexpr zwlr_foreign_toplevel_manager_v1_listener managerListener{toplevel, finished};
    static constexpr zwlr_foreign_toplevel_handle_v1_listener handleListener{
        title, appId, outputEnter, outputLeave, state, done, closed, parent};
    static constexpr zwlr_screencopy_frame_v1_listener frameListener{buffer, flags,  ready,     failed,
                                                                     damage, dmabuf, bufferDone};
    static constexpr wl_callback_listener syncListener{synced};
};

WaylandClient::WaylandClient(const std::string& display, FrontChanged onFront) : onFront_(std::move(onFront)) {
    display_ = wl_display_connect(display.empty() ? nullptr : display.c_str());
    if (!display_) return;
    globals_.connected = true;
    ucred peer{};
    socklen_t size = sizeof peer;
    if (getsockopt(wl_display_get_fd(display_), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0)
        compositorPid_ = std::int32_t(peer.pid);
    wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &Handlers::registryListener, this);
    // The globals, then what binding them sends (output names and frames, the windows).
    if (roundTrip()) roundTrip();
    thread_ = std::thread([this] { loop(); });
}

WaylandClient::~WaylandClient() {
    if (thread_.joinable()) {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        const std::uint64_t one = 1;
        [[maybe_unused]] auto written = write(wakeFd_, &one, sizeof one);
        thread_.join();
    }
    if (!display_) return;
    buffer_.reset();
    for (auto& t : toplevels_) zwlr_foreign_toplevel_handle_v1_destroy(t->current.handle);
    for (auto& o : outputs_) {
        if (o->xdgOutput) zxdg_output_v1_destroy(o->xdgOutput);
        wl_output_destroy(o->output);
    }
    if (toplevelManager_) zwlr_foreign_toplevel_manager_v1_destroy(toplevelManager_);
    if (screencopy_) zwlr_screencopy_manager_v1_destroy(screencopy_);
    if (xdgOutputManager_) zxdg_output_manager_v1_destroy(xdgOutputManager_);
    if (shm_) wl_shm_destroy(shm_);
    if (registry_) wl_registry_destroy(registry_);
    wl_display_disconnect(display_);
    if (wakeFd_ >= 0) close(wakeFd_);
}

std::vector<std::string> WaylandGlobals::missing() const {
    std::vector<std::string> names;
    if (!shm) names.emplace_back("wl_shm");
    if (!outputs) names.emplace_back("wl_output");
    if (!xdgOutput) names.emplace_back("xdg-output");
    if (!screencopy) names.emplace_back("wlr-screencopy");
    if (!foreignToplevel) names.emplace_back("wlr-foreign-toplevel-management");
    return names;
}

std::optional<std::string> WaylandClient::unavailableReason() const {
    if (!globals_.connected) return "No Wayland display can be reached.";
    if (const auto missing = globals_.missing(); !missing.empty()) {
        std::string list;
        for (const auto& m : missing) list += (list.empty() ? "" : ", ") + m;
        return "This Wayland desktop does not offer what recording needs: " + list + ".";
    }
    std::lock_guard lock(mutex_);
    if (!failure_.empty()) return failure_;
    return std::nullopt;
}

template <typename F>
auto WaylandClient::run(F work) -> decltype(work()) {
    if (std::this_thread::get_id() == thread_.get_id() || !thread_.joinable()) {
        if (!thread_.joinable()) throw ScreenError(unavailableReason().value_or(lostConnection));
        return work();
    }
    std::packaged_task<decltype(work())()> task(std::move(work));
    auto answer = task.get_future();
    post([&task] { task(); });
    return answer.get();
}

void WaylandClient::post(std::function<void()> work) {
    {
        std::lock_guard lock(mutex_);
        work_.push_back(std::move(work));
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] auto written = write(wakeFd_, &one, sizeof one);
}

void WaylandClient::loop() {
    for (;;) {
        std::deque<std::function<void()>> work;
        bool broken;
        {
            std::lock_guard lock(mutex_);
            if (stopping_) return;
            work.swap(work_);
            broken = !failure_.empty();
        }
        for (auto& w : work) w();
        if (!work.empty()) continue;

        if (broken) {
            pollfd wake{wakeFd_, POLLIN, 0};
            poll(&wake, 1, -1);
        } else {
            pumpUntil([] { return false; }, Clock::time_point::max());
        }
        std::uint64_t count;
        [[maybe_unused]] auto got = read(wakeFd_, &count, sizeof count);
    }
}

bool WaylandClient::pumpUntil(const std::function<bool()>& done, Clock::time_point deadline) {
    const bool idle = deadline == Clock::time_point::max();  // the loop's wait: posted work ends it
    const auto fail = [this] {
        std::lock_guard lock(mutex_);
        if (failure_.empty()) failure_ = lostConnection;
        return false;
    };
    while (!done()) {
        {
            std::lock_guard lock(mutex_);
            if (!failure_.empty()) return false;
        }
        int timeout = -1;
        if (!idle) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) return false;
            timeout = int(left);
        }
        while (wl_display_prepare_read(display_) != 0)
            if (wl_display_dispatch_pending(display_) < 0) return fail();
        if (done()) {
            wl_display_cancel_read(display_);
            return true;
        }
        if (wl_display_flush(display_) < 0 && errno != EAGAIN) {
            wl_display_cancel_read(display_);
            return fail();
        }
        pollfd fds[2] = {{wl_display_get_fd(display_), POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        const int n = poll(fds, idle ? 2 : 1, timeout);
        if (n > 0 && (fds[0].revents & (POLLIN | POLLERR | POLLHUP))) {
            if (wl_display_read_events(display_) < 0) return fail();
        } else {
            wl_display_cancel_read(display_);
        }
        if (wl_display_dispatch_pending(display_) < 0) return fail();
        if (idle && (fds[1].revents & POLLIN)) return false;
    }
    return true;
}

bool WaylandClient::roundTrip() {
    bool synced = false;
    wl_callback* callback = wl_display_sync(display_);
    wl_callback_add_listener(callback, &Handlers::syncListener, &synced);
    if (pumpUntil([&] { return synced; }, Clock::now() + answerWithin)) return true;
    // The callback may still come: let it find nothing to set.
    wl_callback_set_user_data(callback, nullptr);
    return false;
}

void WaylandClient::requireUsable(ScreenRequest request) {
    if (auto reason = unavailableReason()) throw ScreenError(*reason);
    if (roundTrip()) return;
    if (auto reason = unavailableReason()) throw ScreenError(*reason);
    throw silent(request, noAnswer);
}

ScreenNotAnswering WaylandClient::silent(ScreenRequest request, const std::string& message) const {
    // As the desktop calls itself (XDG_CURRENT_DESKTOP), which is how the owner knows it.
    const std::string server =
        desktopName(SessionFacts::fromEnvironment([](const char* name) { return std::getenv(name); }))
            .value_or("the Wayland compositor");
    return ScreenNotAnswering(server, request,
                              "If your computer is very busy, turn recording on again once it is quieter. If " + server +
                                  " keeps not answering, log out and back in.",
                              message);
}

void WaylandClient::toplevelDone(ToplevelSlot* slot) {
    if (slot) {
        slot->pending.announced = true;
        slot->current = slot->pending;
    }
    std::optional<Toplevel> front;
    for (auto& t : toplevels_)
        if (t->current.announced && t->current.activated) {
            front = t->current;
            break;
        }
    const std::optional<std::uint32_t> id = front ? std::optional(front->id) : std::nullopt;
    // A new front window, or the front one renamed its application.
    const bool changed = id != frontId_ || (front && slot && slot->current.id == front->id);
    frontId_ = id;
    if (changed && onFront_) onFront_(front);
}

std::vector<Toplevel> WaylandClient::completedToplevels() const {
    std::vector<Toplevel> list;
    for (auto& t : toplevels_)
        if (t->current.announced) list.push_back(t->current);
    return list;
}

std::vector<Output> WaylandClient::outputs() {
    return run([this] {
        requireUsable(ScreenRequest::windows);
        std::vector<Output> list;
        for (auto& o : outputs_)
            if (o->described) list.push_back(*o);
        return list;
    });
}

std::vector<Toplevel> WaylandClient::toplevels() {
    return run([this] {
        requireUsable(ScreenRequest::windows);
        return completedToplevels();
    });
}

std::optional<Toplevel> WaylandClient::front() {
    return run([this]() -> std::optional<Toplevel> {
        requireUsable(ScreenRequest::windows);
        for (auto& t : toplevels_)
            if (t->current.announced && t->current.activated) return t->current;
        return std::nullopt;
    });
}

void WaylandClient::sync(ScreenRequest request) {
    run([this, request] { requireUsable(request); });
}

std::vector<std::string> WaylandClient::takeClosed() {
    std::lock_guard lock(mutex_);
    std::vector<std::string> ids(closed_.begin(), closed_.end());
    closed_.clear();
    return ids;
}

WaylandClient::Shot WaylandClient::screenshot(std::uint32_t outputGlobal, int maxWidth) {
    return run([&]() -> Shot {
        requireUsable(ScreenRequest::screenshot);
        auto out = std::find_if(outputs_.begin(), outputs_.end(), [&](auto& o) { return o->global == outputGlobal; });
        if (out == outputs_.end()) throw ScreenError("The display to record is no longer connected.");
        Shot shot;
        shot.before = completedToplevels();
        shot.frame = (*out)->frame;
        const std::uint32_t transform = (*out)->transform;

        FrameState state;
        zwlr_screencopy_frame_v1* frame = zwlr_screencopy_manager_v1_capture_output(screencopy_, 0, (*out)->output);
        zwlr_screencopy_frame_v1_add_listener(frame, &Handlers::frameListener, &state);
        struct FrameGuard {
            zwlr_screencopy_frame_v1* frame;
            ~FrameGuard() { zwlr_screencopy_frame_v1_destroy(frame); }
        } guard{frame};
        const auto deadline = Clock::now() + answerWithin;
        const bool described = pumpUntil(
            [&] { return state.failed || (state.bufferKnown && (screencopyVersion_ < 3 || state.bufferDone)); },
            deadline);
        if (!described && !state.failed && !unavailableReason())
            throw silent(ScreenRequest::screenshot, "The Wayland compositor did not describe the screen in time.");
        if (!described || state.failed || !state.bufferKnown || state.width == 0 || state.height == 0 ||
            state.stride < state.width * 4)
            throw ScreenError(unavailableReason().value_or("The Wayland compositor did not hand over the screen."));

        if (!buffer_ || buffer_->format != state.format || buffer_->width != std::int32_t(state.width) ||
            buffer_->height != std::int32_t(state.height) || buffer_->stride != std::int32_t(state.stride)) {
            buffer_.reset();
            auto b = std::make_unique<Buffer>();
            b->format = state.format;
            b->width = std::int32_t(state.width);
            b->height = std::int32_t(state.height);
            b->stride = std::int32_t(state.stride);
            b->size = std::size_t(state.stride) * state.height;
            b->fd = memfd_create("quillory-screen", MFD_CLOEXEC);
            if (b->fd < 0 || ftruncate(b->fd, off_t(b->size)) != 0)
                throw ScreenError("There is not enough memory to take a screenshot.");
            b->data = mmap(nullptr, b->size, PROT_READ | PROT_WRITE, MAP_SHARED, b->fd, 0);
            if (b->data == MAP_FAILED) throw ScreenError("There is not enough memory to take a screenshot.");
            b->pool = wl_shm_create_pool(shm_, b->fd, std::int32_t(b->size));
            b->buffer = wl_shm_pool_create_buffer(b->pool, 0, b->width, b->height, b->stride, b->format);
            buffer_ = std::move(b);
        }
        zwlr_screencopy_frame_v1_copy(frame, buffer_->buffer);
        const bool over = pumpUntil([&] { return state.ready || state.failed; }, Clock::now() + answerWithin);
        if (!over && !unavailableReason())
            throw silent(ScreenRequest::screenshot, "The Wayland compositor did not hand over the screen in time.");
        if (!state.ready)
            throw ScreenError(unavailableReason().value_or("The Wayland compositor did not hand over the screen."));

        // The turn and the logical frame as the copy was asked and as it came (the output may
        // have gone meanwhile): a change between them leaves it unknown which the copy shows.
        const auto now = std::find_if(outputs_.begin(), outputs_.end(), [&](auto& o) { return o->global == outputGlobal; });
        const bool unchanged = now != outputs_.end() && (*now)->transform == transform && (*now)->frame == shot.frame;
        const ImageView copied{static_cast<const std::uint8_t*>(buffer_->data), buffer_->width, buffer_->height,
                               std::size_t(buffer_->stride)};
        const auto known = UprightPicture::transformOf(transform);
        shot.upright = unchanged && known &&
                       UprightPicture::fits(copied.width, copied.height, *known, shot.frame.width, shot.frame.height);
        // Unturned, the copy still gets its rows top down and its bytes in our order.
        const BufferLayout layout{shot.upright ? *known : OutputTransform::normal, state.yInverted,
                                  !sameOrder(buffer_->format)};
        shot.image = scaled(copied, layout, maxWidth);

        requireUsable(ScreenRequest::screenshot);
        shot.after = completedToplevels();
        return shot;
    });
}

}  // namespace quillory::wayland
