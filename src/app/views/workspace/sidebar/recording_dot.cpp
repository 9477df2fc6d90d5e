/*
 * Draws the recording dot as a filled circle in the state's colour and, while it breathes, varies
 * its opacity. breathe() decides whether it breathes, but only after the first show.
 * followWindow() then starts the 100 ms coarse timer only while the window is active, not
 * minimised and exposed; otherwise it hands the opacity to the settle animation, or sets it
 * straight to 1. Event filters on the top-level widget and its QWindow call followWindow()
 * whenever activation, state, exposure or visibility change. Each tick reads the breath clock into
 * breathAt(), so the opacity depends only on elapsed time.
 */
#include "app/views/workspace/sidebar/recording_dot.h"

#include "app/look/look.h"
#include "app/look/motion.h"
#include "app/look/palette.h"

#include <QEasingCurve>
#include <QEvent>
#include <QPainter>
#include <QVariantAnimation>
#include <QWindow>

namespace quillory {
namespace {

// One way of the breath, and the ease back when it stops.
constexpr int legMilliseconds = 1300;
constexpr int settleMilliseconds = 350;

// Built once, on first use, and shared by breathAt() and the settle animation.
const QEasingCurve& easeInOut() {
    static const QEasingCurve curve = Motion::easeInOut();
    return curve;
}

}  // namespace

RecordingDot::RecordingDot(RecordingState state, QWidget* parent)
    : QWidget(parent), state_(state), settle_(new QVariantAnimation(this)) {
    setFixedSize(side, side);
    // Clicks pass through the dot to whatever lies beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);

    settle_->setEasingCurve(easeInOut());
    // Only the end is fixed here; followWindow() sets the start from the current opacity each time
    // it settles.
    settle_->setEndValue(1.0);
    connect(settle_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) { setOpacity(value.toReal()); });
    // The system may put a step off a little to wake the process for several timers at once.
    steps_.setInterval(stepMilliseconds);
    steps_.setTimerType(Qt::CoarseTimer);
    connect(&steps_, &QTimer::timeout, this, [this] { step(); });

    // Turning reduced motion on or off starts or stops the breath while recording.
    connect(&Look::instance(), &Look::reducedMotionChanged, this, [this] { breathe(); });
}

RecordingDot::~RecordingDot() {
    // The QPointers are null if the window or its surface went first, so nothing is removed twice.
    if (watchedWindow_) watchedWindow_->removeEventFilter(this);
    if (watchedSurface_) watchedSurface_->removeEventFilter(this);
}

qreal RecordingDot::breathAt(qint64 milliseconds) {
    // Each way is eased on its own, as an autoreversing ease-in-out repeats.
    const qreal phase = qreal(milliseconds % (2 * legMilliseconds)) / legMilliseconds;
    const qreal way = phase < 1 ? phase : 2 - phase;
    return 1 - (1 - dimmest) * easeInOut().valueForProgress(way);
}

void RecordingDot::setState(RecordingState state) {
    // A repeated state causes no repaint and does not restart the breath.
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
    // An unchanged answer leaves the timer alone, so a running breath keeps its place.
    if (breathing == breathing_) return;
    breathing_ = breathing;
    followWindow();
}

bool RecordingDot::windowSeen() const {
    const QWidget* shown = window();
    const QWindow* surface = shown->windowHandle();
    // A widget with no platform window yet counts as unseen.
    return isVisible() && shown->isActiveWindow() && !shown->isMinimized() && surface && surface->isExposed();
}

void RecordingDot::followWindow() {
    const bool stepping = breathing_ && windowSeen();
    // Already stepping, or already still, as needed: repeated window events change nothing.
    if (stepping == steps_.isActive()) return;
    if (stepping) {
        settle_->stop();
        // The clock restarts, so the first step lands near the start of the breath.
        breath_.start();
        steps_.start();
        return;
    }
    steps_.stop();
    // Held still at full opacity: at once where nobody sees it, else eased back.
    if (Motion::reduced() || opacity_ >= 1 || !isVisible() || window()->isMinimized()) {
        settle_->stop();
        setOpacity(1);
        return;
    }
    // For example, from 0.6 to 1 over 350 ms along the shared curve.
    settle_->setStartValue(opacity_);
    settle_->setDuration(settleMilliseconds);
    settle_->start();
}

// A late coarse tick only lands further along the breath; it does not slow it.
void RecordingDot::step() { setOpacity(breathAt(breath_.elapsed())); }

void RecordingDot::watchWindow() {
    QWidget* shown = window();
    // Re-checked on every show, because the dot may now sit in another window.
    if (shown != watchedWindow_) {
        if (watchedWindow_) watchedWindow_->removeEventFilter(this);
        watchedWindow_ = shown;
        // A parentless dot is its own window, and its own events already reach it.
        if (shown != this) shown->installEventFilter(this);
    }
    // May be null until the native window exists; a later show picks it up.
    QWindow* surface = shown->windowHandle();
    if (surface != watchedSurface_) {
        if (watchedSurface_) watchedSurface_->removeEventFilter(this);
        watchedSurface_ = surface;
        if (surface) surface->installEventFilter(this);
    }
}

bool RecordingDot::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::ActivationChange:
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
    case QEvent::WindowStateChange:
    case QEvent::Expose:
    case QEvent::Show:
    case QEvent::Hide:
        // The window's activation, state, visibility and exposure are set before its event
        // is sent.
        followWindow();
        break;
    default: break;
    }
    // The event is never consumed; the watched object still handles it.
    return QWidget::eventFilter(watched, event);
}

void RecordingDot::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange) followWindow();
}

void RecordingDot::setOpacity(qreal opacity) {
    // An equal value costs no repaint.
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
    watchWindow();
    if (!shown_) {
        shown_ = true;
        // The first show is what lets breathe() start at all.
        breathe();
    }
    followWindow();
}

void RecordingDot::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Hidden means unseen: stepping stops and the opacity goes straight to 1.
    followWindow();
}

}  // namespace quillory
