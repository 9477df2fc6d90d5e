#include "platform/x11/area_average.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace quillory::x11 {

namespace {

// Source pixels [first, first + count) contribute to one output pixel with `weights`
// (fractions of the output pixel's area, summing to 1).
struct Span {
    std::int32_t first = 0;
    std::int32_t count = 0;
    std::size_t weightOffset = 0;
};

struct Spans {
    std::vector<Span> spans;
    std::vector<float> weights;
};

Spans spansFor(std::int32_t sourceLength, std::int32_t outputLength) {
    Spans result;
    result.spans.resize(std::size_t(outputLength));
    const double scale = double(sourceLength) / double(outputLength);
    for (std::int32_t i = 0; i < outputLength; ++i) {
        const double begin = i * scale;
        const double end = std::min(double(sourceLength), (i + 1) * scale);
        auto first = std::int32_t(std::floor(begin));
        auto last = std::min(sourceLength, std::int32_t(std::ceil(end)));
        if (last <= first) last = first + 1;
        Span& span = result.spans[std::size_t(i)];
        span.first = first;
        span.count = last - first;
        span.weightOffset = result.weights.size();
        for (std::int32_t j = first; j < last; ++j) {
            const double covered = std::min(end, double(j + 1)) - std::max(begin, double(j));
            result.weights.push_back(float(std::max(0.0, covered) / (end - begin)));
        }
    }
    return result;
}

}  // namespace

ImageSize cappedSize(std::int32_t width, std::int32_t height, std::int32_t maxWidth) {
    if (width <= 0 || height <= 0) return {0, 0};
    const double scale = std::min(1.0, double(maxWidth) / double(width));
    return {std::max<std::int32_t>(1, std::int32_t(width * scale)),
            std::max<std::int32_t>(1, std::int32_t(height * scale))};
}

ScreenImage areaAverage(const std::uint8_t* source, std::int32_t width, std::int32_t height,
                        std::size_t stride, ImageSize to) {
    if (to.width <= 0 || to.height <= 0 || to.width > width || to.height > height)
        throw std::invalid_argument("areaAverage: the output must be smaller than the source");
    ScreenImage image;
    image.width = to.width;
    image.height = to.height;
    image.stride = std::size_t(to.width) * 4;
    image.pixels.resize(image.stride * std::size_t(to.height));

    if (to.width == width && to.height == height) {
        for (std::int32_t y = 0; y < height; ++y) {
            const auto* in = reinterpret_cast<const std::uint32_t*>(source + std::size_t(y) * stride);
            auto* out = reinterpret_cast<std::uint32_t*>(image.pixels.data() + std::size_t(y) * image.stride);
            for (std::int32_t x = 0; x < width; ++x) out[x] = in[x] | 0xff000000u;
        }
        return image;
    }

    const Spans columns = spansFor(width, to.width);
    const Spans rows = spansFor(height, to.height);
    const std::size_t rowFloats = std::size_t(to.width) * 3;
    std::vector<float> shrunk(rowFloats);     // one source row, shrunk horizontally
    std::vector<float> sum(rowFloats);
    std::int32_t shrunkRow = -1;

    auto shrinkRow = [&](std::int32_t y) {
        const std::uint8_t* in = source + std::size_t(y) * stride;
        for (std::int32_t x = 0; x < to.width; ++x) {
            const Span& span = columns.spans[std::size_t(x)];
            const float* w = columns.weights.data() + span.weightOffset;
            const std::uint8_t* p = in + std::size_t(span.first) * 4;
            float b = 0, g = 0, r = 0;
            for (std::int32_t k = 0; k < span.count; ++k, p += 4) {
                b += w[k] * p[0];
                g += w[k] * p[1];
                r += w[k] * p[2];
            }
            float* o = shrunk.data() + std::size_t(x) * 3;
            o[0] = b;
            o[1] = g;
            o[2] = r;
        }
        shrunkRow = y;
    };

    for (std::int32_t oy = 0; oy < to.height; ++oy) {
        const Span& span = rows.spans[std::size_t(oy)];
        const float* w = rows.weights.data() + span.weightOffset;
        std::fill(sum.begin(), sum.end(), 0.0f);
        for (std::int32_t k = 0; k < span.count; ++k) {
            // Neighbouring output rows share at most their boundary row: keep the last one.
            if (shrunkRow != span.first + k) shrinkRow(span.first + k);
            for (std::size_t i = 0; i < rowFloats; ++i) sum[i] += w[k] * shrunk[i];
        }
        std::uint8_t* out = image.pixels.data() + std::size_t(oy) * image.stride;
        for (std::int32_t x = 0; x < to.width; ++x) {
            for (int c = 0; c < 3; ++c)
                out[x * 4 + c] = std::uint8_t(std::clamp(sum[std::size_t(x) * 3 + c] + 0.5f, 0.0f, 255.0f));
            out[x * 4 + 3] = 255;
        }
    }
    return image;
}

}  // namespace quillory::x11
