#include "app/views/workspace/sidebar/recording_dot.h"

#include "app/look/look.h"
#include "app/look/motion.h"
#include "app/look/palette.h"

#include <QEasingCurve>
#include <QPainter>
#include <QVariantAnimation>

namespace quillory {
namespace {

// One way of the pulse, and the ease back when it stops.
constexpr int legMilliseconds = 1300;
constexpr int settleMilliseconds = 350;

const QEasingCurve& easeInOut() {
    static const QEasingCurve curve = Motion::easeInOut();
    return curve;
}

}  // namespace

RecordingDot::RecordingDot(RecordingState state, QWidget* parent)
    : QWidget(parent), state_(state), pulse_(new QVariantAnimation(this)), settle_(new QVariantAnimation(this)) {
    setFixedSize(side, side);
    setAttribute(Qt::WA_TransparentForMouseEvents);

    // The phase runs 0 to 1 over both ways; each way is eased on its own, as an autoreversing
    // ease-in-out repeats.
    pulse_->setStartValue(0.0);
    pulse_->setEndValue(1.0);
    pulse_->setDuration(2 * legMilliseconds);
    pulse_->setLoopCount(-1);
    connect(pulse_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const qreal phase = value.toReal();
        const qreal way = phase < 0.5 ? phase * 2 : (1 - phase) * 2;
        setOpacity(1 - (1 - dimmest) * easeInOut().valueForProgress(way));
    });
    settle_->setEasingCurve(easeInOut());
    settle_->setEndValue(1.0);
    connect(settle_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) { setOpacity(value.toReal()); });

    connect(&Look::instance(), &Look::reducedMotionChanged, this, [this] { breathe(); });
}

void RecordingDot::setState(RecordingState state) {
    if (state == state_) return;
    state_ = state;
    update();
    breathe();
}

QColor RecordingDot::color() const {
    switch (state_.value()) {
    case RecordingState::paused: return Palette::waiting();
    case RecordingState::recording: return Palette::live();
    case RecordingState::off: break;
    }
    return Palette::secondary();
}

void RecordingDot::breathe() {
    if (!shown_) return;
    const bool breathing = state_.value() == RecordingState::recording && !Motion::reduced();
    if (breathing == breathing_) return;
    breathing_ = breathing;
    if (breathing_) {
        settle_->stop();
        pulse_->start();
        return;
    }
    pulse_->stop();
    if (Motion::reduced() || opacity_ >= 1) {
        setOpacity(1);
        return;
    }
    settle_->setStartValue(opacity_);
    settle_->setDuration(settleMilliseconds);
    settle_->start();
}

void RecordingDot::setOpacity(qreal opacity) {
    if (opacity == opacity_) return;
    opacity_ = opacity;
    update();
}

void RecordingDot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::withOpacity(color(), opacity_));
    painter.drawEllipse(QRectF(rect()));
}

void RecordingDot::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!shown_) {
        shown_ = true;
        breathe();
    } else if (pulse_->state() == QAbstractAnimation::Paused) {
        pulse_->resume();
    }
}

// A hidden window does not keep the pulse's timer waking the process.
void RecordingDot::hideEvent(QHideEvent* event) {
    if (pulse_->state() == QAbstractAnimation::Running) pulse_->pause();
    QWidget::hideEvent(event);
}

}  // namespace quillory
