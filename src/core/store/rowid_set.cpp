#include "core/store/rowid_set.h"

#include <algorithm>
#include <iterator>

namespace quillory {

namespace {

// A bitmap is kept while it takes no more memory than the sorted rowids themselves.
constexpr std::uint64_t bitsPerRowid = 64;

}  // namespace

RowidSet::RowidSet(std::vector<std::int64_t> rowids) : sorted_(std::move(rowids)) {
    if (!std::is_sorted(sorted_.begin(), sorted_.end())) std::sort(sorted_.begin(), sorted_.end());
    sorted_.erase(std::unique(sorted_.begin(), sorted_.end()), sorted_.end());
    if (sorted_.empty()) return;
    // Unsigned arithmetic: the span of any two 64-bit rowids fits.
    const std::uint64_t span =
        static_cast<std::uint64_t>(sorted_.back()) - static_cast<std::uint64_t>(sorted_.front());
    if (span / bitsPerRowid >= sorted_.size()) return;
    bits_.assign(span / 64 + 1, 0);
    for (const std::int64_t rowid : sorted_) {
        const std::uint64_t at = static_cast<std::uint64_t>(rowid) - static_cast<std::uint64_t>(sorted_.front());
        bits_[at / 64] |= std::uint64_t{1} << (at % 64);
    }
}

bool RowidSet::contains(std::int64_t rowid) const {
    if (sorted_.empty() || rowid < sorted_.front() || rowid > sorted_.back()) return false;
    if (!bits_.empty()) {
        const std::uint64_t at = static_cast<std::uint64_t>(rowid) - static_cast<std::uint64_t>(sorted_.front());
        return (bits_[at / 64] >> (at % 64)) & 1;
    }
    return std::binary_search(sorted_.begin(), sorted_.end(), rowid);
}

RowidSet RowidSet::intersection(const RowidSet& other) const {
    std::vector<std::int64_t> both;
    std::set_intersection(sorted_.begin(), sorted_.end(), other.sorted_.begin(), other.sorted_.end(),
                          std::back_inserter(both));
    return RowidSet(std::move(both));
}

}  // namespace quillory
