/*
 * A fixed square whose looping animation turns an angle from 0 to 360 every 900 ms and repaints at
 * each step. Showing the widget starts the animation unless motion is reduced, and hiding it stops
 * it. Each paint draws a faint full ring with a 100-degree arc over it at the current angle.
 */
#include "app/views/common/spinner.h"

#include "app/look/motion.h"
#include "app/look/palette.h"

#include <QPainter>
#include <QVariantAnimation>

namespace quillory {

Spinner::Spinner(Size size, QWidget* parent) : QWidget(parent), size_(size), turn_(new QVariantAnimation(this)) {
    setFixedSize(side(size), side(size));
    turn_->setStartValue(0.0);
    turn_->setEndValue(360.0);
    turn_->setDuration(900);
    // A loop count of -1 repeats without end, until hideEvent stops the animation.
    turn_->setLoopCount(-1);
    connect(turn_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        angle_ = value.toReal();
        update();
    });
}

int Spinner::side(Size size) {
    switch (size) {
    case Size::regular: return 32;
    case Size::small: return 16;
    case Size::mini: return 12;
    }
    // Reached only for a value outside the enum, which falls back to the regular side.
    return 32;
}

bool Spinner::isTurning() const { return turn_->state() == QAbstractAnimation::Running; }

QSize Spinner::sizeHint() const { return QSize(side(size_), side(size_)); }

void Spinner::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!Motion::reduced()) turn_->start();
}

void Spinner::hideEvent(QHideEvent* event) {
    turn_->stop();
    QWidget::hideEvent(event);
}

void Spinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = std::min(width(), height());
    // The stroke scales with the side but never drops below 1.5. A side of 32 gives about 3.6, and
    // a side of 12 gives 1.5, since 12/9 is only 1.33.
    const qreal pen = std::max<qreal>(1.5, side / 9);
    // The box is centred and inset by the stroke width so the ring stays inside the widget.
    const QRectF box = QRectF((width() - side) / 2, (height() - side) / 2, side, side).adjusted(pen, pen, -pen, -pen);
    painter.setPen(QPen(Palette::withOpacity(Palette::secondary(), 0.25), pen));
    painter.drawEllipse(box);
    painter.setPen(QPen(Palette::secondary(), pen, Qt::SolidLine, Qt::RoundCap));
    // Qt counts angles anticlockwise in sixteenths of a degree; the arc turns clockwise.
    painter.drawArc(box, int((90 - angle_) * 16), -100 * 16);
}

}  // namespace quillory
