// The button look of the top bar (the record button): a rounded button 30 high, 12 from its
// edges to its content, label in 12 semibold.
//   prominent and enabled   filled with the accent, label white; hovered +0.04 brightness,
//                           pressed -0.08 (pressing wins)
//   otherwise               Palette::panel() with a hairline edge; hovered Palette::hover(),
//                           pressed Palette::raised(); label primary, or secondary disabled
// A disabled button is drawn at rest and answers neither hover nor press. Hover changes fade
// over 0.12 s (at once while motion is reduced); presses change at once.
//
// Subclasses draw their content in paintContent() and say how wide it is.
#pragma once

#include <QAbstractButton>
#include <QColor>

namespace quillory {

class Fade;

class HeaderButton : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int buttonHeight = 30;
    static constexpr int sideInset = 12;

    explicit HeaderButton(QWidget* parent = nullptr);

    bool isProminent() const { return prominent_; }
    void setProminent(bool prominent);
    // Filled with the accent now: prominent and enabled.
    bool isFilled() const { return prominent_ && isEnabled(); }
    // Whether the pointer is over an enabled button.
    bool isHovering() const;

    // The fill and label colour the button is drawn with now.
    QColor fillColor() const;
    QColor labelColor() const;

    static QFont labelFont();
    // A colour with `delta` (-1...1) added to its red, green and blue.
    static QColor brightened(const QColor& color, qreal delta);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    // The width of the content between the two insets.
    virtual int contentWidth() const = 0;
    virtual void paintContent(QPainter& painter, const QRectF& box, const QColor& color) = 0;

    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void setHovering(bool hovering);

    bool prominent_ = false;
    Fade* hover_;
};

}  // namespace quillory
