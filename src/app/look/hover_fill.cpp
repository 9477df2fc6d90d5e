/*
 * Draws a hover background behind a widget by filtering that widget's events. Enter and Leave
 * update the hovering flag, and a repaint is asked for only when the fill's visibility actually
 * changes. On Paint, the rounded fill is drawn before the widget paints itself.
 */
#include "app/look/hover_fill.h"

#include "app/look/palette.h"
#include "app/look/shapes.h"

#include <QEvent>
#include <QPainter>
#include <QWidget>

namespace quillory {

HoverFill::HoverFill(QWidget* target, qreal cornerRadius, bool active)
    : QObject(target), target_(target), cornerRadius_(cornerRadius), active_(active) {
    target->installEventFilter(this);
}

void HoverFill::setActive(bool active) {
    if (active == active_) return;
    active_ = active;
    // Repaint only while the pointer is inside; outside, the fill stays hidden whatever `active`
    // becomes.
    if (hovering_) target_->update();
}

bool HoverFill::eventFilter(QObject* watched, QEvent* event) {
    if (watched != target_) return false;
    switch (event->type()) {
    case QEvent::Enter:
    case QEvent::Leave: {
        const bool inside = event->type() == QEvent::Enter;
        if (inside != hovering_) {
            hovering_ = inside;
            // An inactive fill looks the same in or out, so it needs no repaint.
            if (active_) target_->update();
        }
        break;
    }
    case QEvent::Paint:
        // Painted before the widget's own paintEvent, so it lies behind the content. The
        // widget is inside its paint event here, as a painter needs.
        if (isShown()) {
            QPainter painter(target_);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.fillPath(continuousRoundedRect(QRectF(target_->rect()), cornerRadius_), Palette::hover());
        }
        break;
    default:
        break;
    }
    // Returning false passes every event, Paint included, on to the widget.
    return false;
}

HoverFill* hoverFill(QWidget* target, qreal cornerRadius, bool active) {
    // The widget is the fill's QObject parent, so the widget deletes it.
    return new HoverFill(target, cornerRadius, active);
}

}  // namespace quillory
