// IEEE 754 binary16 conversion, round to nearest with ties to even. Uses the CPU's F16C
// instructions where present (checked once at run time) and an exact software path elsewhere.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quillory::half {

float toFloat(std::uint16_t h);
std::uint16_t fromFloat(float f);

// Bulk conversions; the fast paths handle eight values at a time.
void toFloats(const std::uint16_t* in, float* out, std::size_t count);
void fromFloats(const float* in, std::uint16_t* out, std::size_t count);

// The portable paths, exposed so tests can hold the fast ones against them.
float toFloatSoftware(std::uint16_t h);
std::uint16_t fromFloatSoftware(float f);

}  // namespace quillory::half
