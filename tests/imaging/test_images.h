// Pictures for the imaging tests: committed PNG fixtures read into the BGRA layout the X11
// layer hands over, and plain pictures made in memory.
#pragma once

#include "core/capture/screen_image.h"

#include <leptonica/allheaders.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

namespace quillory::testing {

// Builds the path from QUILLORY_TEST_DATA when it is set, else from "resources/tests"; for
// example, with no variable, "a.png" becomes "resources/tests/ocr/a.png".
inline std::string fixture(const std::string& name) {
    const char* root = std::getenv("QUILLORY_TEST_DATA");
    return std::string(root ? root : "resources/tests") + "/ocr/" + name;
}

// Throws std::runtime_error when Leptonica cannot read the file; both PIX copies are destroyed
// before returning.
inline std::shared_ptr<ScreenImage> readPng(const std::string& path) {
    PIX* read = pixRead(path.c_str());
    if (!read) throw std::runtime_error("cannot read " + path);
    PIX* rgb = pixConvertTo32(read);
    pixDestroy(&read);
    auto image = std::make_shared<ScreenImage>();
    image->width = static_cast<int>(pixGetWidth(rgb));
    image->height = static_cast<int>(pixGetHeight(rgb));
    // With 16 extra bytes per row, code under test must step rows by stride, not width*4: width 10
    // gives stride 56.
    image->stride = static_cast<std::size_t>(image->width) * 4 + 16;  // a grab's rows may be padded
    image->pixels.assign(image->stride * image->height, 0);
    for (int y = 0; y < image->height; ++y) {
        const l_uint32* row = pixGetData(rgb) + y * pixGetWpl(rgb);
        for (int x = 0; x < image->width; ++x) {
            std::uint8_t* p = &image->pixels[y * image->stride + x * 4];
            // Leptonica keeps red in the highest byte of a 32-bit pixel, so shifts of 8, 16 and 24
            // pick blue, green and red.
            p[0] = static_cast<std::uint8_t>(row[x] >> 8);   // blue
            p[1] = static_cast<std::uint8_t>(row[x] >> 16);  // green
            p[2] = static_cast<std::uint8_t>(row[x] >> 24);  // red
            // Alpha stays zero here, while plainImage sets it to 0xFF.
            p[3] = 0;
        }
    }
    pixDestroy(&rgb);
    return image;
}

inline std::shared_ptr<ScreenImage> plainImage(int width, int height, std::uint8_t b, std::uint8_t g, std::uint8_t r) {
    auto image = std::make_shared<ScreenImage>();
    image->width = width;
    image->height = height;
    image->stride = static_cast<std::size_t>(width) * 4;
    image->pixels.resize(image->stride * height);
    // The stride has no padding, so stepping 4 bytes through the whole buffer fills each pixel
    // exactly once.
    for (std::size_t i = 0; i < image->pixels.size(); i += 4) {
        image->pixels[i] = b;
        image->pixels[i + 1] = g;
        image->pixels[i + 2] = r;
        image->pixels[i + 3] = 0xFF;
    }
    return image;
}

}  // namespace quillory::testing
