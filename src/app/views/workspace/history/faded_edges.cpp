/*
 * Paints a transparent sibling widget over a strip with a gradient that runs from the background
 * colour to clear at each end. An event filter on the strip copies its geometry and raises the
 * overlay after every move or resize, so the veil stays on top and aligned. Once a scroll bar is
 * attached, the veil repaints on its value and range changes, and drops an end's colour while the
 * bar sits at that end.
 */
#include "app/views/workspace/history/faded_edges.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollBar>

namespace quillory {

FadedEdges::FadedEdges(QWidget* strip, Qt::Orientation orientation, ColorRole color, qreal leading, qreal trailing)
    : QWidget(strip->parentWidget()), strip_(strip), orientation_(orientation), color_(color), leading_(leading), trailing_(trailing) {
    // Presses and hovers pass through to the strip beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(strip->geometry());
    strip->installEventFilter(this);
    raise();
}

bool FadedEdges::eventFilter(QObject* watched, QEvent* event) {
    if (watched == strip_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
        setGeometry(strip_->geometry());
        raise();
    }
    // Returning false lets the strip still handle its own move and resize.
    return false;
}

void FadedEdges::followScrolling(QScrollBar* bar) {
    bar_ = bar;
    connect(bar, &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));
    connect(bar, &QScrollBar::rangeChanged, this, qOverload<>(&QWidget::update));
    update();
}

// Without a bar, both ends always fade. With one at value 0 of range 0..500, the leading end shows
// clear and the trailing end fades.
bool FadedEdges::fadesLeading() const { return !bar_ || bar_->value() > bar_->minimum(); }

bool FadedEdges::fadesTrailing() const { return !bar_ || bar_->value() < bar_->maximum(); }

void FadedEdges::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF area(rect());
    QLinearGradient gradient = orientation_ == Qt::Horizontal ? QLinearGradient(area.topLeft(), area.topRight())
                                                              : QLinearGradient(area.topLeft(), area.bottomLeft());
    const QColor color = color_();
    const QColor clear = Palette::withOpacity(color, 0);
    gradient.setColorAt(0, fadesLeading() ? color : clear);
    // With leading 0.02 on a 500-pixel strip, the colour fades to clear over the first 10 pixels.
    // The span between the two inner stops stays clear.
    gradient.setColorAt(leading_, clear);
    gradient.setColorAt(1 - trailing_, clear);
    gradient.setColorAt(1, fadesTrailing() ? color : clear);
    painter.fillRect(area, gradient);
}

}  // namespace quillory
