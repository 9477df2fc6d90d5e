// Moves a selection through a list by a step, clamped to the list.
#pragma once

#include <cstdint>
#include <optional>

namespace quillory::SelectionCursor {

// None for an empty list; 0 without a current index or with one outside the list;
// otherwise current + step clamped to the list (saturating, so a huge step cannot wrap).
std::optional<std::int64_t> move(std::optional<std::int64_t> current, std::int64_t step, std::int64_t count);

}  // namespace quillory::SelectionCursor
