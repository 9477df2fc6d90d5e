#include "core/imaging/image_processor.h"

#include "core/store/store_error.h"

#include <turbojpeg.h>

#include <algorithm>
#include <climits>
#include <cmath>

namespace quillory {
namespace {

// One compressor and one output buffer per thread, made on first use and reused between
// pictures. The buffer holds TurboJPEG's worst case for the picture size, so it never has to
// grow in the middle of a picture.
struct Compressor {
    tjhandle handle = tjInitCompress();
    unsigned char* buffer = nullptr;
    unsigned long capacity = 0;

    ~Compressor() {
        tjFree(buffer);
        if (handle) tjDestroy(handle);
    }
};

Compressor& compressor() {
    thread_local Compressor compressor;
    return compressor;
}

}  // namespace

std::vector<std::uint8_t> ImageProcessor::encode(const ImageView& image, double quality) {
    Compressor& c = compressor();
    if (!c.handle || !image.isValid() || image.stride > static_cast<std::size_t>(INT_MAX)) {
        throw StoreError("Could not encode the screenshot.");
    }
    const int level = std::isnan(quality) ? 1 : static_cast<int>(std::clamp(std::lround(quality * 100), 1L, 100L));
    const unsigned long worst = tjBufSize(image.width, image.height, TJSAMP_420);
    if (worst == static_cast<unsigned long>(-1)) throw StoreError("Could not encode the screenshot.");
    if (c.capacity < worst) {
        tjFree(c.buffer);
        c.capacity = 0;
        c.buffer = tjAlloc(static_cast<int>(std::min<unsigned long>(worst, INT_MAX)));
        if (!c.buffer || worst > INT_MAX) throw StoreError("Could not encode the screenshot.");
        c.capacity = worst;
    }
    unsigned long size = c.capacity;
    if (tjCompress2(c.handle, image.pixels, image.width, static_cast<int>(image.stride), image.height, TJPF_BGRX,
                    &c.buffer, &size, TJSAMP_420, level, TJFLAG_NOREALLOC) != 0) {
        throw StoreError("Could not finish writing the screenshot.");
    }
    return {c.buffer, c.buffer + size};
}

}  // namespace quillory
