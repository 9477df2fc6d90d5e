// Exact nearest-neighbour search over unit-length embeddings, keyed by memory id.
// All rows live end to end in one row-major float array, so scoring the whole index is one
// pass of dot products over contiguous memory. A plain value without locking: its owner
// serialises access.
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

    VectorIndex() = default;

    std::size_t count() const { return ids_.size(); }
    bool isEmpty() const { return ids_.empty(); }
    // The length of every row; 0 until a non-empty vector fixes it.
    std::int64_t dimensions() const { return dimensions_; }
    // Memory ids in row order; the same id may stand in several rows.
    const std::vector<std::string>& ids() const { return ids_; }
    // Row i occupies [i * dimensions, (i + 1) * dimensions).
    std::span<const float> flat() const { return flat_; }

    // Makes room for `rows` rows of `dimensions` components in one allocation.
    void reserve(std::size_t rows, std::size_t dimensions);

    // Appends a row. The first non-empty vector fixes the dimension; an empty vector or one
    // of another length is refused silently.
    void add(std::string id, const Vector& vector);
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
    std::int64_t dimensions_ = 0;
};

// Dot products of `rows` consecutive rows of `dimensions` floats with `query`, one score
// per row. The summation order is fixed by the code, not by the CPU's vector width.
void dotProducts(const float* flat, std::size_t rows, std::size_t dimensions, const float* query,
                 float* scores);

}  // namespace quillory
