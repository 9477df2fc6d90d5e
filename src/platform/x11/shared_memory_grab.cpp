/*
 * Captures root-window pixels through MIT-SHM into a memfd segment that is handed to the server as
 * a file descriptor. grab reuses the segment when reserve finds it big enough, and replaces it
 * otherwise. Any failure releases the segment and starts a rest, during which callers fall back to
 * the plain way, and each failure in a row doubles that rest.
 */
#include "platform/x11/shared_memory_grab.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>

namespace quillory::x11 {

SharedMemoryGrab::SharedMemoryGrab(const Connection& connection) : connection_(connection) {
    xcb_connection_t* c = connection_.get();
    if (!xcb_get_extension_data(c, &xcb_shm_id)->present) return;
    Reply<xcb_shm_query_version_reply_t> version(xcb_shm_query_version_reply(c, xcb_shm_query_version(c), nullptr));
    // Version 1.2 is where segments can be attached by file descriptor, which reserve relies on.
    offered_ = version && (version->major_version > 1 || (version->major_version == 1 && version->minor_version >= 2));
}

SharedMemoryGrab::~SharedMemoryGrab() { release(); }

std::optional<SharedMemoryGrab::Pixels> SharedMemoryGrab::grab(const PixelRect& area) {
    if (!offered_) return std::nullopt;
    if (resting_ > 0) {
        --resting_;
        return std::nullopt;
    }
    // Four bytes per pixel: a 1920 by 1080 area needs 8,294,400 bytes.
    const std::size_t bytes = std::size_t(area.width) * std::size_t(area.height) * 4;
    if (reserve(bytes)) {
        xcb_connection_t* c = connection_.get();
        Reply<xcb_shm_get_image_reply_t> reply(xcb_shm_get_image_reply(
            c,
            xcb_shm_get_image(c, connection_.root(), std::int16_t(area.x), std::int16_t(area.y),
                              std::uint16_t(area.width), std::uint16_t(area.height), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP,
                              segment_, 0),
            nullptr));
        if (reply && reply->size >= bytes) {
            // A success resets the rest, so the next run of failures starts again at firstRest.
            nextRest_ = firstRest;
            return Pixels{memory_, reply->depth, reply->visual};
        }
    }
    // The segment may be what failed (the server dropped it, or never took it): let it go,
    // and give shared memory another chance after a rest.
    release();
    resting_ = nextRest_;
    // Rests run 8, 16, 32 and so on, and stay at 256 once they reach it.
    nextRest_ = std::min(nextRest_ * 2, longestRest);
    return std::nullopt;
}

bool SharedMemoryGrab::reserve(std::size_t bytes) {
    // A segment at least as big as needed is kept, so a smaller area reuses a larger segment.
    if (memory_ && size_ >= bytes) return true;
    release();
    const int fd = memfd_create("quillory-screen", MFD_CLOEXEC);
    if (fd < 0) return false;
    if (ftruncate(fd, off_t(bytes)) != 0) {
        close(fd);
        return false;
    }
    void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory == MAP_FAILED) {
        close(fd);
        return false;
    }
    xcb_connection_t* c = connection_.get();
    const xcb_shm_seg_t id = xcb_generate_id(c);
    // The request carries the descriptor away and closes it.
    Reply<xcb_generic_error_t> error(xcb_request_check(c, xcb_shm_attach_fd_checked(c, id, fd, 0)));
    if (error) {
        munmap(memory, bytes);
        return false;
    }
    memory_ = static_cast<std::uint8_t*>(memory);
    size_ = bytes;
    segment_ = id;
    return true;
}

void SharedMemoryGrab::release() {
    if (!memory_) return;
    // A segment the server no longer knows answers with an error nobody waits for.
    xcb_shm_detach(connection_.get(), segment_);
    // No reply is awaited for the detach, so the flush is what sends it now.
    xcb_flush(connection_.get());
    munmap(memory_, size_);
    // segment_ keeps its old id, but segment() reports 0 once memory_ is null.
    memory_ = nullptr;
    size_ = 0;
}

}  // namespace quillory::x11
