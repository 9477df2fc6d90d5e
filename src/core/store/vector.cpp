/*
 * Builds unit-length embeddings from floats and converts them to and from the store's byte form,
 * two little-endian bytes per binary16 component. The constructor normalises, while unnormalised
 * and fromData keep components as given, so a vector read back from bytes keeps the rounding of
 * half precision and is not rescaled. similarity is a plain dot product, which equals the cosine
 * only when both sides are unit length.
 */
#include "core/store/vector.h"

#include "core/store/half.h"

#include <cmath>

namespace quillory {

Vector::Vector(std::vector<float> values) : values_(std::move(values)) {
    float sum = 0;
    for (float v : values_) sum += v * v;
    // The negated test also returns for NaN, where sum > 0 is false, so an all-zero or empty
    // vector is left as given instead of being divided by zero.
    if (!(sum > 0)) return;
    const float scale = 1.0f / std::sqrt(sum);
    for (float& v : values_) v *= scale;
}

Vector Vector::unnormalised(std::vector<float> values) {
    Vector vector;
    vector.values_ = std::move(values);
    return vector;
}

std::optional<Vector> Vector::fromData(std::span<const std::uint8_t> data) {
    if (data.empty() || data.size() % 2 != 0) return std::nullopt;
    const std::size_t count = data.size() / 2;
    std::vector<std::uint16_t> halves(count);
    for (std::size_t i = 0; i < count; ++i) {
        // Low byte first: bytes 0x00 then 0x3C give 0x3C00, which binary16 reads as 1.0.
        halves[i] = static_cast<std::uint16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    }
    Vector vector;
    vector.values_.resize(count);
    half::toFloats(halves.data(), vector.values_.data(), count);
    return vector;
}

std::optional<Vector> Vector::fromData(const std::string& data) {
    return fromData(std::span(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()));
}

std::vector<std::uint8_t> Vector::data() const {
    std::vector<std::uint16_t> halves(values_.size());
    half::fromFloats(values_.data(), halves.data(), values_.size());
    std::vector<std::uint8_t> bytes(values_.size() * 2);
    for (std::size_t i = 0; i < halves.size(); ++i) {
        bytes[2 * i] = static_cast<std::uint8_t>(halves[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<std::uint8_t>(halves[i] >> 8);
    }
    return bytes;
}

float Vector::similarity(const Vector& other) const {
    // Vectors of different dimensions count as unrelated rather than being compared over their
    // common prefix.
    if (values_.size() != other.values_.size()) return 0;
    float sum = 0;
    for (std::size_t i = 0; i < values_.size(); ++i) sum += values_[i] * other.values_[i];
    return sum;
}

bool Vector::operator==(const Vector& other) const {
    if (values_.size() != other.values_.size()) return false;
    for (std::size_t i = 0; i < values_.size(); ++i) {
        if (!(values_[i] == other.values_[i])) return false;
    }
    return true;
}

}  // namespace quillory
