// A timed pause chosen in the tray menu's "Pause For": recording stops now and starts again
// at the end, also across a relaunch, a log-out or a shut-down ("pausedUntil").
#pragma once

#include "core/capture/pause_length.h"

#include <QString>

namespace quillory {

class AppModel;

namespace TimedPause {

// In this order: nothing when recording has stopped since the menu was built; the end from
// now in the current calendar; recording stopped (which also removes a stored end); the end
// stored under "pausedUntil" outside demo mode; the pause shown and its end awaited.
void start(AppModel& model, PauseLength length);

// "15 minutes", "1 hour", "until morning".
QString title(PauseLength length);

}  // namespace TimedPause

}  // namespace quillory
