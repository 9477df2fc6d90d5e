// The choices of a timed pause, when such a pause ends, and the step of the countdown that
// waits for that end.
#pragma once

#include "core/time/local_calendar.h"

#include <array>
#include <optional>
#include <string>

namespace quillory {

class PauseLength {
public:
    enum Case { fifteenMinutes, oneHour, untilMorning };

    constexpr PauseLength(Case value) : value_(value) {}
    constexpr Case value() const { return value_; }
    constexpr bool operator==(const PauseLength&) const = default;

    // The choices in menu order.
    static constexpr std::array<Case, 3> allCases = {fifteenMinutes, oneHour, untilMorning};

    // The short text of the choice in the timed-pause menu.
    std::string label() const;

    // When a pause chosen at `from` ends: 15 minutes or an hour later, or at the next 08:00
    // strictly after `from` in the calendar; never less than a minute ahead.
    double deadline(double from, const Calendar& calendar) const;

private:
    Case value_;
};

namespace PauseTick {

// The longest wait between two looks at a pause's end, in seconds.
inline constexpr double maximum = 60;

// Seconds to wait before looking again, or none when the end has come.
std::optional<double> next(double until, double from);

}  // namespace PauseTick
}  // namespace quillory
