#include "core/store/half.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define QUILLORY_X86 1
#endif

namespace quillory::half {

float toFloatSoftware(std::uint16_t h) {
    const std::uint32_t sign = static_cast<std::uint32_t>(h & 0x8000u) << 16;
    std::uint32_t exponent = (h >> 10) & 0x1Fu;
    std::uint32_t mantissa = h & 0x3FFu;
    std::uint32_t bits;
    if (exponent == 0x1F) {
        bits = sign | 0x7F800000u | (mantissa << 13) | (mantissa ? 0x00400000u : 0u);
    } else if (exponent != 0) {
        bits = sign | ((exponent + 112) << 23) | (mantissa << 13);
    } else if (mantissa == 0) {
        bits = sign;
    } else {
        // Subnormal: shift until the leading one reaches the implicit bit.
        exponent = 113;
        while ((mantissa & 0x400u) == 0) {
            mantissa <<= 1;
            --exponent;
        }
        bits = sign | (exponent << 23) | ((mantissa & 0x3FFu) << 13);
    }
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

std::uint16_t fromFloatSoftware(float f) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    const std::uint16_t sign = static_cast<std::uint16_t>((bits >> 16) & 0x8000u);
    const std::uint32_t exponent = (bits >> 23) & 0xFFu;
    const std::uint32_t mantissa = bits & 0x7FFFFFu;
    if (exponent == 0xFF) {
        if (mantissa == 0) return sign | 0x7C00u;
        return static_cast<std::uint16_t>(sign | 0x7E00u | (mantissa >> 13));  // quiet NaN
    }
    const int e = static_cast<int>(exponent) - 127 + 15;
    if (e >= 0x1F) return sign | 0x7C00u;  // overflow to infinity
    if (e <= 0) {
        if (e < -10) return sign;  // below half the smallest subnormal
        const std::uint32_t m = mantissa | 0x800000u;
        const int shift = 14 - e;
        std::uint32_t half = m >> shift;
        const std::uint32_t rest = m & ((1u << shift) - 1);
        const std::uint32_t halfway = 1u << (shift - 1);
        if (rest > halfway || (rest == halfway && (half & 1u))) ++half;
        return static_cast<std::uint16_t>(sign | half);
    }
    std::uint32_t half = (static_cast<std::uint32_t>(e) << 10) | (mantissa >> 13);
    const std::uint32_t rest = mantissa & 0x1FFFu;
    // A carry out of the mantissa correctly bumps the exponent, up to infinity.
    if (rest > 0x1000u || (rest == 0x1000u && (half & 1u))) ++half;
    return static_cast<std::uint16_t>(sign | half);
}

#ifdef QUILLORY_X86
namespace {

bool hasF16c() {
    static const bool present = __builtin_cpu_supports("f16c") && __builtin_cpu_supports("avx");
    return present;
}

__attribute__((target("f16c,avx"))) void toFloatsF16c(const std::uint16_t* in, float* out, std::size_t count) {
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m128i h = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        _mm256_storeu_ps(out + i, _mm256_cvtph_ps(h));
    }
    for (; i < count; ++i) out[i] = _cvtsh_ss(in[i]);
}

__attribute__((target("f16c,avx"))) void fromFloatsF16c(const float* in, std::uint16_t* out, std::size_t count) {
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m128i h = _mm256_cvtps_ph(_mm256_loadu_ps(in + i), _MM_FROUND_TO_NEAREST_INT);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), h);
    }
    for (; i < count; ++i) out[i] = static_cast<std::uint16_t>(_cvtss_sh(in[i], _MM_FROUND_TO_NEAREST_INT));
}

}  // namespace
#endif

void toFloats(const std::uint16_t* in, float* out, std::size_t count) {
#ifdef QUILLORY_X86
    if (hasF16c()) return toFloatsF16c(in, out, count);
#endif
    for (std::size_t i = 0; i < count; ++i) out[i] = toFloatSoftware(in[i]);
}

void fromFloats(const float* in, std::uint16_t* out, std::size_t count) {
#ifdef QUILLORY_X86
    if (hasF16c()) return fromFloatsF16c(in, out, count);
#endif
    for (std::size_t i = 0; i < count; ++i) out[i] = fromFloatSoftware(in[i]);
}

float toFloat(std::uint16_t h) {
    float f;
    toFloats(&h, &f, 1);
    return f;
}

std::uint16_t fromFloat(float f) {
    std::uint16_t h;
    fromFloats(&f, &h, 1);
    return h;
}

}  // namespace quillory::half
