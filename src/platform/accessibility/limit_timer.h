// The time limit of a request to the accessibility bus, kept on the asking thread by a timer
// that tests may replace.
#pragma once

#include <chrono>
#include <functional>

class QObject;

namespace quillory::accessibility {

// Starts a one-shot timer on the calling thread that calls `fire` after `delay`; returns a
// function that stops it.
using StartTimer = std::function<std::function<void()>(std::chrono::milliseconds delay, std::function<void()> fire)>;

// Qt's precise timers, children of `context`.
StartTimer qtTimers(QObject* context);

}  // namespace quillory::accessibility
