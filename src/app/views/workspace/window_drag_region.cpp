#include "app/views/workspace/window_drag_region.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWindow>

namespace quillory {

WindowDragRegion::WindowDragRegion(QWidget* parent) : QWidget(parent), setting_(&TitleBarActions::current) {}

void WindowDragRegion::setDoubleClickSetting(std::function<TitleBarAction()> setting) { setting_ = std::move(setting); }

void WindowDragRegion::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    pressedAt_ = event->position().toPoint();
    event->accept();
}

// The move starts once the pointer has really moved, so that a click or the first click of a
// double-click never hands the pointer to the window manager.
void WindowDragRegion::mouseMoveEvent(QMouseEvent* event) {
    if (!pressedAt_ || !(event->buttons() & Qt::LeftButton)) return QWidget::mouseMoveEvent(event);
    if ((event->position().toPoint() - *pressedAt_).manhattanLength() < QApplication::startDragDistance()) return;
    pressedAt_.reset();
    if (QWindow* handle = window()->windowHandle()) handle->startSystemMove();
    event->accept();
}

void WindowDragRegion::mouseReleaseEvent(QMouseEvent* event) {
    pressedAt_.reset();
    QWidget::mouseReleaseEvent(event);
}

void WindowDragRegion::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseDoubleClickEvent(event);
    pressedAt_.reset();
    TitleBarActions::perform(setting_(), this);
    event->accept();
}

}  // namespace quillory
