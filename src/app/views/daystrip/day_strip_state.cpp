/*
 * Derives each redraw's frame from the model input and the strip's own zoom and pin, and applies
 * the buttons' and gestures' rules as plain changes to scale, pinned and the two gesture anchors.
 * Which day is shown follows the selection, then the day filter, then now. The span is centred on
 * the pin when there is one, else on the selection. A pan or pinch keeps its starting value in
 * panFrom or scaleAtPinch until the widget calls panEnded or pinchEnded.
 */
#include "app/views/daystrip/day_strip_state.h"

#include "app/views/daystrip/day_strip_geometry.h"

#include <algorithm>
#include <vector>

namespace quillory {

namespace {

// The day's memories and the extent they give, as a redraw builds them.
struct Day {
    double start = 0;
    std::span<const Memory> moments;
    DayTimeline whole{DateInterval{}, DateInterval{}};
};

Day dayOf(const DayStripInput& input, const Calendar& calendar) {
    Day day;
    // The day shown follows the selected memory first, then the day filter, then the current time.
    const double shown = input.selected ? input.selected->timestamp : input.dayFilter.value_or(input.now);
    day.start = calendar.startOfDay(shown);
    // When the calendar gives no interval for that day, the day lists no memories, and its
    // timeline is built from no timestamps.
    if (const auto interval = calendar.dayInterval(day.start)) {
        const DayStripGeometry::Range range = DayStripGeometry::halfOpen(input.chronological, interval->start, interval->end);
        day.moments = input.chronological.subspan(range.begin, range.size());
    }
    std::vector<double> timestamps;
    timestamps.reserve(day.moments.size());
    for (const Memory& memory : day.moments) timestamps.push_back(memory.timestamp);
    // The day is never shown over less than minimumSpan seconds, two hours.
    day.whole = DayTimeline(day.start, timestamps, calendar, DayStripState::minimumSpan);
    return day;
}

// Both ends are included, matching DayStripGeometry::closed.
bool holds(const DateInterval& window, double t) { return t >= window.start && t <= window.end(); }

}  // namespace

std::optional<double> DayStripState::centre(const std::optional<Memory>& selected) const {
    // A pin wins over the selection, so a scrubbed, panned or jumped span stays put while the
    // selection moves inside it.
    if (pinned) return pinned;
    if (selected) return selected->timestamp;
    return std::nullopt;
}

DayStripFrame DayStripState::frame(const DayStripInput& input, const Calendar& calendar) const {
    const Day day = dayOf(input, calendar);
    DayStripFrame frame;
    frame.day = day.start;
    frame.moments = day.moments;
    frame.whole = day.whole;
    frame.zoomed = day.whole.zoomed(scale, centre(input.selected));
    // Computed fresh for each frame from the day's extent, so the zoom limit follows the day
    // shown.
    frame.deepestScale = day.whole.deepestScale(DayTimeline::closestSpan);
    const DayStripGeometry::Range visible = DayStripGeometry::closed(frame.moments, frame.zoomed.window);
    frame.visible = frame.moments.subspan(visible.begin, visible.size());
    // try_emplace keeps the first name seen for a bundle, so a later different name for it is
    // ignored.
    for (const Memory& memory : frame.moments) frame.names.try_emplace(memory.bundleID, memory.appName);

    if (frame.moments.empty()) {
        // An empty day counts as at its newest only when nothing is selected.
        frame.atNewest = !input.selectedID;
    } else {
        const Memory& newest = frame.moments.back();
        const DateInterval& window = frame.zoomed.window;
        if (input.selectedID != newest.id) {
            frame.atNewest = false;
        } else if (frame.zoomed.bounds.duration <= window.duration) {
            frame.atNewest = true;
        } else if (!holds(window, newest.timestamp)) {
            frame.atNewest = false;
        } else {
            // Within the last tenth of the span: with a 3600-second window, the newest memory has
            // to be at most 360 seconds before the window's end.
            frame.atNewest = window.end() - newest.timestamp <= 2 * 0.05 * window.duration;
        }
    }
    return frame;
}

void DayStripState::zoomOut() {
    // From 4, two calls give 2 and then 1. At 1 the pin is dropped, so the whole day shows again
    // centred on its selection.
    scale = std::max(scale * 0.5, 1.0);
    if (scale == 1) pinned.reset();
}

void DayStripState::zoomIn(const DayStripFrame& frame) { scale = std::min(scale * 2, frame.deepestScale); }

std::optional<std::string> DayStripState::jump(const DayStripFrame& frame) {
    if (frame.moments.empty()) return std::nullopt;
    const Memory& newest = frame.moments.back();
    // The centre sits 45 % of the span before the newest memory, so that memory stands at 50 % +
    // 45 % = 95 % of the span.
    pinned = newest.timestamp - 0.45 * frame.zoomed.window.duration;
    return newest.id;
}

void DayStripState::selectionChanged(const DayStripInput& input, const Calendar& calendar) {
    if (!pinned || !input.selected) return;
    const Day day = dayOf(input, calendar);
    const DayTimeline zoomed = day.whole.zoomed(scale, pinned);
    // The pin is dropped only when the newly selected memory falls outside the pinned span; then
    // the span recentres on it.
    if (!holds(zoomed.window, input.selected->timestamp)) pinned.reset();
}

std::optional<std::string> DayStripState::scrub(const DayStripFrame& frame, double x, double width) {
    if (!(width > 0)) return std::nullopt;
    const double target = frame.zoomed.date(x / width);
    // Pinned even when no memory is visible, so the span stays where the pointer was.
    pinned = target;
    const auto closest = DayStripGeometry::nearest(frame.visible, target);
    if (!closest) return std::nullopt;
    return frame.visible[*closest].id;
}

void DayStripState::pan(const DayStripFrame& frame, double translation, double width) {
    if (!(width > 0)) return;
    const DateInterval& window = frame.zoomed.window;
    // The first call of a pan takes the pin, or the window's middle, as its anchor. Later calls
    // reuse it, since translation is measured from the pan's start.
    const double anchor = panFrom.value_or(pinned.value_or(window.start + window.duration / 2));
    panFrom = anchor;
    // Dragging right moves earlier: 60 points on a 600-point band over a 3600-second span moves
    // the pin 360 seconds back.
    pinned = anchor + window.duration * (-translation / width);
}

void DayStripState::pinch(const DayStripFrame& frame, double magnification) {
    const double base = scaleAtPinch.value_or(scale);
    scaleAtPinch = base;
    // The upper bound is held to at least 1 because std::clamp needs its low bound not above its
    // high one.
    scale = std::clamp(base * magnification, 1.0, std::max(1.0, frame.deepestScale));
}

}  // namespace quillory
