/*
 * Implements a button that takes a tooltip and accessible name and runs an optional action on
 * click. It dims its face while pressed and draws a focus ring only when focus came from Tab or
 * Backtab. The arrow keys move focus within its TabOrder group, and Return or Enter click it.
 */
#include "app/views/timeline/session_button.h"

#include "app/look/focus_ring.h"
#include "app/look/palette.h"
#include "app/look/tab_order.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace quillory {

SessionButton::SessionButton(const QString& help, const QString& accessibleLabel, std::function<void()> action,
                             QWidget* parent)
    : QAbstractButton(parent) {
    // Tab focus only, so a mouse click does not focus it.
    setFocusPolicy(Qt::TabFocus);
    setHelp(help, accessibleLabel);
    // A null action connects nothing.
    if (action) connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
}

void SessionButton::setHelp(const QString& help, const QString& accessibleLabel) {
    setToolTip(help);
    setAccessibleName(accessibleLabel);
}

qreal SessionButton::faceOpacity() const { return isDown() ? 0.6 : 1.0; }

void SessionButton::paintFocusRing(QPainter& painter, const QPainterPath& shape) const {
    // keyboardFocus_ is set in focusInEvent, so no ring is drawn after mouse or programmatic
    // focus.
    if (!keyboardFocus_ || !hasFocus()) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(1);
    painter.setPen(QPen(FocusRing::color(), FocusRing::width));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
    painter.restore();
}

void SessionButton::keyPressEvent(QKeyEvent* event) {
    const bool reversed = layoutDirection() == Qt::RightToLeft;
    int delta = 0;
    switch (event->key()) {
    // Left and Right swap under a right-to-left layout so the arrow follows the screen; Up and
    // Down always step back and forward.
    case Qt::Key_Left: delta = reversed ? 1 : -1; break;
    case Qt::Key_Right: delta = reversed ? -1 : 1; break;
    case Qt::Key_Up: delta = -1; break;
    case Qt::Key_Down: delta = 1; break;
    case Qt::Key_Return:
    case Qt::Key_Enter: click(); return;
    default: QAbstractButton::keyPressEvent(event); return;
    }
    // Inside its row; at the row's ends the key does nothing.
    if (event->modifiers() & ~Qt::KeypadModifier || !TabOrder::groupOf(this)) {
        // A modified key, keypad flag aside, or a button outside any group goes to the base class
        // instead.
        QAbstractButton::keyPressEvent(event);
        return;
    }
    TabOrder::step(this, delta);
}

void SessionButton::focusInEvent(QFocusEvent* event) {
    // Recorded before the base call, which may repaint with the ring.
    keyboardFocus_ = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    QAbstractButton::focusInEvent(event);
}

}  // namespace quillory
