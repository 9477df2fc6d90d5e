#include "core/capture/selection_cursor.h"

#include <algorithm>
#include <limits>

namespace quillory::SelectionCursor {

std::optional<std::int64_t> move(std::optional<std::int64_t> current, std::int64_t step, std::int64_t count) {
    if (count < 1) return std::nullopt;
    if (!current || *current < 0 || *current > count - 1) return 0;
    std::int64_t target;
    if (__builtin_add_overflow(*current, step, &target)) {
        target = step > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    }
    return std::clamp<std::int64_t>(target, 0, count - 1);
}

}  // namespace quillory::SelectionCursor
