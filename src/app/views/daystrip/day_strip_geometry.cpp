/*
 * Pure arithmetic for the day strip's layout: bisections that turn time spans into index ranges,
 * clamped positions and widths for marks, icons, the badge, the selection line and the hour
 * labels, and the texts for spans and hours. Nothing here holds state; each result depends only on
 * its arguments.
 */
#include "app/views/daystrip/day_strip_geometry.h"

#include "app/look/formats.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillory::DayStripGeometry {

Range halfOpen(std::span<const Memory> chronological, double start, double end) {
    // Each bound is where the oldest-first list turns from failing to passing its test.
    const std::size_t first = partitioningIndex(chronological, [start](const Memory& m) { return m.timestamp >= start; });
    const std::size_t last = partitioningIndex(chronological, [end](const Memory& m) { return m.timestamp >= end; });
    // Held to at least first, so an end before the start gives an empty range, not a negative one.
    return {first, std::max(first, last)};
}

Range closed(std::span<const Memory> chronological, const DateInterval& window) {
    const double start = window.start;
    const double end = window.end();
    const std::size_t first = partitioningIndex(chronological, [start](const Memory& m) { return m.timestamp >= start; });
    // Testing for a timestamp past the end, not reaching it, keeps memories exactly at the
    // window's end.
    const std::size_t last = partitioningIndex(chronological, [end](const Memory& m) { return m.timestamp > end; });
    return {first, std::max(first, last)};
}

double markWidth(double width, double interval, double windowDuration) {
    // For example, 600 wide with a 60-second interval gives 10 over 3600 seconds, 5 over 7200, and
    // 2.5 over 14400, which is raised to 3.
    const double covered = windowDuration > 0 ? width * interval / windowDuration : 0;
    // A NaN from a width or interval of nothing is held to the narrowest mark.
    if (!(covered >= 3)) return 3;
    return std::min(covered, 12.0);
}

double badgeHalfWidth(const std::optional<QString>& timeText) {
    if (!timeText) return 5;
    // A seven-character text gives 7 × 3.2 + 5 = 27.4.
    return static_cast<double>(timeText->size()) * 3.2 + 5;
}

double badgeCentre(double width, double fraction, double halfWidth) {
    return std::max(std::min(width * fraction + 1, width - halfWidth), halfWidth);
}

double iconCentre(double slotX, double markWidth, double width) {
    return std::max(std::min(slotX + markWidth / 2, width - 7), 7.0);
}

bool underBadge(double iconCentre, double badgeCentre, double halfWidth) {
    return std::abs(badgeCentre - iconCentre) <= halfWidth + 8;
}

double selectionLineX(double width, double fraction) {
    return std::max(std::min(width * fraction, width - selectionLineWidth), 0.0);
}

double hourLabelX(double width, double fraction) {
    return std::max(std::min(width * fraction, width - 14), 14.0);
}

std::vector<Mark> marks(std::span<const MarkSource> sources, const DayTimeline& timeline, double width,
                        double markWidth) {
    std::vector<Mark> drawn;
    std::optional<QRgb> previousColor;
    double previousX = -std::numeric_limits<double>::infinity();
    for (const MarkSource& source : sources) {
        const double x = std::max(std::min(width * timeline.fraction(source.date), width - markWidth), 0.0);
        // Only a repeat of the same colour within half a point is dropped; a different colour is
        // always drawn, however close.
        if (previousColor && *previousColor == source.color && x - previousX < 0.5) continue;
        drawn.push_back({x, source.color});
        previousColor = source.color;
        previousX = x;
    }
    return drawn;
}

std::optional<std::size_t> nearest(std::span<const Memory> memories, double target) {
    if (memories.empty()) return std::nullopt;
    const std::size_t after = partitioningIndex(memories, [target](const Memory& m) { return m.timestamp >= target; });
    if (after == 0) return 0;
    const double before = memories[after - 1].timestamp;
    // A tie keeps the earlier memory: with a target of 10, one memory at 8 and one at 12, 2 is not
    // less than 2, so the one at 8 wins.
    if (after < memories.size() && memories[after].timestamp - target < target - before) return after;
    // The earliest of the memories at that same moment.
    return partitioningIndex(memories, [before](const Memory& m) { return m.timestamp >= before; });
}

QString spanLabel(double seconds) {
    // Halves away from zero, as people round.
    const auto minutes = static_cast<long long>(std::round(seconds / 60));
    const long long m = std::max(minutes, 1LL);
    if (minutes < 60) return QCoreApplication::translate("TimelineView", "%1 min").arg(m);
    const long long hours = m / 60;
    const long long rest = m % 60;
    if (rest != 0) return QCoreApplication::translate("TimelineView", "%1 h %2 min").arg(hours).arg(rest);
    return QCoreApplication::translate("TimelineView", "%1 h").arg(hours);
}

QString hourLabel(double tick, double day, const Calendar& calendar, bool uses24HourClock) {
    if (!uses24HourClock) return Formats::hour(tick);
    const WallTime wall = calendar.wallTime(tick);
    // A tick falling on another calendar date, such as the closing midnight, is labelled 24.
    const int hour = wall.date == calendar.date(day) ? wall.hour : 24;
    return QStringLiteral("%1:00").arg(hour, 2, 10, QLatin1Char('0'));
}

}  // namespace quillory::DayStripGeometry
