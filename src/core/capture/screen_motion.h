// Learns which fingerprint cells keep flickering (a clock, a blinking cursor, a spinner), so
// that changes in those cells alone do not count as a new screen.
#pragma once

#include "core/capture/screen_fingerprint.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace quillory {

class ScreenMotion {
public:
    // A cell whose sightings reach this counts as flickering.
    static constexpr std::uint8_t settledAfter = 3;
    // A comparison with more changed cells than this is a real change: nothing is learnt.
    static constexpr int flickerCeiling = 12;

    ScreenMotion() = default;

    // Learns from the previous and the current fingerprint of the screen.
    void observe(const std::optional<Fingerprint>& previous, const std::optional<Fingerprint>& current,
                 std::uint8_t tolerance);

    // The number of changed cells that are not flickering, or notComparable.
    std::int64_t novel(const std::optional<Fingerprint>& since, const std::optional<Fingerprint>& to,
                       std::uint8_t tolerance) const;

    // The number of cells that count as flickering.
    std::int64_t restless() const;

    // Drops everything learnt.
    void forget() { sightings_.clear(); }

    bool operator==(const ScreenMotion&) const = default;

private:
    std::vector<std::uint8_t> sightings_;
};

}  // namespace quillory
