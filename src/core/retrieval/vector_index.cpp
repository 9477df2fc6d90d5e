#include "core/retrieval/vector_index.h"

#include <algorithm>
#include <array>

namespace quillory {

namespace {

// Each row is summed in `lanes` independent partial sums, combined pairwise at the end.
// The order is written out in full, so the compiler may vectorise the lanes without
// reassociating anything: no -ffast-math, NaN and infinities propagate as IEEE says.
constexpr std::size_t lanes = 32;

// One clone per vector width, picked once at load time from what the CPU offers.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define QUILLORY_VECTOR_CLONES __attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default")))
#else
#define QUILLORY_VECTOR_CLONES
#endif

QUILLORY_VECTOR_CLONES
void dotProductRows(const float* flat, std::size_t rows, std::size_t dimensions, const float* query,
                    float* scores) {
    const std::size_t whole = dimensions - dimensions % lanes;
    for (std::size_t r = 0; r < rows; ++r) {
        const float* row = flat + r * dimensions;
        float sums[lanes] = {};
        for (std::size_t i = 0; i < whole; i += lanes) {
            for (std::size_t j = 0; j < lanes; ++j) sums[j] += row[i + j] * query[i + j];
        }
        for (std::size_t i = whole; i < dimensions; ++i) sums[i - whole] += row[i] * query[i];
        for (std::size_t width = lanes / 2; width > 0; width /= 2) {
            for (std::size_t j = 0; j < width; ++j) sums[j] += sums[j + width];
        }
        scores[r] = sums[0];
    }
}

struct Candidate {
    float score;
    std::size_t row;
};

// Higher score first; equal scores in row order.
bool better(const Candidate& a, const Candidate& b) {
    return a.score > b.score || (a.score == b.score && a.row < b.row);
}

}  // namespace

void dotProducts(const float* flat, std::size_t rows, std::size_t dimensions, const float* query,
                 float* scores) {
    dotProductRows(flat, rows, dimensions, query, scores);
}

void VectorIndex::reserve(std::size_t rows, std::size_t dimensions) {
    ids_.reserve(rows);
    flat_.reserve(rows * dimensions);
}

void VectorIndex::add(std::string id, const Vector& vector) {
    const auto length = static_cast<std::int64_t>(vector.size());
    if (dimensions_ == 0) dimensions_ = length;
    if (dimensions_ < 1 || length != dimensions_) return;
    ids_.push_back(std::move(id));
    flat_.insert(flat_.end(), vector.values().begin(), vector.values().end());
}

void VectorIndex::remove(const std::unordered_set<std::string>& ids) {
    if (ids.empty() || dimensions_ < 1) return;
    const auto width = static_cast<std::size_t>(dimensions_);
    // Compacts in place: kept rows slide down, so no second copy of the index is needed.
    std::size_t kept = 0;
    for (std::size_t row = 0; row < ids_.size(); ++row) {
        if (ids.contains(ids_[row])) continue;
        if (kept != row) {
            ids_[kept] = std::move(ids_[row]);
            std::copy_n(flat_.begin() + static_cast<std::ptrdiff_t>(row * width), width,
                        flat_.begin() + static_cast<std::ptrdiff_t>(kept * width));
        }
        ++kept;
    }
    ids_.resize(kept);
    flat_.resize(kept * width);
    if (kept == 0) dimensions_ = 0;
}

void VectorIndex::removeAll() {
    ids_.clear();
    flat_.clear();
    dimensions_ = 0;
}

std::vector<VectorIndex::Match> VectorIndex::nearest(const Vector& query, std::int64_t limit,
                                                     float floor, float margin) const {
    if (ids_.empty() || dimensions_ < 1 || static_cast<std::int64_t>(query.size()) != dimensions_ ||
        limit < 1) {
        return {};
    }
    const std::size_t rows = ids_.size();
    const auto width = static_cast<std::size_t>(dimensions_);
    const std::size_t wanted = std::min<std::uint64_t>(static_cast<std::uint64_t>(limit), rows);

    // Scores are made a block at a time so they stay in the first-level cache while the
    // candidates are picked out. Candidates gather until twice `wanted`, then a partial
    // selection keeps the best `wanted`, whose last score becomes the bar a later row must
    // beat (strictly: on equal scores the earlier row wins).
    constexpr std::size_t block = 256;
    std::array<float, block> scores;
    std::vector<Candidate> candidates;
    candidates.reserve(std::min(rows, 2 * wanted + block));
    float bar = floor;
    bool full = false;
    for (std::size_t first = 0; first < rows; first += block) {
        const std::size_t n = std::min(block, rows - first);
        dotProductRows(flat_.data() + first * width, n, width, query.values().data(), scores.data());
        for (std::size_t j = 0; j < n; ++j) {
            const float score = scores[j];
            // Comparisons with NaN are false, so a NaN score is never kept.
            if (full ? score > bar : score >= bar) candidates.push_back({score, first + j});
        }
        if (candidates.size() >= 2 * wanted && candidates.size() > wanted) {
            std::nth_element(candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t>(wanted - 1),
                             candidates.end(), better);
            candidates.resize(wanted);
            bar = candidates.back().score;
            full = true;
        }
    }

    const std::size_t kept = std::min(wanted, candidates.size());
    std::partial_sort(candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t>(kept),
                      candidates.end(), better);
    std::vector<Match> matches;
    if (kept == 0) return matches;
    const float lowest = candidates.front().score - margin;
    for (std::size_t i = 0; i < kept && candidates[i].score >= lowest; ++i) {
        matches.push_back({ids_[candidates[i].row], candidates[i].score});
    }
    return matches;
}

}  // namespace quillory
