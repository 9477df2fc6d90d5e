// Timers the test fires itself: the time limit of a request to the accessibility bus is
// checked without waiting for it.
#pragma once

#include "platform/accessibility/limit_timer.h"

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace quillory::testing {

struct ManualTimers {
    struct Timer {
        std::chrono::milliseconds delay{};
        std::function<void()> fire;
        bool stopped = false;
    };
    std::vector<std::shared_ptr<Timer>> started;

    accessibility::StartTimer starter() {
        return [this](std::chrono::milliseconds delay, std::function<void()> fire) -> std::function<void()> {
            auto timer = std::make_shared<Timer>(Timer{delay, std::move(fire)});
            started.push_back(timer);
            return [timer] { timer->stopped = true; };
        };
    }
};

}  // namespace quillory::testing
