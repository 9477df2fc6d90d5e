// Whether the application records, as the sidebar's dot and line and the top bar's record
// button show it: paused until a time (recording is off and a timed pause runs), recording,
// or off. Recording wins over a pause date that is still stored.
#pragma once

#include <optional>

namespace quillory {

class AppModel;

class RecordingState {
public:
    enum Case { paused, recording, off };

    static RecordingState pausedUntil(double until) { return RecordingState(paused, until); }
    static RecordingState on() { return RecordingState(recording, 0); }
    static RecordingState stopped() { return RecordingState(off, 0); }

    // The state of the model's isRecording and pausedUntil.
    static RecordingState of(bool isRecording, const std::optional<double>& pausedUntil);
    static RecordingState of(const AppModel& model);

    Case value() const { return value_; }
    // The end of the timed pause; only for `paused`.
    std::optional<double> until() const;

    // Same case, and for two pauses the same end.
    bool operator==(const RecordingState& other) const;

private:
    RecordingState(Case value, double until) : value_(value), until_(until) {}

    Case value_;
    double until_;
};

}  // namespace quillory
