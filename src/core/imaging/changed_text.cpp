#include "core/imaging/changed_text.h"

#include "core/imaging/reading_order.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace quillory::ChangedText {
namespace {

// Blank pixels kept around a place that is read, so that its lines stand clear of the cut.
constexpr int margin = 6;
// Cells a group of moved cells may skip and stay one place: about a line's spacing down,
// two characters across.
constexpr int rowGap = 1;
constexpr int columnGap = 2;
// Times a place grows over a line that ran past its cut before the whole picture is read.
constexpr int rounds = 3;

// The pixels [first, last) that cell `cell` of `cells` covers along `length`, as the
// fingerprint divides the picture.
std::pair<int, int> cellSpan(int cell, int cells, int length) {
    const auto first = static_cast<int>(static_cast<long long>(cell) * length / cells);
    const auto last = static_cast<int>(static_cast<long long>(cell + 1) * length / cells);
    return {first, std::max(last, first + 1)};
}

// Runs of true entries, as [first, last] pairs; runs apart by at most `gap` false ones join.
std::vector<std::pair<int, int>> runs(const std::vector<bool>& marked, int gap) {
    std::vector<std::pair<int, int>> result;
    for (int i = 0; i < static_cast<int>(marked.size()); ++i) {
        if (!marked[i]) continue;
        if (!result.empty() && i - result.back().second - 1 <= gap) {
            result.back().second = i;
        } else {
            result.emplace_back(i, i);
        }
    }
    return result;
}

constexpr PixelBox everywhere{INT_MIN / 2, INT_MIN / 2, INT_MAX / 2, INT_MAX / 2};

PixelBox grown(const PixelBox& box, int by, const PixelBox& limit) {
    return {std::max(limit.left, box.left - by), std::max(limit.top, box.top - by),
            std::min(limit.right, box.right + by), std::min(limit.bottom, box.bottom + by)};
}

long long area(const PixelBox& box) { return static_cast<long long>(box.width()) * box.height(); }

bool holdsCentre(const PixelBox& place, const PixelBox& line) {
    const int x = line.left + line.width() / 2;
    const int y = line.top + line.height() / 2;
    return x >= place.left && x < place.right && y >= place.top && y < place.bottom;
}

// Each place grows until it covers every earlier line it touches, and places whose cuts
// would then meet become one: a line is read whole and only once.
std::vector<PixelBox> settled(std::vector<PixelBox> places, const std::vector<TextLine>& lines) {
    for (bool changed = true; changed;) {
        changed = false;
        for (PixelBox& place : places) {
            for (const TextLine& line : lines) {
                if (!place.intersects(line.box)) continue;
                const PixelBox both = place.united(line.box);
                if (both != place) {
                    place = both;
                    changed = true;
                }
            }
        }
        for (std::size_t i = 0; i < places.size(); ++i) {
            for (std::size_t j = i + 1; j < places.size(); ++j) {
                if (!grown(places[i], margin, everywhere).intersects(grown(places[j], margin, everywhere))) continue;
                places[i] = places[i].united(places[j]);
                places.erase(places.begin() + static_cast<std::ptrdiff_t>(j));
                changed = true;
                --j;
            }
        }
    }
    std::sort(places.begin(), places.end(), [](const PixelBox& a, const PixelBox& b) {
        return a.top != b.top ? a.top < b.top : a.left < b.left;
    });
    return places;
}

ImageView cropped(const ImageView& image, const PixelBox& box) {
    return {image.pixels + static_cast<std::size_t>(box.top) * image.stride + static_cast<std::size_t>(box.left) * 4,
            box.width(), box.height(), image.stride};
}

bool contains(const PixelBox& outer, const PixelBox& inner) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// The earlier lines outside every place with the lines read in the places, in reading order.
PageText spliced(const PageText& earlier, const std::vector<PixelBox>& places, std::vector<TextLine> found) {
    for (const TextLine& line : earlier.lines) {
        const bool replaced = std::any_of(places.begin(), places.end(),
                                          [&](const PixelBox& place) { return place.intersects(line.box); });
        if (!replaced) found.push_back(line);
    }
    PageText page;
    page.placed = true;
    page.lines = ReadingOrder::arranged(std::move(found));
    return page;
}

}  // namespace

std::optional<std::vector<PixelBox>> places(const std::optional<Fingerprint>& from, const std::optional<Fingerprint>& to,
                                            std::uint8_t tolerance, int width, int height) {
    if (!ScreenFingerprint::comparable(from, to) || width < 1 || height < 1) return std::nullopt;
    const auto cells = static_cast<int>(std::lround(std::sqrt(static_cast<double>(from->size()))));
    if (static_cast<std::size_t>(cells) * cells != from->size()) return std::nullopt;
    const auto moved = [&](int row, int column) {
        const std::size_t i = static_cast<std::size_t>(row) * cells + column;
        return ScreenFingerprint::cellChanged((*from)[i], (*to)[i], tolerance);
    };

    std::vector<bool> rows(cells);
    for (int row = 0; row < cells; ++row) {
        for (int column = 0; column < cells && !rows[row]; ++column) rows[row] = moved(row, column);
    }
    std::vector<PixelBox> result;
    for (const auto& [firstRow, lastRow] : runs(rows, rowGap)) {
        std::vector<bool> columns(cells);
        for (int column = 0; column < cells; ++column) {
            for (int row = firstRow; row <= lastRow && !columns[column]; ++row) columns[column] = moved(row, column);
        }
        for (const auto& [firstColumn, lastColumn] : runs(columns, columnGap)) {
            result.push_back({cellSpan(firstColumn, cells, width).first, cellSpan(firstRow, cells, height).first,
                              cellSpan(lastColumn, cells, width).second, cellSpan(lastRow, cells, height).second});
        }
    }
    return result;
}

PageText read(TextRecognizer& reader, const ImageView& image, const PageText& earlier,
              const std::vector<PixelBox>& changed) {
    if (changed.empty()) return earlier;
    if (!earlier.placed || !image.isValid()) return reader.read(image);
    const PixelBox whole{0, 0, image.width, image.height};
    std::vector<PixelBox> places;
    for (const PixelBox& box : changed) places.push_back(grown(box, 0, whole));

    for (int round = 0; round < rounds; ++round) {
        places = settled(std::move(places), earlier.lines);
        std::vector<PixelBox> cuts;
        long long cutArea = 0;
        for (const PixelBox& place : places) {
            cuts.push_back(grown(place, margin, whole));
            cutArea += area(cuts.back());
        }
        if (2 * cutArea > area(whole)) break;

        std::vector<TextLine> found;
        bool grew = false;
        for (std::size_t i = 0; i < places.size(); ++i) {
            PageText part = reader.read(cropped(image, cuts[i]));
            if (!part.placed) return reader.read(image);
            for (TextLine& line : part.lines) {
                line.box = {line.box.left + cuts[i].left, line.box.top + cuts[i].top, line.box.right + cuts[i].left,
                            line.box.bottom + cuts[i].top};
                // A line of the margin is an earlier line that stays.
                if (!holdsCentre(places[i], line.box)) continue;
                // A line that runs on past its place may have been cut: read it again whole.
                if (!contains(places[i], line.box)) {
                    places[i] = places[i].united(grown(line.box, line.box.height(), whole));
                    grew = true;
                }
                found.push_back(std::move(line));
            }
        }
        if (!grew) return spliced(earlier, places, std::move(found));
    }
    return reader.read(image);
}

}  // namespace quillory::ChangedText
