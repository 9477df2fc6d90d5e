#include "platform/x11/x11_screen.h"

#include "platform/x11/area_average.h"
#include "platform/x11/rect_region.h"
#include "platform/x11/window_query.h"
#include "platform/x11/x11_connection.h"

#include <sys/mman.h>
#include <unistd.h>
#include <xcb/dpms.h>
#include <xcb/randr.h>
#include <xcb/shm.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace quillory::x11 {

namespace {

// Without a usable display every question has the same answer.
class UnavailableScreen final : public ScreenSource {
public:
    explicit UnavailableScreen(std::string reason) : reason_(std::move(reason)) {}
    std::optional<std::string> unavailableReason() override { return reason_; }
    std::vector<ScreenDisplay> displays() override { return {}; }
    std::vector<ScreenWindow> windows() override { return {}; }
    std::optional<ScreenWindow> frontWindow() override { return std::nullopt; }
    ScreenImage screenshot(const ScreenDisplay&) override { throw ScreenError(reason_); }
    bool secureInputActive() override { return false; }
    bool displayAsleep() override { return false; }

private:
    std::string reason_;
};

// One shared-memory segment the server writes screenshots into, reused while big enough.
class SharedSegment {
public:
    SharedSegment(const Connection& connection) : connection_(connection) {}
    ~SharedSegment() { release(); }

    // Memory of at least `bytes`, attached to the server; null when that cannot be had.
    std::uint8_t* reserve(std::size_t bytes, xcb_shm_seg_t& segment) {
        if (memory_ && size_ >= bytes) {
            segment = segment_;
            return memory_;
        }
        release();
        const int fd = memfd_create("quillory-screen", MFD_CLOEXEC);
        if (fd < 0) return nullptr;
        if (ftruncate(fd, off_t(bytes)) != 0) {
            close(fd);
            return nullptr;
        }
        void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (memory == MAP_FAILED) {
            close(fd);
            return nullptr;
        }
        xcb_connection_t* c = connection_.get();
        const xcb_shm_seg_t id = xcb_generate_id(c);
        // The request carries the descriptor away and closes it.
        Reply<xcb_generic_error_t> error(xcb_request_check(c, xcb_shm_attach_fd_checked(c, id, fd, 0)));
        if (error) {
            munmap(memory, bytes);
            return nullptr;
        }
        memory_ = static_cast<std::uint8_t*>(memory);
        size_ = bytes;
        segment_ = segment = id;
        return memory_;
    }

private:
    void release() {
        if (!memory_) return;
        xcb_shm_detach(connection_.get(), segment_);
        xcb_flush(connection_.get());
        munmap(memory_, size_);
        memory_ = nullptr;
        size_ = 0;
    }

    const Connection& connection_;
    std::uint8_t* memory_ = nullptr;
    std::size_t size_ = 0;
    xcb_shm_seg_t segment_ = 0;
};

// How the server lays out pixels of one depth: 32-bit little-endian words, with red, green
// and blue where the visual's masks say (8 bits each in the usual bytes on almost every
// server; 10 bits each at depth 30).
struct PixelLayout {
    bool supported = false;
    std::uint32_t masks[3] = {};  // blue, green, red

    bool usual() const { return masks[0] == 0xff && masks[1] == 0xff00 && masks[2] == 0xff0000; }
};

PixelLayout layoutFor(const Connection& connection, std::uint8_t depth, xcb_visualid_t visual) {
    const xcb_setup_t* setup = xcb_get_setup(connection.get());
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) return {};
    bool wordPixels = false;
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it))
        if (it.data->depth == depth) wordPixels = it.data->bits_per_pixel == 32;
    if (!wordPixels) return {};
    for (auto d = xcb_screen_allowed_depths_iterator(&connection.screen()); d.rem; xcb_depth_next(&d)) {
        for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v)) {
            if (v.data->visual_id != visual) continue;
            const auto& t = *v.data;
            if (!t.red_mask || !t.green_mask || !t.blue_mask) return {};
            return {true, {t.blue_mask, t.green_mask, t.red_mask}};
        }
    }
    return {};
}

// Rewrites pixels of another layout as blue, green, red bytes in place.
void toUsualLayout(std::uint8_t* pixels, std::size_t bytes, const PixelLayout& layout) {
    int shift[3], bits[3];
    for (int c = 0; c < 3; ++c) {
        shift[c] = __builtin_ctz(layout.masks[c]);
        bits[c] = __builtin_popcount(layout.masks[c]);
    }
    for (std::size_t i = 0; i < bytes; i += 4) {
        std::uint32_t word;
        std::memcpy(&word, pixels + i, 4);
        for (int c = 0; c < 3; ++c) {
            const std::uint32_t value = (word & layout.masks[c]) >> shift[c];
            pixels[i + std::size_t(c)] = std::uint8_t(bits[c] >= 8 ? value >> (bits[c] - 8)
                                                                    : value * 255 / ((1u << bits[c]) - 1));
        }
    }
}

