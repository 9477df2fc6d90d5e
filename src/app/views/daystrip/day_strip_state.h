// The day strip's own state (zoom, pin and the anchors of a pan or pinch in progress) and
// everything one redraw derives from it and the model: which day, its listed memories, the
// day's extent, the visible span and whether the newest memory is in view. The rules of the
// zoom buttons, the jump and the gestures live here as plain operations on values; the
// widgets only read the model, call these and draw.
#pragma once

#include "core/retrieval/day_timeline.h"
#include "core/store/memory.h"
#include "core/time/local_calendar.h"

#include <map>
#include <optional>
#include <span>
#include <string>

namespace quillory {

// What the strip reads of the model.
struct DayStripInput {
    std::span<const Memory> chronological;  // the listed memories, oldest first
    std::optional<Memory> selected;
    std::optional<std::string> selectedID;
    std::optional<double> dayFilter;
    double now = 0;
};

// One redraw's view of the strip. The spans point into the input's list.
struct DayStripFrame {
    // The start of the shown day: the selected memory's, else the day filter's, else today's.
    double day = 0;
    // The day's listed memories, oldest first, and those of them in the visible span.
    std::span<const Memory> moments;
    std::span<const Memory> visible;
    // Bundle identifier -> the application name first seen for it that day.
    std::map<std::string, std::string> names;
    DayTimeline whole{DateInterval{}, DateInterval{}};   // the day's extent, not zoomed
    DayTimeline zoomed{DateInterval{}, DateInterval{}};  // its window is the visible span
    double deepestScale = 1;
    // The newest memory of the day is selected and in the last tenth of the span (or there
    // is nothing to jump to).
    bool atNewest = false;
};

class DayStripState {
public:
    // The shortest extent a day is shown over, in seconds.
    static constexpr double minimumSpan = 7200;

    // `scale` is not clamped: a snapshot may start the strip at any zoom.
    explicit DayStripState(double scale = 1) : scale(scale) {}

    DayStripFrame frame(const DayStripInput& input, const Calendar& calendar) const;

    bool canZoomOut() const { return scale > 1; }
    bool canZoomIn(const DayStripFrame& frame) const { return scale < frame.deepestScale - 0.001; }
    // Halves the zoom, never below 1; at 1 the pin goes, so the whole extent shows.
    void zoomOut();
    // Doubles the zoom, never past the day's deepest.
    void zoomIn(const DayStripFrame& frame);
    // Pins the span so that the day's newest memory stands at 95 % of it and returns that
    // memory's id to select; none (and no change) when the day lists nothing.
    std::optional<std::string> jump(const DayStripFrame& frame);

    // A new day starts centred on its selection.
    void dayChanged() { pinned.reset(); }
    // The selection moved: the pin stays while the pinned span holds the selected memory.
    void selectionChanged(const DayStripInput& input, const Calendar& calendar);

    // A drag on the track at `x` of a band `width` wide: pins the span at the time there and
    // returns the id of the visible memory closest to it, to select. None when the band has
    // no width, or when no memory is visible: then the selection stays as it is.
    std::optional<std::string> scrub(const DayStripFrame& frame, double x, double width);
    // A Shift-drag moved `translation` to the right since it began: the span follows the
    // pointer. Nothing on a band without width.
    void pan(const DayStripFrame& frame, double translation, double width);
    void panEnded() { panFrom.reset(); }
    // A pinch reached `magnification` since it began: the zoom follows within 1 and the day's
    // deepest.
    void pinch(const DayStripFrame& frame, double magnification);
    void pinchEnded() { scaleAtPinch.reset(); }

    double scale = 1;
    // The time the span is centred on instead of the selection.
    std::optional<double> pinned;
    // The anchors of a pan and a pinch in progress.
    std::optional<double> panFrom;
    std::optional<double> scaleAtPinch;

private:
    std::optional<double> centre(const std::optional<Memory>& selected) const;
};

}  // namespace quillory
