/*
 * Maps a day onto a horizontal strip. The constructor sets bounds to the whole hours holding the
 * day's captures, widened toward minimumSpan, and starts the window equal to it. zoomed and
 * atLatest return new timelines whose window is a sub-interval of the same bounds. fraction and
 * date convert between times and positions in the window, and hourTicks and iconSlots lay out hour
 * marks and application icons across a pixel width.
 */
#include "core/retrieval/day_timeline.h"

#include "core/text/unicode.h"

#include <algorithm>
#include <array>

namespace quillory {

namespace {

constexpr double hour = 3600;

bool sameApp(const std::string& a, const std::string& b) {
    // Byte equality is tried before the canonical comparison.
    return a == b || text::canonicallyEqual(a, b);
}

}  // namespace

DayTimeline::DayTimeline(double day, std::span<const double> timestamps, const Calendar& calendar,
                         double minimumSpan) {
    const auto interval = calendar.dayInterval(day);
    const double dayStart = interval ? interval->start : calendar.startOfDay(day);
    // Without an interval from the calendar, the day is taken as 86400 seconds from startOfDay.
    const double dayEnd = interval ? interval->end : dayStart + 86400;
    const DateInterval whole = DateInterval::between(dayStart, dayEnd);
    window = bounds = whole;

    std::optional<double> earliest;
    std::optional<double> latest;
    for (const double t : timestamps) {
        // Half-open: a timestamp equal to dayEnd is left out, and NaN fails the test and is
        // skipped.
        if (!(t >= dayStart && t < dayEnd)) continue;
        if (!earliest || t < *earliest) earliest = t;
        if (!latest || t > *latest) latest = t;
    }
    // With no capture on the day, both window and bounds stay the whole day.
    if (!earliest) return;

    double lower = calendar.startOfHour(*earliest);
    // Example: captures from 9:20 to 11:05 give 9:00 to 12:00. A minimumSpan of six hours then
    // grows upper to 15:00, and lower moves back only once upper reaches dayEnd.
    double upper = calendar.nextHour(*latest);
    // Grow later first: the strip then opens on the hours that follow the captures.
    while (upper - lower < minimumSpan) {
        if (upper < dayEnd) {
            upper = std::min(upper + hour, dayEnd);
        } else if (lower > dayStart) {
            lower = std::max(lower - hour, dayStart);
        } else {
            // Reached when the whole day is shorter than minimumSpan.
            break;
        }
    }
    window = bounds = DateInterval::between(std::max(lower, dayStart), std::min(upper, dayEnd));
}

DayTimeline DayTimeline::zoomed(double scale, std::optional<double> around) const {
    const double full = bounds.duration;
    // Scales below 1 do not zoom, and the span never drops below closestSpan or exceeds the
    // bounds.
    double span = scale >= 1 ? full / scale : full;
    span = std::min(std::max(span, closestSpan), full);
    if (!(full > span)) return DayTimeline(bounds, bounds);

    const double centre = around ? std::min(std::max(*around, bounds.start), bounds.end())
                                 : bounds.start + full / 2;
    // Example: bounds 8:00–18:00, scale 4, around 17:30. The span is 2.5 h, so the centred start
    // 16:15 is clamped to 15:30, and the window ends at 18:00.
    const double start = std::min(std::max(centre - span / 2, bounds.start), bounds.end() - span);
    return DayTimeline(DateInterval{start, span}, bounds);
}

DayTimeline DayTimeline::atLatest() const {
    if (!(window.duration < bounds.duration)) return *this;
    return DayTimeline(DateInterval{bounds.end() - window.duration, window.duration}, bounds);
}

double DayTimeline::deepestScale(double minimum) const {
    // The scale at which the window shrinks to `minimum` seconds; bounds of 36000 s and a minimum
    // of 600 give 60, and the result is never below 1.
    const double scale = minimum > 1 ? bounds.duration / minimum : bounds.duration;
    return std::max(scale, 1.0);
}

double DayTimeline::fraction(double date) const {
    // A zero-length window maps every date to 0 instead of dividing by zero.
    if (!(window.duration > 0)) return 0;
    return std::clamp((date - window.start) / window.duration, 0.0, 1.0);
}

double DayTimeline::date(double fraction) const {
    return window.start + std::clamp(fraction, 0.0, 1.0) * window.duration;
}

std::vector<double> DayTimeline::hourTicks(double width, double minimumSpacing,
                                           const Calendar& calendar) const {
    std::vector<double> ticks;
    if (!(width > 0) || !(window.duration > 0)) return ticks;

    std::vector<double> hours;
    double at = calendar.startOfHour(window.start);
    // The first whole hour at or after the window's start.
    if (at < window.start) at = calendar.nextHour(at);
    while (at <= window.end()) {
        hours.push_back(at);
        const double next = calendar.nextHour(at);
        // Stops if nextHour fails to advance, which would otherwise loop forever.
        if (!(next > at)) break;
        at = next;
    }

    const double hourWidth = width * hour / window.duration;
    int step = 12;
    for (const int candidate : std::array{1, 2, 3, 4, 6, 12}) {
        // Example: 600 px over a ten-hour window gives 60 px per hour. With a minimum spacing of
        // 100, step 2 (120 px) is the first that fits. If none fits, the step stays 12.
        if (hourWidth * candidate >= minimumSpacing) {
            step = candidate;
            break;
        }
    }
    for (const double h : hours) {
        // Chosen by wall-clock hour, so with step 2 the ticks fall on even hours.
        if (calendar.wallTime(h).hour % step == 0) ticks.push_back(h);
    }
    return ticks;
}

std::vector<DayTimeline::IconSlot> DayTimeline::iconSlots(std::span<const Moment> moments, double width,
                                                          double size, double spacing, double gap) const {
    std::vector<const Moment*> ordered;
    ordered.reserve(moments.size());
    for (const auto& m : moments) ordered.push_back(&m);
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const Moment* a, const Moment* b) { return a->date < b->date; });

    std::vector<IconSlot> slots;
    const Moment* previous = nullptr;
    double nextFree = 0;
    const double rightmost = std::max(width - size, 0.0);
    for (const Moment* m : ordered) {
        // Compared with the previous moment, shown or not, so a long run in one application yields
        // an icon only at its start or after a gap.
        const bool asks = !previous || !sameApp(m->app, previous->app) || m->date - previous->date > gap;
        previous = m;
        if (!asks) continue;
        // Clamped so the whole icon stays inside the width.
        const double x = std::min(std::max(width * fraction(m->date), 0.0), rightmost);
        // The earlier icon wins a place: a later one that would overlap it is dropped.
        if (!slots.empty() && x < nextFree) continue;
        slots.push_back({m->app, x});
        nextFree = x + size + spacing;
    }
    return slots;
}

}  // namespace quillory
