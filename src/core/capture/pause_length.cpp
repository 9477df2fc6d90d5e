#include "core/capture/pause_length.h"

#include <algorithm>
#include <cmath>

namespace quillory {
namespace {

// The next 08:00 strictly after now. A day whose 08:00 is skipped by a clock change gives
// the first existing time after the gap; a repeated 08:00 gives its first occurrence.
std::optional<double> nextMorning(double now, const Calendar& calendar) {
    if (!std::isfinite(now)) return std::nullopt;
    const CivilDate today = calendar.date(now);
    for (int days = 0; days <= 2; ++days) {
        const double candidate = calendar.instant(Calendar::addDays(today, days), 8, 0, 0);
        if (std::isfinite(candidate) && candidate > now) return candidate;
    }
    return std::nullopt;
}

}  // namespace

std::string PauseLength::label() const {
    switch (value_) {
        case fifteenMinutes: return "15 minutes";
        case oneHour: return "1 hour";
        case untilMorning: return "until morning";
    }
    return {};
}

double PauseLength::deadline(double from, const Calendar& calendar) const {
    double end = from;
    switch (value_) {
        case fifteenMinutes: end = from + 900; break;
        case oneHour: end = from + 3600; break;
        case untilMorning: end = nextMorning(from, calendar).value_or(from + 28800); break;
    }
    return std::max(end, from + 60);
}

namespace PauseTick {

std::optional<double> next(double until, double from) {
    const double remaining = until - from;
    if (!(remaining > 0)) return std::nullopt;
    return std::min(remaining, maximum);
}

}  // namespace PauseTick
}  // namespace quillory
