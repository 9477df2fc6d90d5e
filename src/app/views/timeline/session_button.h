// The plain buttons of the timeline lens (application and keyword chips, thumbnails, the
// show-all tile, "Show fewer"): no bezel and no background of their own, the face dimmed
// while pressed, an accent ring while the keyboard focus is on them, a tooltip and a name for
// assistive technologies. Subclasses paint their face between begin() and the ring.
#pragma once

#include <QAbstractButton>

#include <functional>

class QPainterPath;

namespace quillory {

class SessionButton : public QAbstractButton {
    Q_OBJECT

public:
    // `action` runs on every click.
    SessionButton(const QString& help, const QString& accessibleLabel, std::function<void()> action,
                  QWidget* parent = nullptr);

    void setHelp(const QString& help, const QString& accessibleLabel);

protected:
    // The opacity of the face: lower while pressed.
    qreal faceOpacity() const;
    // An accent ring along `shape` while the focus came from the keyboard.
    void paintFocusRing(QPainter& painter, const QPainterPath& shape) const;

    void focusInEvent(QFocusEvent* event) override;
    // The arrows move to the next chip or picture of the row, Return presses the button.
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool keyboardFocus_ = false;
};

}  // namespace quillory
