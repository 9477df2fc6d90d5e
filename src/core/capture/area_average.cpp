#include "core/capture/area_average.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace quillory::AreaAverage {

namespace {

// Positions along an axis in output pixels with 14 fractional bits.
constexpr int fractionBits = 14;
constexpr std::uint32_t one = 1u << fractionBits;

// When shrinking, a source pixel overlaps at most two output pixels: `output` and the next.
// The weights are the parts of the output pixels it covers, in units of 1 / `one`. Each output
// pixel's weights add up to exactly `one`, because the source pixels tile the output line
// at positions rounded once.
using Lanes = std::uint32_t __attribute__((vector_size(16)));

struct Share {
    std::uint32_t output = 0;
    std::uint32_t first = 0;
    std::uint32_t second = 0;
};

std::vector<Share> sharesFor(std::int32_t sourceLength, std::int32_t outputLength) {
    std::vector<Share> shares(static_cast<std::size_t>(sourceLength));
    auto position = [&](std::int64_t j) {
        return std::uint32_t((j * outputLength * std::int64_t(one) + sourceLength / 2) / sourceLength);
    };
    for (std::int32_t j = 0; j < sourceLength; ++j) {
        const std::uint32_t begin = position(j), end = position(j + 1);
        Share& share = shares[std::size_t(j)];
        share.output = begin >> fractionBits;
        share.first = std::min(end, (share.output + 1) << fractionBits) - begin;
        share.second = end - begin - share.first;
    }
    return shares;
}

}  // namespace

ImageSize cappedSize(std::int32_t width, std::int32_t height, std::int32_t maxWidth) {
    if (width <= 0 || height <= 0) return {0, 0};
    const double scale = std::min(1.0, double(maxWidth) / double(width));
    return {std::max<std::int32_t>(1, std::int32_t(width * scale)),
            std::max<std::int32_t>(1, std::int32_t(height * scale))};
}

// Compiled twice: the AVX2 copy multiplies four 32-bit lanes in one instruction.
__attribute__((target_clones("avx2", "default")))
ScreenImage shrink(const std::uint8_t* source, std::int32_t width, std::int32_t height,
                   std::size_t stride, ImageSize to) {
    if (to.width <= 0 || to.height <= 0 || to.width > width || to.height > height)
        throw std::invalid_argument("AreaAverage::shrink: the output must be smaller than the source");
    ScreenImage image;
    image.width = to.width;
    image.height = to.height;
    image.stride = std::size_t(to.width) * 4;

    if (to.width == width && to.height == height) {
        // A plain copy: one pass over the pixels, none spent clearing the new buffer first.
        if (stride == image.stride) {
            image.pixels.assign(source, source + stride * std::size_t(height));
        } else {
            image.pixels.reserve(image.stride * std::size_t(height));
            for (std::int32_t y = 0; y < height; ++y) {
                const std::uint8_t* row = source + std::size_t(y) * stride;
                image.pixels.insert(image.pixels.end(), row, row + image.stride);
            }
        }
        return image;
    }
    image.pixels.resize(image.stride * std::size_t(to.height));

    const auto columns = sharesFor(width, to.width);
    const auto rows = sharesFor(height, to.height);
    // All four bytes of a pixel are carried along: four lanes at a time suit vector units.
    const std::size_t rowValues = std::size_t(to.width) * 4;
    std::vector<std::uint16_t> shrunk(rowValues);  // one source row shrunk, 8 fractional bits
    std::vector<std::uint32_t> current(rowValues), next(rowValues);
    std::uint32_t outputRow = 0;

    auto emit = [&] {
        std::uint8_t* out = image.pixels.data() + std::size_t(outputRow) * image.stride;
        constexpr int shift = fractionBits + 8;
        for (std::size_t i = 0; i < rowValues; ++i) out[i] = std::uint8_t((current[i] + (1u << (shift - 1))) >> shift);
        std::swap(current, next);
        std::fill(next.begin(), next.end(), 0u);
        ++outputRow;
    };

    for (std::int32_t y = 0; y < height; ++y) {
        // Runs of source pixels feed the same two output pixels, so those two stay in
        // registers until the run moves on.
        const std::uint8_t* p = source + std::size_t(y) * stride;
        Lanes here = {}, after = {};
        std::uint32_t output = 0;
        auto store = [&](std::uint32_t at, Lanes value) {
            for (int c = 0; c < 4; ++c)
                shrunk[at * 4 + c] = std::uint16_t((value[c] + (1u << (fractionBits - 9))) >> (fractionBits - 8));
        };
        for (std::int32_t x = 0; x < width; ++x, p += 4) {
            const Share& share = columns[std::size_t(x)];
            if (share.output != output) {
                store(output, here);
                here = after;
                after = Lanes{};
                output = share.output;
            }
            const Lanes pixel = {p[0], p[1], p[2], p[3]};
            here += share.first * pixel;
            after += share.second * pixel;
        }
        store(output, here);

        const Share& share = rows[std::size_t(y)];
        while (outputRow < share.output) emit();
        for (std::size_t i = 0; i < rowValues; ++i) {
            current[i] += share.first * shrunk[i];
            next[i] += share.second * shrunk[i];
        }
    }
    while (outputRow < std::uint32_t(to.height)) emit();
    return image;
}

}  // namespace quillory::AreaAverage
