#include "app/look/switch.h"

#include "app/look/card.h"
#include "app/look/focus_ring.h"
#include "app/look/look.h"
#include "app/look/motion.h"
#include "app/look/palette.h"

#include <QFocusEvent>
#include <QPainter>
#include <QVariantAnimation>

namespace quillory {
namespace {

constexpr int trackWidth = 38;
constexpr int trackHeight = 22;
constexpr int inset = 2;
// The focus ring's width and the gap between it and the track.
constexpr int ringRoom = 3;

}  // namespace

Switch::Switch(QWidget* parent) : QAbstractButton(parent), slide_(new QVariantAnimation(this)) {
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    slide_->setEasingCurve(QEasingCurve::OutCubic);
    connect(slide_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        position_ = value.toReal();
        update();
    });
}

QSize Switch::sizeHint() const { return QSize(trackWidth + 2 * ringRoom, trackHeight + 2 * ringRoom); }

void Switch::checkStateSet() {
    // Set from code: no slide.
    slide_->stop();
    position_ = isChecked() ? 1 : 0;
    update();
}

void Switch::nextCheckState() {
    QAbstractButton::nextCheckState();
    slideTo(isChecked());
}

void Switch::slideTo(bool on) {
    slide_->stop();
    const int length = Motion::duration(150);
    if (length == 0) {
        position_ = on ? 1 : 0;
        update();
        return;
    }
    slide_->setDuration(length);
    slide_->setStartValue(position_);
    slide_->setEndValue(on ? 1.0 : 0.0);
    slide_->start();
}

void Switch::focusInEvent(QFocusEvent* event) {
    // Ringed for any focus but the pointer's: Tab, a shortcut, a window opening on it.
    keyboardFocus_ = event->reason() != Qt::MouseFocusReason;
    QAbstractButton::focusInEvent(event);
}

void Switch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) painter.setOpacity(0.45);
    const QRectF track = QRectF(0, 0, trackWidth, trackHeight).translated((width() - trackWidth) / 2.0, (height() - trackHeight) / 2.0);
    const QColor off = Palette::withOpacity(Palette::primary(), Look::isDark() ? 0.22 : 0.16);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::mix(off, Palette::accent(), position_));
    painter.drawRoundedRect(track, trackHeight / 2.0, trackHeight / 2.0);
    // The ring stands apart from the track, inside the switch's own room, so it shows on the
    // accent of a switch that is on.
    if (keyboardFocus_ && hasFocus()) {
        const QRectF ring = track.adjusted(-ringRoom, -ringRoom, ringRoom, ringRoom);
        FocusRing::paint(painter, ring, ring.height() / 2);
    }
    const qreal knob = trackHeight - 2 * inset;
    const QRectF face(track.left() + inset + position_ * (trackWidth - 2 * inset - knob), track.top() + inset, knob, knob);
    paintShadow(painter, face, knob / 2, Shadow{QColor(0, 0, 0, 60), 2, QPointF(0, 0.5)});
    painter.setBrush(isDown() ? QColor(0xf0, 0xf0, 0xf0) : QColor(0xff, 0xff, 0xff));
    painter.drawEllipse(face);
}

}  // namespace quillory
