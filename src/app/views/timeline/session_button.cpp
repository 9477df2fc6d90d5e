#include "app/views/timeline/session_button.h"

#include "app/look/palette.h"

#include <QFocusEvent>
#include <QPainter>
#include <QPainterPath>

namespace quillory {

SessionButton::SessionButton(const QString& help, const QString& accessibleLabel, std::function<void()> action,
                             QWidget* parent)
    : QAbstractButton(parent) {
    setFocusPolicy(Qt::TabFocus);
    setHelp(help, accessibleLabel);
    if (action) connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
}

void SessionButton::setHelp(const QString& help, const QString& accessibleLabel) {
    setToolTip(help);
    setAccessibleName(accessibleLabel);
}

qreal SessionButton::faceOpacity() const { return isDown() ? 0.6 : 1.0; }

void SessionButton::paintFocusRing(QPainter& painter, const QPainterPath& shape) const {
    if (!keyboardFocus_ || !hasFocus()) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(1);
    painter.setPen(QPen(Palette::withOpacity(Palette::accent(), 0.6), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
    painter.restore();
}

void SessionButton::focusInEvent(QFocusEvent* event) {
    keyboardFocus_ = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    QAbstractButton::focusInEvent(event);
}

}  // namespace quillory
