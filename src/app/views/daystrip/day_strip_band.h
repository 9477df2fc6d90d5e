// The drawn band of the day strip, 66 high: a row of application icons with the selected
// time on a badge, the track with one coloured mark per screenshot and the selection line,
// and the hour labels. On the track a drag moves the selection through the day, a Shift-drag
// moves the visible span, and a pinch (or Ctrl with the wheel, as X11 touchpads and mice
// send it) zooms. Assistive technologies see one adjustable element, "Time of day", that
// steps through the screenshots; with the keyboard focus (Tab reaches it) the arrow keys step
// it too.
//
// The band keeps no state: it changes the strip's zoom and pin (DayStripState) and the
// model's selection, and says so with stateChanged().
#pragma once

#include "app/views/daystrip/day_strip_state.h"

#include <QWidget>

#include <optional>

class QNativeGestureEvent;

namespace quillory {

class AppModel;

// The strip's reading of the model.
DayStripInput dayStripInput(const AppModel& model);

class DayStripBand : public QWidget {
    Q_OBJECT

public:
    DayStripBand(AppModel& model, DayStripState& state, QWidget* parent = nullptr);

    AppModel& model() const { return model_; }
    DayStripFrame frame() const;
    // The track, in the band's coordinates: the gestures start there.
    QRectF trackRect() const;
    // The track's tooltip, which names the pan only while zoomed in.
    QString trackHelp() const;
    // The accessibility value: the selected time with seconds, or "Empty".
    QString timeValue() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // The zoom or the pin changed.
    void stateChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;

private:
    enum class Drag { none, scrub, pan };

    void scrubTo(double x);
    void panBy(double translation);
    void pinchTo(double magnification);
    void pinchEnded();
    void nativeGesture(QNativeGestureEvent* event);
    void paintIcons(QPainter& painter, const DayStripFrame& frame, double markWidth) const;
    void paintTrack(QPainter& painter, const DayStripFrame& frame, double markWidth) const;
    void paintHours(QPainter& painter, const DayStripFrame& frame) const;

    AppModel& model_;
    DayStripState& state_;
    Drag drag_ = Drag::none;
    double dragFrom_ = 0;
    bool panning_ = false;
    // The magnification of the touchpad pinch in progress, and whether it moved enough to count.
    double magnification_ = 1;
    bool pinching_ = false;
};

}  // namespace quillory
