/*
 * Turns the model's recording flag and stored pause end into one of three states, and words each
 * state as one line. For a timed pause, text() records where the translated sentence puts the
 * time. RecordingText's width() and draw() then split the line at that offset into three runs: the
 * text before, the time in tabular digits, and the text after. The state holds a case and an end
 * time, and the end is read only for a pause.
 */
#include "app/views/workspace/recording_state.h"

#include "app/look/formats.h"
#include "app/look/palette.h"
#include "app/look/tabular_digits.h"
#include "app/model/app_model.h"

#include <QFontMetricsF>
#include <QPainter>

namespace quillory {

// Recording is tested first, so a pause end that is still stored while recording gives `on`; with
// neither set, the state is `stopped`.
RecordingState RecordingState::of(bool isRecording, const std::optional<double>& pausedUntil) {
    if (isRecording) return on();
    if (pausedUntil) return RecordingState::pausedUntil(*pausedUntil);
    return stopped();
}

RecordingState RecordingState::of(const AppModel& model) { return of(model.isRecording(), model.pausedUntil()); }

std::optional<double> RecordingState::until() const {
    if (value_ != paused) return std::nullopt;
    return until_;
}

RecordingText RecordingState::text() const {
    switch (value_) {
    case recording: return {tr("Recording")};
    case off: return {tr("Recording off")};
    case paused: break;
    }
    // One sentence with the time as its placeholder, wherever a translation puts it.
    const QString sentence = tr("Paused until %1");
    const QString time = Formats::time(until_);
    // The placeholder is found before it is replaced, so the time's span is known afterwards: in
    // "Paused until %1" with the time "2:05 PM", `at` is 13 and the time covers offsets 13 to 20.
    const int at = static_cast<int>(sentence.indexOf(QLatin1String("%1")));
    // A sentence without the placeholder keeps timeStart at -1, so width() and draw() treat it as
    // one plain run.
    if (at < 0) return {sentence};
    return {QString(sentence).replace(at, 2, time), at, static_cast<int>(time.size())};
}

qreal RecordingText::width(const QFont& font) const {
    const QFontMetricsF metrics(font);
    // Sums the same three runs that draw() places, with the time measured by its tabular width, so
    // the measured width matches the drawn one.
    if (timeStart < 0) return metrics.horizontalAdvance(text);
    return metrics.horizontalAdvance(text.left(timeStart)) + TabularDigits::width(font, time()) +
           metrics.horizontalAdvance(text.mid(timeStart + timeLength));
}

void RecordingText::draw(QPainter& painter, const QRectF& rect) const {
    const QFontMetricsF metrics(painter.font());
    // Places the baseline so that the span from ascent to descent is centred on the rect's middle.
    QPointF origin(rect.left(), rect.center().y() + (metrics.ascent() - metrics.descent()) / 2);
    if (timeStart < 0) {
        painter.drawText(origin, text);
        return;
    }
    const QString before = text.left(timeStart);
    painter.drawText(origin, before);
    origin.rx() += metrics.horizontalAdvance(before);
    // save() and restore() keep the pen change to the time alone, so the text after it goes back
    // to the caller's pen.
    painter.save();
    painter.setPen(Palette::waiting());
    TabularDigits::draw(painter, origin, time());
    painter.restore();
    origin.rx() += TabularDigits::width(painter.font(), time());
    painter.drawText(origin, text.mid(timeStart + timeLength));
}

bool RecordingState::operator==(const RecordingState& other) const {
    if (value_ != other.value_) return false;
    // End times are compared only for pauses; `on` and `stopped` are built with an end of 0 that
    // is never read.
    return value_ != paused || until_ == other.until_;
}

}  // namespace quillory
