#include "core/imaging/reading_order.h"

#include <algorithm>

namespace quillory::ReadingOrder {
namespace {

using Lines = std::vector<const TextLine*>;

// The widest gap that runs through all of `lines` along one axis, where `start` and `end`
// give a line's extent across it: the lines before it, the lines after it and its width.
struct Cut {
    Lines first;
    Lines rest;
    int width = -1;
};

template <typename Start, typename End>
Cut widestGap(Lines lines, Start start, End end) {
    std::stable_sort(lines.begin(), lines.end(), [&](const TextLine* a, const TextLine* b) { return start(a) < start(b); });
    Cut cut;
    int reach = end(lines.front());
    std::size_t at = 0;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        if (start(lines[i]) - reach > cut.width && start(lines[i]) >= reach) {
            cut.width = start(lines[i]) - reach;
            at = i;
        }
        reach = std::max(reach, end(lines[i]));
    }
    if (cut.width < 0) return cut;
    cut.first.assign(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(at));
    cut.rest.assign(lines.begin() + static_cast<std::ptrdiff_t>(at), lines.end());
    return cut;
}

bool sideBySide(const Cut& cut) {
    const auto extent = [](const Lines& lines) {
        int top = lines.front()->box.top, bottom = lines.front()->box.bottom;
        for (const TextLine* line : lines) {
            top = std::min(top, line->box.top);
            bottom = std::max(bottom, line->box.bottom);
        }
        return std::pair(top, bottom);
    };
    const auto [firstTop, firstBottom] = extent(cut.first);
    const auto [restTop, restBottom] = extent(cut.rest);
    return firstTop < restBottom && restTop < firstBottom;
}

void arrange(Lines lines, int columnGap, std::vector<TextLine>& out) {
    if (lines.size() > 1) {
        Cut down = widestGap(lines, [](const TextLine* l) { return l->box.left; }, [](const TextLine* l) { return l->box.right; });
        Cut across = widestGap(lines, [](const TextLine* l) { return l->box.top; }, [](const TextLine* l) { return l->box.bottom; });
        // Columns first: the space between lines often lines up across columns side by side,
        // and parting there would read them row by row. Columns stand side by side: lines
        // that are only apart, one above the other (a closing brace under indented code),
        // are rows.
        if (down.width >= columnGap && sideBySide(down)) {
            arrange(std::move(down.first), columnGap, out);
            arrange(std::move(down.rest), columnGap, out);
            return;
        }
        if (across.width >= 0) {
            arrange(std::move(across.first), columnGap, out);
            arrange(std::move(across.rest), columnGap, out);
            return;
        }
        std::stable_sort(lines.begin(), lines.end(), [](const TextLine* a, const TextLine* b) {
            return a->box.top != b->box.top ? a->box.top < b->box.top : a->box.left < b->box.left;
        });
    }
    for (const TextLine* line : lines) out.push_back(*line);
}

}  // namespace

std::vector<TextLine> arranged(std::vector<TextLine> lines) {
    if (lines.size() < 2) return lines;
    // Columns stand apart by at least a line's height: two characters or more.
    std::vector<int> heights;
    for (const TextLine& line : lines) heights.push_back(line.box.height());
    std::nth_element(heights.begin(), heights.begin() + static_cast<std::ptrdiff_t>(heights.size() / 2), heights.end());
    const int columnGap = std::max(heights[heights.size() / 2], 1);

    Lines all;
    for (const TextLine& line : lines) all.push_back(&line);
    std::vector<TextLine> out;
    arrange(std::move(all), columnGap, out);
    return out;
}

}  // namespace quillory::ReadingOrder
