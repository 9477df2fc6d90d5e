// A set of table rowids, gathered once from an index or the full-text index and then probed
// row after row while another index is walked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quillory {

class RowidSet {
public:
    RowidSet() = default;
    // Takes rowids in any order; duplicates count once.
    explicit RowidSet(std::vector<std::int64_t> rowids);

    std::size_t size() const { return sorted_.size(); }
    bool empty() const { return sorted_.empty(); }
    bool contains(std::int64_t rowid) const;
    // Ascending, without duplicates.
    const std::vector<std::int64_t>& sorted() const { return sorted_; }

    RowidSet intersection(const RowidSet& other) const;

private:
    std::vector<std::int64_t> sorted_;
    // Where the rowids lie close together, one bit per rowid from the first: a probe is one
    // load instead of a binary search.
    std::vector<std::uint64_t> bits_;
};

}  // namespace quillory
