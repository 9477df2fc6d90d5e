// A header area that moves the window: pressing in its empty parts and dragging moves the
// window (the window manager does the move), and a double-click does what a double-click on
// the desktop's title bars does (TitleBarActions::current()). Presses that a child takes (a
// button, a field) stay with the child. The window keeps its own title bar besides.
#pragma once

#include "app/views/workspace/title_bar_action.h"

#include <QPoint>
#include <QWidget>

#include <functional>
#include <optional>

namespace quillory {

class WindowDragRegion : public QWidget {
    Q_OBJECT

public:
    explicit WindowDragRegion(QWidget* parent = nullptr);

    // Where the double-click action comes from (the desktop's setting; tests give their own).
    void setDoubleClickSetting(std::function<TitleBarAction()> setting);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    std::function<TitleBarAction()> setting_;
    // Where the left button went down, while it is held.
    std::optional<QPoint> pressedAt_;
};

}  // namespace quillory