void fill(std::uint8_t* pixels, std::size_t stride, const PixelRect& rect) {
    for (std::int32_t y = rect.y; y < rect.y + rect.height; ++y) {
        std::uint8_t* p = pixels + std::size_t(y) * stride + std::size_t(rect.x) * 4;
        for (std::int32_t x = 0; x < rect.width; ++x, p += 4) {
            p[0] = coverBlue;
            p[1] = coverGreen;
            p[2] = coverRed;
        }
    }
}

class X11Screen final : public ScreenSource {
public:
    explicit X11Screen(X11ScreenOptions options)
        : connection_(options.display),
          identities_(options.identities ? options.identities : std::make_shared<AppIdentities>()),
          segment_(connection_) {
        xcb_connection_t* c = connection_.get();
        if (options.sharedMemory && xcb_get_extension_data(c, &xcb_shm_id)->present) {
            Reply<xcb_shm_query_version_reply_t> version(xcb_shm_query_version_reply(c, xcb_shm_query_version(c), nullptr));
            // Segments are passed as file descriptors, which needs version 1.2.
            sharedMemory_ = version && (version->major_version > 1 ||
                                        (version->major_version == 1 && version->minor_version >= 2));
        }
        if (xcb_get_extension_data(c, &xcb_randr_id)->present) {
            Reply<xcb_randr_query_version_reply_t> version(
                xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 5), nullptr));
            monitors_ = version && (version->major_version > 1 ||
                                    (version->major_version == 1 && version->minor_version >= 5));
        }
        dpms_ = xcb_get_extension_data(c, &xcb_dpms_id)->present;
    }

    std::optional<std::string> unavailableReason() override {
        if (connection_.broken()) return lostConnectionSentence();
        return std::nullopt;
    }

    std::vector<ScreenDisplay> displays() override {
        std::lock_guard lock(mutex_);
        connection_.check();
        xcb_connection_t* c = connection_.get();
        std::vector<ScreenDisplay> result;
        if (monitors_) {
            Reply<xcb_randr_get_monitors_reply_t> reply(
                xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, connection_.root(), 1), nullptr));
            if (reply) {
                std::vector<xcb_get_atom_name_cookie_t> names;
                for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem;
                     xcb_randr_monitor_info_next(&it)) {
                    const auto& m = *it.data;
                    result.push_back({m.name, {}, PixelRect{m.x, m.y, m.width, m.height}.screenRect(), m.primary != 0});
                    names.push_back(xcb_get_atom_name(c, m.name));
                }
                for (std::size_t i = 0; i < names.size(); ++i) {
                    Reply<xcb_get_atom_name_reply_t> name(xcb_get_atom_name_reply(c, names[i], nullptr));
                    if (name)
                        result[i].name.assign(xcb_get_atom_name_name(name.get()),
                                              std::size_t(xcb_get_atom_name_name_length(name.get())));
                }
            }
        }
        if (result.empty()) {
            const auto& s = connection_.screen();
            result.push_back({0, "screen", PixelRect{0, 0, s.width_in_pixels, s.height_in_pixels}.screenRect(), true});
        }
        // The primary monitor first; the server's order otherwise. Without a primary one the
        // server treats its first monitor as the main one, and so does this list.
        std::stable_partition(result.begin(), result.end(), [](const ScreenDisplay& d) { return d.primary; });
        result.front().primary = true;
        connection_.check();
        return result;
    }

    std::vector<ScreenWindow> windows() override {
        std::lock_guard lock(mutex_);
        connection_.check();
        const auto stacking = clientStacking(connection_);
        const auto facts = describeWindows(connection_, stacking);
        std::vector<ScreenWindow> result;
        for (auto it = facts.rbegin(); it != facts.rend(); ++it)
            if (it->onScreen()) result.push_back(screenWindow(*it, *identities_));
        connection_.check();
        return result;
    }

    std::optional<ScreenWindow> frontWindow() override {
        std::lock_guard lock(mutex_);
        connection_.check();
        const auto active = activeWindow(connection_);
        if (!active) return std::nullopt;
        const auto facts = describeWindows(connection_, {*active});
        connection_.check();
        if (!facts[0].exists) return std::nullopt;
        return screenWindow(facts[0], *identities_);
    }

    ScreenImage screenshot(const ScreenDisplay& display) override {
        std::lock_guard lock(mutex_);
        connection_.check();
        const auto& s = connection_.screen();
        const auto area = intersection(pixelRect(display.frame), {0, 0, s.width_in_pixels, s.height_in_pixels});
        if (!area) throw ScreenError("The display \"" + display.name + "\" is not on the screen any more.");

        const std::uint8_t* pixels = nullptr;
        std::uint8_t depth = 0;
        xcb_visualid_t visual = 0;
        Reply<xcb_get_image_reply_t> plain;
        const std::size_t bytes = std::size_t(area->width) * std::size_t(area->height) * 4;
        if (sharedMemory_) {
            xcb_shm_seg_t segment = 0;
            std::uint8_t* memory = segment_.reserve(bytes, segment);
            if (memory) {
                xcb_connection_t* c = connection_.get();
                Reply<xcb_shm_get_image_reply_t> reply(xcb_shm_get_image_reply(
                    c,
                    xcb_shm_get_image(c, connection_.root(), std::int16_t(area->x), std::int16_t(area->y),
                                      std::uint16_t(area->width), std::uint16_t(area->height), ~0u,
                                      XCB_IMAGE_FORMAT_Z_PIXMAP, segment, 0),
                    nullptr));
                if (reply && reply->size >= bytes) {
                    pixels = memory;
                    depth = reply->depth;
                    visual = reply->visual;
                }
            }
            // A server that refuses (a remote display, say) is asked the plain way from now on.
            if (!pixels) sharedMemory_ = false;
        }
        if (!pixels) {
            xcb_connection_t* c = connection_.get();
            plain.reset(xcb_get_image_reply(
                c,
                xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, connection_.root(), std::int16_t(area->x),
                              std::int16_t(area->y), std::uint16_t(area->width), std::uint16_t(area->height), ~0u),
                nullptr));
            connection_.check();
            if (!plain || std::size_t(xcb_get_image_data_length(plain.get())) < bytes)
                throw ScreenError("The screen could not be captured: the X server refused the picture.");
            pixels = xcb_get_image_data(plain.get());
            depth = plain->depth;
            visual = plain->visual;
        }
        const PixelLayout layout = layoutFor(connection_, depth, visual);
        if (!layout.supported)
            throw ScreenError("The screen could not be captured: its pixel format (depth " + std::to_string(depth) +
                              ") is not supported.");

        // The picture is ours to change: cover this process's windows before shrinking it.
        auto* writable = const_cast<std::uint8_t*>(pixels);
        if (!layout.usual()) toUsualLayout(writable, bytes, layout);
        const std::size_t stride = std::size_t(area->width) * 4;
        for (const PixelRect& rect : ownVisibleRegion()) {
            if (auto part = intersection(rect, *area))
                fill(writable, stride, {part->x - area->x, part->y - area->y, part->width, part->height});
        }
        ScreenImage image = areaAverage(pixels, area->width, area->height, stride,
                                        cappedSize(area->width, area->height, maxImageWidth));
        connection_.check();
        return image;
    }

    bool secureInputActive() override {
        std::lock_guard lock(mutex_);
        connection_.check();
        xcb_connection_t* c = connection_.get();
        // Synchronous keyboard mode freezes key events in the server while the grab is held,
        // and the release follows in the same write: keys typed meanwhile are delivered
        // afterwards to the focused window, in order. An asynchronous grab would swallow them.
        auto grab = xcb_grab_keyboard(c, 0, connection_.root(), XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC,
                                      XCB_GRAB_MODE_SYNC);
        xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
        xcb_flush(c);
        Reply<xcb_grab_keyboard_reply_t> reply(xcb_grab_keyboard_reply(c, grab, nullptr));
        connection_.check();
        return reply && (reply->status == XCB_GRAB_STATUS_ALREADY_GRABBED || reply->status == XCB_GRAB_STATUS_FROZEN);
    }

    bool displayAsleep() override {
        std::lock_guard lock(mutex_);
        connection_.check();
        if (!dpms_) return false;
        xcb_connection_t* c = connection_.get();
        Reply<xcb_dpms_info_reply_t> info(xcb_dpms_info_reply(c, xcb_dpms_info(c), nullptr));
        connection_.check();
        return info && info->state && info->power_level != XCB_DPMS_DPMS_MODE_ON;
    }

