// Where the day strip puts things, free of widgets: which memories a day and a visible span
// hold, the widths and places of marks, icons, the time badge, the selection line and the hour
// labels, and the texts of the span and of the hours. Every function takes what it needs as
// values, so the strip's drawing can be tested as tables of numbers.
#pragma once

#include "core/retrieval/day_timeline.h"
#include "core/store/memory.h"
#include "core/time/local_calendar.h"

#include <QRgb>
#include <QString>

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace quillory::DayStripGeometry {

// The band's rows, top to bottom, in logical pixels.
inline constexpr double iconRowHeight = 14;
inline constexpr double trackHeight = 30;
inline constexpr double hourRowHeight = 12;
inline constexpr double rowSpacing = 5;
inline constexpr double bandHeight = iconRowHeight + rowSpacing + trackHeight + rowSpacing + hourRowHeight;
inline constexpr double trackTop = iconRowHeight + rowSpacing;
inline constexpr double hourRowTop = trackTop + trackHeight + rowSpacing;

inline constexpr double iconSize = 14;
inline constexpr double iconSpacing = 3;
// Icons of one application come back after a pause this long, or four capture intervals.
inline constexpr double iconGap = 900;
inline constexpr double hourSpacing = 56;
inline constexpr double selectionLineWidth = 2;
inline constexpr double markInset = 4;

// The memories of an oldest-first list from `start` up to, not including, `end`, as indices;
// two bisections.
struct Range {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::size_t size() const { return end - begin; }
    bool empty() const { return begin == end; }
    bool operator==(const Range&) const = default;
};
Range halfOpen(std::span<const Memory> chronological, double start, double end);
// The memories within a window, both of its ends included.
Range closed(std::span<const Memory> chronological, const DateInterval& window);

// A mark covers one capture interval of the axis, no narrower than 3 and no wider than 12.
double markWidth(double width, double interval, double windowDuration);

// Half the time badge's width, estimated from the number of characters of its text; 5 with
// no selection.
double badgeHalfWidth(const std::optional<QString>& timeText);
// The badge's centre: at the selected time, held inside the band by its half-width.
double badgeCentre(double width, double fraction, double halfWidth);
// An icon's centre for a slot's left edge, held 7 inside either end.
double iconCentre(double slotX, double markWidth, double width);
// Whether the badge hides an icon at that centre (icons within half the badge plus 8).
bool underBadge(double iconCentre, double badgeCentre, double halfWidth);
// The selection line's left edge, held inside the track.
double selectionLineX(double width, double fraction);
// An hour label's centre, held 14 inside either end.
double hourLabelX(double width, double fraction);

// One memory's mark: its time and its application's colour.
struct MarkSource {
    double date = 0;
    QRgb color = 0;
};
struct Mark {
    double x = 0;
    QRgb color = 0;
    bool operator==(const Mark&) const = default;
};
// The marks drawn for memories oldest first: each at its place on the window, held inside
// the width; one of the same colour less than half a point after the last drawn is skipped.
std::vector<Mark> marks(std::span<const MarkSource> sources, const DayTimeline& timeline, double width,
                        double markWidth);

// The index of the memory closest to `target` in an oldest-first list (the earliest of
// equally close ones), by bisection; none in an empty list.
std::optional<std::size_t> nearest(std::span<const Memory> memories, double target);

// "25 min", "1 h 31 min", "2 h": a duration in whole minutes, at least one.
QString spanLabel(double seconds);
// The text under an hour tick: "09:00" on a 24-hour clock (the next day's midnight reads
// "24:00"), else the hour as the locale writes it ("3 PM").
QString hourLabel(double tick, double day, const Calendar& calendar, bool uses24HourClock);

}  // namespace quillory::DayStripGeometry
