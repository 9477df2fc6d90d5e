/*
 * Drives a widget's fade value with one QVariantAnimation: setOn eases from the value it stands at
 * toward 1 or 0, each step storing the value and repainting the target, while jump stops the
 * animation and stands at the end.
 */
#include "app/look/fade.h"

#include "app/look/motion.h"

#include <QVariantAnimation>
#include <QWidget>

namespace quillory {

Fade::Fade(QWidget* target) : QObject(target), target_(target), animation_(new QVariantAnimation(this)) {
    animation_->setEasingCurve(QEasingCurve::OutCubic);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) { show(value.toReal()); });
}

void Fade::setOn(bool on) {
    if (on == on_) return;
    on_ = on;
    animation_->stop();
    const int duration = Motion::duration(milliseconds);
    if (duration == 0) {
        show(on ? 1 : 0);
        return;
    }
    animation_->setDuration(duration);
    // Starting from value_ lets a fade reversed midway turn back from where it stands.
    animation_->setStartValue(value_);
    animation_->setEndValue(on ? 1.0 : 0.0);
    animation_->start();
}

void Fade::jump(bool on) {
    on_ = on;
    animation_->stop();
    show(on ? 1 : 0);
}

void Fade::show(qreal value) {
    value_ = value;
    target_->update();
}

}  // namespace quillory
