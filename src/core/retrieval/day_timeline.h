// The geometry of the day strip, free of drawing: the stretch of one day the strip may show
// (bounds), the part shown (window), zooming, the mapping between time and position, the
// hours that get a tick and the places of application icons.
#pragma once

#include "core/time/local_calendar.h"

#include <cstddef>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quillory {

// A stretch of time: seconds since 1970 and a length in seconds.
struct DateInterval {
    double start = 0;
    double duration = 0;

    static DateInterval between(double start, double end) { return {start, end - start}; }
    double end() const { return start + duration; }
    bool operator==(const DateInterval&) const = default;
};

class DayTimeline {
public:
    // The narrowest window zooming produces, in seconds.
    static constexpr double closestSpan = 120;

    struct IconSlot {
        std::string app;  // the moment's application key, as given
        double x = 0;     // the icon's left edge, in the unit of the strip's width
        bool operator==(const IconSlot&) const = default;
    };

    struct Moment {
        double date = 0;
        std::string app;
    };

    // The extent of the day holding `day`: the whole hours around its timestamps (those of
    // other days are ignored), widened to at least `minimumSpan` seconds, one hour later at
    // a time until the day's end and only then earlier. The whole day when it has none.
    DayTimeline(double day, std::span<const double> timestamps, const Calendar& calendar,
                double minimumSpan);
    DayTimeline(DateInterval window, DateInterval bounds) : window(window), bounds(bounds) {}

    DateInterval window;  // the visible part
    DateInterval bounds;  // what zooming out stops at and zooming in never leaves

    // A window of the bounds' duration / scale (at least closestSpan) centred on `around`
    // (the bounds' middle when absent), kept inside the bounds. Always relative to the
    // bounds, never to the current window.
    DayTimeline zoomed(double scale, std::optional<double> around) const;
    // The window moved, at its length, to the end of the bounds.
    DayTimeline atLatest() const;
    // The scale at which zooming shows `minimum` seconds; at least 1.
    double deepestScale(double minimum) const;

    // The position of a time in the window, clamped to 0...1.
    double fraction(double date) const;
    // The time at a position of the window, the position clamped to 0...1.
    double date(double fraction) const;

    // Whole local hours in the window, both ends included, thinned to every 1, 2, 3, 4, 6 or
    // 12 hours of the day so that ticks stand at least `minimumSpacing` apart.
    std::vector<double> hourTicks(double width, double minimumSpacing, const Calendar& calendar) const;
    // Icons where the application changes or returns after more than `gap` seconds; an icon
    // that would overlap the one before (with `spacing` after it) is dropped.
    std::vector<IconSlot> iconSlots(std::span<const Moment> moments, double width, double size,
                                    double spacing, double gap) const;
};

// The index of the first element for which `condition` holds, in a range where it is false
// for a leading part and true for the rest; the range's size when it holds nowhere. A binary
// search: logarithmic in the size. Exceptions from the condition pass through.
template <typename Range, typename Condition>
std::size_t partitioningIndex(const Range& range, Condition condition) {
    auto low = std::begin(range);
    auto count = std::distance(low, std::end(range));
    while (count > 0) {
        const auto half = count / 2;
        const auto middle = std::next(low, half);
        if (condition(*middle)) {
            count = half;
        } else {
            low = std::next(middle);
            count -= half + 1;
        }
    }
    return static_cast<std::size_t>(std::distance(std::begin(range), low));
}

}  // namespace quillory
