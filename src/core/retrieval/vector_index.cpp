/*
 * Keeps embedding rows by id, end to end in one array, as floats or binary16 according to the
 * precision, each row as wide as the first one accepted. Adding appends a row, and a row of
 * another width is skipped without notice. Removing compacts both arrays in place and clears the
 * width once nothing is left. nearest scores every row through dotProducts in blocks and keeps a
 * bounded list of candidates.
 */
#include "core/retrieval/vector_index.h"

#include "core/retrieval/dot_products.h"
#include "core/store/half.h"

#include <algorithm>
#include <array>

namespace quillory {

namespace {

struct Candidate {
    float score;
    std::size_t row;
};

// Moves the rows whose id is not in the set down over the removed ones, keeping their order.
template <typename Element>
std::size_t compact(std::vector<std::string>& ids, std::vector<Element>& flat, std::size_t width,
                    const std::unordered_set<std::string>& removed) {
    // Row r's components are flat[r * width, (r + 1) * width), so ids and components move together
    // and stay index-aligned.
    std::size_t kept = 0;
    for (std::size_t row = 0; row < ids.size(); ++row) {
        if (removed.contains(ids[row])) continue;
        // Rows before the first removed one stay where they are and are not copied.
        if (kept != row) {
            ids[kept] = std::move(ids[row]);
            std::copy_n(flat.begin() + static_cast<std::ptrdiff_t>(row * width), width,
                        flat.begin() + static_cast<std::ptrdiff_t>(kept * width));
        }
        ++kept;
    }
    ids.resize(kept);
    flat.resize(kept * width);
    return kept;
}

// Higher score first; equal scores in row order.
bool better(const Candidate& a, const Candidate& b) {
    // A strict order with no ties between distinct rows, so selection and sorting give the same
    // result on every run.
    return a.score > b.score || (a.score == b.score && a.row < b.row);
}

}  // namespace

void VectorIndex::reserve(std::size_t rows, std::size_t dimensions) {
    ids_.reserve(rows);
    // Only the array for the current precision is reserved.
    if (precision_ == Precision::half) {
        halves_.reserve(rows * dimensions);
    } else {
        flat_.reserve(rows * dimensions);
    }
}

void VectorIndex::add(std::string id, const Vector& vector) {
    const auto length = static_cast<std::int64_t>(vector.size());
    // The first vector fixes the width. An empty one leaves it 0, so the next check drops it.
    if (dimensions_ == 0) dimensions_ = length;
    if (dimensions_ < 1 || length != dimensions_) return;
    ids_.push_back(std::move(id));
    if (precision_ == Precision::half) {
        const std::size_t at = halves_.size();
        halves_.resize(at + vector.size());
        half::fromFloats(vector.values().data(), halves_.data() + at, vector.size());
    } else {
        flat_.insert(flat_.end(), vector.values().begin(), vector.values().end());
    }
}

void VectorIndex::add(std::string id, std::span<const std::uint8_t> data) {
    // Two bytes per component, so an odd or empty buffer is dropped.
    if (data.empty() || data.size() % 2 != 0) return;
    const auto length = static_cast<std::int64_t>(data.size() / 2);
    if (dimensions_ == 0) dimensions_ = length;
    if (length != dimensions_) return;
    ids_.push_back(std::move(id));
    const auto component = [&data](std::size_t i) {
        // Little-endian: byte 2i is the low half of component i, and byte 2i + 1 is the high half.
        return static_cast<std::uint16_t>(data[2 * i] | data[2 * i + 1] << 8);
    };
    const auto n = static_cast<std::size_t>(length);
    if (precision_ == Precision::half) {
        const std::size_t at = halves_.size();
        halves_.resize(at + n);
        for (std::size_t i = 0; i < n; ++i) halves_[at + i] = component(i);
    } else {
        const std::size_t at = flat_.size();
        flat_.resize(at + n);
        // A single-precision index widens each half to a float as it is stored.
        for (std::size_t i = 0; i < n; ++i) flat_[at + i] = half::toFloat(component(i));
    }
}

void VectorIndex::remove(const std::unordered_set<std::string>& ids) {
    if (ids.empty() || dimensions_ < 1) return;
    const auto width = static_cast<std::size_t>(dimensions_);
    // In place: kept rows slide down, so no second copy of the index is needed.
    const std::size_t kept = precision_ == Precision::half ? compact(ids_, halves_, width, ids)
                                                           : compact(ids_, flat_, width, ids);
    // Clearing the width lets the next add start rows of any width.
    if (kept == 0) dimensions_ = 0;
}

void VectorIndex::removeAll() {
    ids_.clear();
    flat_.clear();
    halves_.clear();
    dimensions_ = 0;
}

std::vector<VectorIndex::Match> VectorIndex::nearest(const Vector& query, std::int64_t limit,
                                                     float floor, float margin) const {
    // An empty index, a query of another width or a limit below 1 gives no matches.
    if (ids_.empty() || dimensions_ < 1 || static_cast<std::int64_t>(query.size()) != dimensions_ ||
        limit < 1) {
        return {};
    }
    const std::size_t rows = ids_.size();
    const auto width = static_cast<std::size_t>(dimensions_);
    // Never more than the rows there are: a limit of 10 over 4 rows wants 4.
    const std::size_t wanted = std::min<std::uint64_t>(static_cast<std::uint64_t>(limit), rows);

    // Scores are made a block at a time so they stay in the first-level cache while the
    // candidates are picked out. Candidates gather until twice `wanted`, then a partial
    // selection keeps the best `wanted`, whose last score becomes the bar a later row must
    // beat (strictly: on equal scores the earlier row wins).
    constexpr std::size_t block = 256;
    std::array<float, block> scores;
    const auto scoreBlock = [&](std::size_t first, std::size_t n) {
        if (precision_ == Precision::single) {
            dotProducts(flat_.data() + first * width, n, width, query.values().data(), scores.data());
        } else {
            dotProducts(halves_.data() + first * width, n, width, query.values().data(), scores.data());
        }
    };
    std::vector<Candidate> candidates;
    // Room for about the most the list holds before a cut, twice wanted plus one block. For wanted
    // 10, that is 276.
    candidates.reserve(std::min(rows, 2 * wanted + block));
    float bar = floor;
    bool full = false;
    for (std::size_t first = 0; first < rows; first += block) {
        const std::size_t n = std::min(block, rows - first);
        scoreBlock(first, n);
        for (std::size_t j = 0; j < n; ++j) {
            const float score = scores[j];
            // Comparisons with NaN are false, so a NaN score is never kept.
            if (full ? score > bar : score >= bar) candidates.push_back({score, first + j});
        }
        // nth_element puts the wanted best first, in any order, and the rest are dropped. The
        // lowest kept score becomes the bar.
        if (candidates.size() >= 2 * wanted && candidates.size() > wanted) {
            std::nth_element(candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t>(wanted - 1),
                             candidates.end(), better);
            candidates.resize(wanted);
            bar = candidates.back().score;
            full = true;
        }
    }

    const std::size_t kept = std::min(wanted, candidates.size());
    // Only the kept candidates are fully ordered, best first.
    std::partial_sort(candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t>(kept),
                      candidates.end(), better);
    std::vector<Match> matches;
    if (kept == 0) return matches;
    // Only scores within margin of the best are returned. With a best of 0.8 and a margin of 0.1,
    // the loop stops at the first score below 0.7, because the list is sorted.
    const float lowest = candidates.front().score - margin;
    for (std::size_t i = 0; i < kept && candidates[i].score >= lowest; ++i) {
        matches.push_back({ids_[candidates[i].row], candidates[i].score});
    }
    return matches;
}

}  // namespace quillory
