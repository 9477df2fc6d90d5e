/*
 * Draws the top bar's rounded button and leaves the content to subclasses. paintEvent fills a
 * rounded shape with fillColor() and adds a hairline edge when the button is not filled. It adds a
 * ring when the button has focus, then hands the inset box and labelColor() to paintContent. The
 * hover Fade's value is read on each paint as the blend weight between rest and hover colours.
 * Enter, leave and enable changes are what switch it.
 */
#include "app/views/workspace/top_bar/header_button.h"

#include "app/look/fade.h"
#include "app/look/fonts.h"
#include "app/look/palette.h"
#include "app/look/shapes.h"

#include <QEvent>
#include <QPainter>

#include <algorithm>

namespace quillory {
namespace {

constexpr qreal cornerRadius = 8;

}  // namespace

HeaderButton::HeaderButton(QWidget* parent) : QAbstractButton(parent), hover_(new Fade(this)) {
    // Tab focus only, so a click does not move focus to the button.
    setFocusPolicy(Qt::TabFocus);
    setFont(labelFont());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

bool HeaderButton::isHovering() const { return hover_->isOn(); }

QFont HeaderButton::labelFont() { return Fonts::system(12, QFont::DemiBold); }

QColor HeaderButton::brightened(const QColor& color, qreal delta) {
    const QColor rgb = color.toRgb();
    // Each channel is clamped to 0...1, and alpha is kept. A channel at 0.98 raised by 0.04 gives
    // 1, not 1.02.
    const auto channel = [delta](float value) { return std::clamp(value + float(delta), 0.0f, 1.0f); };
    return QColor::fromRgbF(channel(rgb.redF()), channel(rgb.greenF()), channel(rgb.blueF()), rgb.alphaF());
}

void HeaderButton::setProminent(bool prominent) {
    if (prominent == prominent_) return;
    prominent_ = prominent;
    update();
}

QColor HeaderButton::fillColor() const {
    // A press counts only while the button is enabled, so a disabled button is drawn at rest.
    const bool pressed = isDown() && isEnabled();
    if (isFilled()) {
        if (pressed) return brightened(Palette::accent(), -0.08);
        // The hover value weights the lift: at 0.5 the accent is brightened by 0.02.
        return brightened(Palette::accent(), 0.04 * hover_->value());
    }
    if (pressed) return Palette::raised();
    if (!isEnabled()) return Palette::panel();
    return Palette::mix(Palette::panel(), Palette::hover(), hover_->value());
}

QColor HeaderButton::labelColor() const {
    if (isFilled()) return QColor(Qt::white);
    return isEnabled() ? Palette::primary() : Palette::secondary();
}

QSize HeaderButton::sizeHint() const {
    // Only the height goes through Fonts::scaled. Content 40 wide gives a width of 12 + 40 + 12 =
    // 64.
    return QSize(sideInset + contentWidth() + sideInset, Fonts::scaled(buttonHeight));
}

// A disabled button never turns its hover on.
void HeaderButton::setHovering(bool hovering) { hover_->setOn(hovering && isEnabled()); }

void HeaderButton::enterEvent(QEnterEvent* event) {
    setHovering(true);
    QAbstractButton::enterEvent(event);
}

void HeaderButton::leaveEvent(QEvent* event) {
    setHovering(false);
    QAbstractButton::leaveEvent(event);
}

void HeaderButton::changeEvent(QEvent* event) {
    // A button disabled under the pointer stops counting as hovered at once.
    if (event->type() == QEvent::EnabledChange) {
        if (!isEnabled()) {
            hover_->jump(false);
        } else if (underMouse()) {
            setHovering(true);
        }
        update();
    }
    QAbstractButton::changeEvent(event);
}

void HeaderButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF shape = QRectF(rect());
    const QPainterPath path = continuousRoundedRect(shape, cornerRadius);
    painter.fillPath(path, fillColor());
    if (!isFilled()) {
        painter.setPen(QPen(Palette::edge(), 0.5));
        // Inset by half the 0.5 pen width so that the hairline lies inside the widget's rect.
        painter.drawPath(continuousRoundedRect(shape.adjusted(0.25, 0.25, -0.25, -0.25), cornerRadius - 0.25));
    }
    if (hasFocus()) {
        painter.setPen(QPen(Palette::withOpacity(Palette::accent(), 0.6), 2));
        painter.setBrush(Qt::NoBrush);
        // Inset by 1, half the 2 pen width, so that the focus ring stays inside the widget.
        painter.drawPath(continuousRoundedRect(shape.adjusted(1, 1, -1, -1), cornerRadius - 1));
    }
    // The content box spans the full height, minus sideInset on the left and right.
    paintContent(painter, shape.adjusted(sideInset, 0, -sideInset, 0), labelColor());
}

}  // namespace quillory