private:
    struct TopLevel {
        xcb_window_t id = XCB_WINDOW_NONE;
        bool viewable = false;
        bool ours = false;
        PixelRect rect;  // border included
    };

    // Pid and client machine of each window, all asked at once.
    std::vector<bool> ownedByUs(const std::vector<xcb_window_t>& windows) {
        xcb_connection_t* c = connection_.get();
        const Atoms& atoms = connection_.atoms();
        std::vector<std::pair<xcb_get_property_cookie_t, xcb_get_property_cookie_t>> cookies;
        for (xcb_window_t w : windows)
            cookies.emplace_back(requestProperty(c, w, atoms.netWmPid, 1), requestProperty(c, w, atoms.wmClientMachine, 64));
        std::vector<bool> result;
        for (const auto& [pidCookie, machineCookie] : cookies) {
            Reply<xcb_get_property_reply_t> pid(xcb_get_property_reply(c, pidCookie, nullptr));
            Reply<xcb_get_property_reply_t> machine(xcb_get_property_reply(c, machineCookie, nullptr));
            const auto pids = cardinalsProperty(pid.get());
            result.push_back(!pids.empty() && isOurs(std::int32_t(pids[0]), stringProperty(machine.get(), atoms)));
        }
        return result;
    }

    // The parts of this process's top-level windows (decorations included) that no other
    // window covers, in root coordinates.
    std::vector<PixelRect> ownVisibleRegion() {
        xcb_connection_t* c = connection_.get();
        Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, connection_.root()), nullptr));
        if (!tree) return {};
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        std::vector<TopLevel> tops(std::size_t(xcb_query_tree_children_length(tree.get())));
        std::vector<xcb_window_t> ids;
        for (std::size_t i = 0; i < tops.size(); ++i) ids.push_back(tops[i].id = children[i]);

        // Ours: top-level windows that carry our pid themselves (unmanaged ones, popups) and
        // the frames around our managed clients.
        const auto topOwned = ownedByUs(ids);
        bool any = false;
        for (std::size_t i = 0; i < tops.size(); ++i) any |= tops[i].ours = topOwned[i];
        const auto clients = clientStacking(connection_);
        const auto clientOwned = ownedByUs(clients);
        for (std::size_t i = 0; i < clients.size(); ++i) {
            if (!clientOwned[i]) continue;
            auto at = std::find(ids.begin(), ids.end(), topLevelOf(clients[i]));
            if (at != ids.end()) any = tops[std::size_t(at - ids.begin())].ours = true;
        }
        if (!any) return {};

        std::vector<std::pair<xcb_get_window_attributes_cookie_t, xcb_get_geometry_cookie_t>> cookies;
        for (xcb_window_t w : ids) cookies.emplace_back(xcb_get_window_attributes(c, w), xcb_get_geometry(c, w));
        for (std::size_t i = 0; i < tops.size(); ++i) {
            Reply<xcb_get_window_attributes_reply_t> a(xcb_get_window_attributes_reply(c, cookies[i].first, nullptr));
            Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c, cookies[i].second, nullptr));
            if (!a || !g) continue;
            tops[i].viewable = a->map_state == XCB_MAP_STATE_VIEWABLE;
            tops[i].rect = {g->x, g->y, g->width + 2 * g->border_width, g->height + 2 * g->border_width};
        }

        std::vector<PixelRect> region;
        for (std::size_t i = 0; i < tops.size(); ++i) {
            if (!tops[i].ours || !tops[i].viewable) continue;
            std::vector<PixelRect> visible{tops[i].rect};
            for (std::size_t j = i + 1; j < tops.size() && !visible.empty(); ++j)
                if (!tops[j].ours && tops[j].viewable) visible = subtract(visible, tops[j].rect);
            region.insert(region.end(), visible.begin(), visible.end());
        }
        return region;
    }

    xcb_window_t topLevelOf(xcb_window_t window) {
        xcb_connection_t* c = connection_.get();
        for (int depth = 0; depth < 16; ++depth) {
            Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
            if (!tree) return XCB_WINDOW_NONE;
            if (tree->parent == connection_.root() || tree->parent == XCB_WINDOW_NONE) return window;
            window = tree->parent;
        }
        return XCB_WINDOW_NONE;
    }

    std::mutex mutex_;
    Connection connection_;
    std::shared_ptr<AppIdentities> identities_;
    SharedSegment segment_;
    bool sharedMemory_ = false;
    bool monitors_ = false;
    bool dpms_ = false;
};

}  // namespace

std::unique_ptr<ScreenSource> openScreen(X11ScreenOptions options) {
    try {
        return std::make_unique<X11Screen>(std::move(options));
    } catch (const ScreenError& error) {
        return std::make_unique<UnavailableScreen>(error.what());
    }
}

}  // namespace quillory::x11
