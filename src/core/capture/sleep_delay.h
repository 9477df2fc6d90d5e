// Holding off sleep and power-off until recording has stopped. The system announces a
// coming sleep (the inactivity monitor's sleep event) or power-off (the notification below,
// on the workspace centre) and waits, for a few seconds at most, until the application lets
// it go ahead. The Linux implementation is a logind delay inhibitor in the session layer;
// tests use the fake of tests/support.
#pragma once

#include <string_view>

namespace quillory {

// Posted on the workspace centre when the computer is about to power off or restart.
inline constexpr std::string_view willPowerOffNotification = "SystemWillPowerOff";

// Threads: release() and held() may be called from any thread and never block.
class SleepDelay {
public:
    virtual ~SleepDelay() = default;

    // Lets a sleep or power-off that has been announced go ahead now. Without one pending it
    // does nothing. The delay is taken again after waking (or when a power-off is called
    // off); when the application does not release in time, the delay lets go by itself.
    virtual void release() = 0;

    // Whether the delay is held, so that the next sleep or power-off waits for release().
    virtual bool held() const = 0;
};

}  // namespace quillory
