// Whether the application records, as the sidebar's dot and line and the top bar's record
// button show it: paused until a time (recording is off and a timed pause runs), recording,
// or off. Recording wins over a pause date that is still stored.
#pragma once

#include <QCoreApplication>
#include <QRectF>
#include <QString>

#include <optional>

class QFont;
class QPainter;

namespace quillory {

class AppModel;

// The wording of a recording state: one line in which only the end of a timed pause stands out
// (orange, digits of equal width). The caller gives the font and the colour of the rest.
struct RecordingText {
    QString text;
    // Where the time stands in `text` (UTF-16 offsets); -1 when there is none.
    int timeStart = -1;
    int timeLength = 0;

    QString time() const { return timeStart < 0 ? QString() : text.mid(timeStart, timeLength); }
    // The line's advance in `font`.
    qreal width(const QFont& font) const;
    // Draws the line in `rect` (left-aligned, vertically centred) with the painter's font and pen.
    void draw(QPainter& painter, const QRectF& rect) const;
};

class RecordingState {
    Q_DECLARE_TR_FUNCTIONS(RecordingState)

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

    // "Paused until 2:05 PM" (the time orange), "Recording" or "Recording off".
    RecordingText text() const;

    // Same case, and for two pauses the same end.
    bool operator==(const RecordingState& other) const;

private:
    RecordingState(Case value, double until) : value_(value), until_(until) {}

    Case value_;
    double until_;
};

}  // namespace quillory
