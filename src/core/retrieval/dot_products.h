// Dot products of one query with many rows, the rows end to end in one array of 32-bit floats
// or of binary16 halves.
//
// Each row is summed in 32 lanes (lane j takes components j, j + 32, j + 64, ...), and the
// lanes are combined pairwise (j += j + 16, then j += j + 8, ... down to lane 0). The order is
// fixed, so halves give exactly the scores of floats holding the same values. The vector paths,
// picked once from what the CPU offers, fuse each multiply and add; the portable path rounds
// the product first, so a score may differ from theirs in the last bit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quillory {

// scores[r] = row r · query, for `count` rows of `dimensions` components, on the fastest path
// this CPU offers.
void dotProducts(const float* rows, std::size_t count, std::size_t dimensions, const float* query, float* scores);
void dotProducts(const std::uint16_t* rows, std::size_t count, std::size_t dimensions, const float* query,
                 float* scores);

// The paths themselves, so that tests can hold each one that this CPU runs against the others.
enum class DotProductPath { portable, vector256, vector512 };
std::vector<DotProductPath> dotProductPaths();
void dotProducts(DotProductPath path, const float* rows, std::size_t count, std::size_t dimensions,
                 const float* query, float* scores);
void dotProducts(DotProductPath path, const std::uint16_t* rows, std::size_t count, std::size_t dimensions,
                 const float* query, float* scores);

}  // namespace quillory
