/*
 * Builds a RecordingState from the model's flags and compares two states.
 */
#include "app/views/recording_state.h"

#include "app/model/app_model.h"

namespace quillory {

RecordingState RecordingState::of(bool isRecording, const std::optional<double>& pausedUntil) {
    // Recording is checked first, so a stored pause date is ignored while recording.
    if (isRecording) return on();
    if (pausedUntil) return RecordingState::pausedUntil(*pausedUntil);
    return stopped();
}

RecordingState RecordingState::of(const AppModel& model) { return of(model.isRecording(), model.pausedUntil()); }

std::optional<double> RecordingState::until() const {
    // until_ is 0 for the other cases, so it is reported only for paused.
    if (value_ != paused) return std::nullopt;
    return until_;
}

bool RecordingState::operator==(const RecordingState& other) const {
    if (value_ != other.value_) return false;
    // Two non-paused states of one case are equal whatever until_ holds.
    return value_ != paused || until_ == other.until_;
}

}  // namespace quillory
