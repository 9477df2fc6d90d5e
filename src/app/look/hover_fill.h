// The hover background of rows and buttons: while the pointer is over the widget and the fill
// is active, a Palette::hover() continuous rounded rectangle lies behind the widget's own
// painting. It shows and goes at once, without an animation of its own.
//
//   auto* fill = hoverFill(row, 6);           // like a modifier
//   fill->setActive(!row->isSelected());
#pragma once

#include <QObject>

class QWidget;

namespace quillory {

class HoverFill : public QObject {
    Q_OBJECT

public:
    HoverFill(QWidget* target, qreal cornerRadius, bool active = true);

    bool isActive() const { return active_; }
    // While false the fill never shows; made true while the pointer is inside, it shows at once.
    void setActive(bool active);
    // Whether the pointer is inside the widget, whatever `active` says.
    bool isHovering() const { return hovering_; }
    // Whether the fill shows now.
    bool isShown() const { return hovering_ && active_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* target_;
    qreal cornerRadius_;
    bool active_;
    bool hovering_ = false;
};

// Applies a HoverFill to `target` (owned by it) and returns it.
HoverFill* hoverFill(QWidget* target, qreal cornerRadius, bool active = true);

}  // namespace quillory
