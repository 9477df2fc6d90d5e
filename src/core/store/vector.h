// A text embedding scaled to unit length, with the byte form the store keeps it in:
// little-endian binary16 components, no header (the dimension is the byte count / 2).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quillory {

class Vector {
public:
    Vector() = default;
    // Scales to unit length; a vector whose squares do not sum to a positive number
    // (zero, empty, NaN) is kept exactly as given.
    explicit Vector(std::vector<float> values);
    // Components exactly as given, without scaling.
    static Vector unnormalised(std::vector<float> values);
    // The vector stored in a byte form, not renormalised; none for empty or odd-length bytes.
    static std::optional<Vector> fromData(std::span<const std::uint8_t> data);
    static std::optional<Vector> fromData(const std::string& data);

    const std::vector<float>& values() const { return values_; }
    std::size_t size() const { return values_.size(); }
    bool empty() const { return values_.empty(); }

    // The byte form.
    std::vector<std::uint8_t> data() const;
    // Dot product in 32-bit floats; 0 when the counts differ.
    float similarity(const Vector& other) const;

    // Component-wise float equality: +0 == -0, NaN never equal.
    bool operator==(const Vector& other) const;

private:
    std::vector<float> values_;
};

}  // namespace quillory
