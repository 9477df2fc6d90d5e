// Grabbing part of the root window through MIT-SHM: the server writes the pixels straight
// into a segment shared with this process, reused while it is big enough.
#pragma once

#include "core/capture/rect_region.h"
#include "platform/x11/x11_connection.h"

#include <xcb/shm.h>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace quillory::x11 {

// Not thread-safe: the screen serves one call at a time.
class SharedMemoryGrab {
public:
    // Grabs after a failure go the plain way this many times before shared memory is tried
    // again; each further failure in a row doubles the rest, up to `longestRest`.
    static constexpr int firstRest = 8;
    static constexpr int longestRest = 256;

    explicit SharedMemoryGrab(const Connection& connection);
    ~SharedMemoryGrab();
    SharedMemoryGrab(const SharedMemoryGrab&) = delete;
    SharedMemoryGrab& operator=(const SharedMemoryGrab&) = delete;

    struct Pixels {
        std::uint8_t* data = nullptr;  // 4 bytes per pixel, rows of area.width * 4 bytes
        std::uint8_t depth = 0;
        xcb_visualid_t visual = 0;
    };

    // The pixels of `area` of the root (valid until the next grab), or none when the caller
    // must ask the plain way: the server offers no shared memory, it is resting after a
    // failure, or it failed now (the segment is then let go).
    std::optional<Pixels> grab(const PixelRect& area);

    // Whether the server offers it (version 1.2, segments passed as file descriptors).
    bool offered() const { return offered_; }
    // The segment attached now, or 0.
    xcb_shm_seg_t segment() const { return memory_ ? segment_ : 0; }

private:
    bool reserve(std::size_t bytes);
    void release();

    const Connection& connection_;
    bool offered_ = false;
    std::uint8_t* memory_ = nullptr;
    std::size_t size_ = 0;
    xcb_shm_seg_t segment_ = 0;
    int resting_ = 0;  // plain grabs left before shared memory is tried again
    int nextRest_ = firstRest;
};

}  // namespace quillory::x11
