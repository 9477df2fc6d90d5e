// Exact nearest-neighbour search over unit-length embeddings, keyed by memory id.
// All rows live end to end in one row-major array, so scoring the whole index is one pass of
// dot products over contiguous memory. Rows are kept as 32-bit floats, or as binary16 halves
// for an owner whose vectors come from the store's byte form (the MCP server): that halves
// the memory and gives exactly the scores of a float index over the same stored vectors.
// A plain value without locking: its owner serialises access.
#pragma once

#include "core/store/vector.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

namespace quillory {

class VectorIndex {
public:
    struct Match {
        std::string id;
        float score = 0;
        bool operator==(const Match&) const = default;
    };

    enum class Precision { single, half };

    explicit VectorIndex(Precision precision = Precision::single) : precision_(precision) {}
    Precision precision() const { return precision_; }

    std::size_t count() const { return ids_.size(); }
    bool isEmpty() const { return ids_.empty(); }
    // The length of every row; 0 until a non-empty vector fixes it.
    std::int64_t dimensions() const { return dimensions_; }
    // Memory ids in row order; the same id may stand in several rows.
    const std::vector<std::string>& ids() const { return ids_; }
    // Row i occupies [i * dimensions, (i + 1) * dimensions) of the array of the index's
    // precision; the other one is empty.
    std::span<const float> flat() const { return flat_; }
    std::span<const std::uint16_t> halves() const { return halves_; }

    // Makes room for `rows` rows of `dimensions` components in one allocation.
    void reserve(std::size_t rows, std::size_t dimensions);

    // Appends a row. The first non-empty vector fixes the dimension; an empty vector or one
    // of another length is refused silently. A half index rounds each component to binary16,
    // which changes nothing for a vector read from its byte form.
    void add(std::string id, const Vector& vector);
    // Appends a row given in the store's byte form (Vector::data()), without making a Vector
    // of it: the same row and the same refusals as add(id, *Vector::fromData(data)), and
    // bytes that are empty or of odd length are refused.
    void add(std::string id, std::span<const std::uint8_t> data);
    // Drops every row whose id is in the set, keeping the others in order.
    void remove(const std::unordered_set<std::string>& ids);
    void removeAll();

    // Rows scoring at least `floor` (NaN never does), best first, equal scores in row order,
    // none more than `margin` below the best, at most `limit` of them. Empty for a query of
    // another length or a limit below 1.
    std::vector<Match> nearest(const Vector& query, std::int64_t limit, float floor,
                               float margin) const;

private:
    std::vector<std::string> ids_;
    std::vector<float> flat_;
    std::vector<std::uint16_t> halves_;
    std::int64_t dimensions_ = 0;
    Precision precision_ = Precision::single;
};

}  // namespace quillory
