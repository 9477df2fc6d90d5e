#include "platform/x11/x11_screen.h"

#include "core/capture/area_average.h"
#include "core/capture/rect_region.h"
#include "core/capture/screen_backend.h"

#include "platform/x11/keyboard_grab.h"
#include "platform/x11/shared_memory_grab.h"
#include "platform/x11/window_query.h"
#include "platform/x11/x11_connection.h"

#include <xcb/dpms.h>
#include <xcb/randr.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace quillory::x11 {

namespace {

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
            p[0] = ScreenSource::coverBlue;
            p[1] = ScreenSource::coverGreen;
            p[2] = ScreenSource::coverRed;
        }
    }
}

class X11Screen final : public ScreenSource {
public:
    explicit X11Screen(X11ScreenOptions options)
        : connection_(options.display),
          identities_(options.identities ? options.identities : std::make_shared<AppIdentities>()),
          keyboard_(connection_) {
        xcb_connection_t* c = connection_.get();
        if (options.sharedMemory) sharedMemory_.emplace(connection_);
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

    // A root grab cannot leave windows out; the places of ours are known, so they are covered.
    OwnWindows ownWindows() const override { return OwnWindows::paintedOver; }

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
        if (result.empty()) result.push_back({0, "screen", rootArea().screenRect(), true});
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
        auto result = frontToBack(readOnScreen(connection_), *identities_);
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

    Screenshot screenshot(const ScreenDisplay& display) override {
        std::lock_guard lock(mutex_);
        connection_.check();
        const OnScreen before = readOnScreen(connection_);
        // The screen's size now: monitors come and go, and resolutions change.
        const auto area = RectRegion::intersection(RectRegion::pixelRect(display.frame), before.root);
        connection_.check();
        if (!area) throw ScreenError("The display \"" + display.name + "\" is not on the screen any more.");

        const std::uint8_t* pixels = nullptr;
        std::uint8_t depth = 0;
        xcb_visualid_t visual = 0;
        Reply<xcb_get_image_reply_t> plain;
        const std::size_t bytes = std::size_t(area->width) * std::size_t(area->height) * 4;
        if (sharedMemory_) {
            if (auto grabbed = sharedMemory_->grab(*area)) {
                pixels = grabbed->data;
                depth = grabbed->depth;
                visual = grabbed->visual;
            }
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
        const OnScreen after = readOnScreen(connection_);
        const PixelLayout layout = layoutFor(connection_, depth, visual);
        if (!layout.supported)
            throw ScreenError("The screen could not be captured: its pixel format (depth " + std::to_string(depth) +
                              ") is not supported.");

        // The picture is ours to change: cover this process's windows, where they were
        // before or after the grab, before shrinking it.
        auto* writable = const_cast<std::uint8_t*>(pixels);
        if (!layout.usual()) toUsualLayout(writable, bytes, layout);
        const std::size_t stride = std::size_t(area->width) * 4;
        for (const OnScreen* state : {&before, &after}) {
            for (const PixelRect& rect : ownVisibleRegion(*state)) {
                if (auto part = RectRegion::intersection(rect, *area))
                    fill(writable, stride, {part->x - area->x, part->y - area->y, part->width, part->height});
            }
        }
        Screenshot shot;
        shot.image = AreaAverage::shrink(pixels, area->width, area->height, stride,
                                         AreaAverage::cappedSize(area->width, area->height, maxImageWidth));
        shot.windowsBefore = frontToBack(before, *identities_);
        shot.windowsAfter = frontToBack(after, *identities_);
        connection_.check();
        return shot;
    }

    bool secureInputActive() override {
        std::lock_guard lock(mutex_);
        return prompt_.holds(connection_, keyboard_.held());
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
    // The root window's area now (the connection's first answer grows stale).
    PixelRect rootArea() {
        xcb_connection_t* c = connection_.get();
        Reply<xcb_get_geometry_reply_t> root(xcb_get_geometry_reply(c, xcb_get_geometry(c, connection_.root()), nullptr));
        if (!root) {
            connection_.check();
            throw ScreenError("The screen could not be captured: the X server did not tell its size.");
        }
        return {0, 0, root->width, root->height};
    }

    // The parts of this process's top-level windows (decorations included) that no other
    // window covers, in root coordinates.
    static std::vector<PixelRect> ownVisibleRegion(const OnScreen& state) {
        const auto& tops = state.tops;
        std::vector<bool> ours(tops.size());
        bool any = false;
        for (std::size_t i = 0; i < tops.size(); ++i) {
            const WindowFacts& client = state.clients[i];
            any |= ours[i] = client.exists && isOurs(client.pid, client.clientMachine);
        }
        if (!any) return {};
        std::vector<PixelRect> region;
        for (std::size_t i = 0; i < tops.size(); ++i) {
            if (!ours[i]) continue;
            std::vector<PixelRect> visible{tops[i].rect};
            for (std::size_t j = i + 1; j < tops.size() && !visible.empty(); ++j)
                if (!ours[j]) visible = RectRegion::subtract(visible, tops[j].rect);
            region.insert(region.end(), visible.begin(), visible.end());
        }
        return region;
    }

    std::mutex mutex_;
    Connection connection_;
    std::shared_ptr<AppIdentities> identities_;
    KeyboardGrabProbe keyboard_;
    KeyboardPrompt prompt_;
    std::optional<SharedMemoryGrab> sharedMemory_;
    bool monitors_ = false;
    bool dpms_ = false;
};

}  // namespace

std::unique_ptr<ScreenSource> openScreen(X11ScreenOptions options) {
    try {
        return std::make_unique<X11Screen>(std::move(options));
    } catch (const ScreenError& error) {
        return unavailableScreen(error.what());
    }
}

}  // namespace quillory::x11
