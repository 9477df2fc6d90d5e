#include "app/look/toolbar_icon_button.h"

#include "app/look/focus_ring.h"
#include "app/look/fonts.h"
#include "app/look/shapes.h"
#include "app/look/symbols.h"

#include <QEnterEvent>
#include <QFocusEvent>
#include <QPainter>

namespace quillory {
namespace {

constexpr int buttonWidth = 28;
constexpr int buttonHeight = 26;
constexpr qreal cornerRadius = 6;

}  // namespace

ToolbarIconButton::ToolbarIconButton(const QString& symbol, const QString& help, const std::optional<QString>& label,
                                     std::optional<ColorRole> tint, bool destructive, std::function<void()> action,
                                     QWidget* parent)
    : QAbstractButton(parent), symbol_(symbol), help_(help), label_(label), tint_(tint), destructive_(destructive) {
    setFixedSize(buttonWidth, buttonHeight);
    setFocusPolicy(Qt::TabFocus);
    setToolTip(help);
    updateAccessibleName();
    if (action) connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
}

void ToolbarIconButton::setSymbol(const QString& symbol) {
    symbol_ = symbol;
    update();
}

void ToolbarIconButton::setHelp(const QString& help) {
    help_ = help;
    setToolTip(help);
    updateAccessibleName();
}

void ToolbarIconButton::setLabel(const std::optional<QString>& label) {
    label_ = label;
    updateAccessibleName();
}

void ToolbarIconButton::setTint(std::optional<ColorRole> tint) {
    tint_ = tint;
    update();
}

void ToolbarIconButton::updateAccessibleName() { setAccessibleName(label_.value_or(help_)); }

QColor ToolbarIconButton::symbolColor() const {
    if (destructive_ && hovering_ && isEnabled()) return Palette::red();
    return tint_ ? (*tint_)() : Palette::primary();
}

QSize ToolbarIconButton::sizeHint() const { return QSize(buttonWidth, buttonHeight); }

void ToolbarIconButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(drawnOpacity());
    if (hovering_ && isEnabled()) painter.fillPath(continuousRoundedRect(QRectF(rect()), cornerRadius), Palette::hover());
    if (keyboardFocus_ && hasFocus()) FocusRing::paint(painter, QRectF(rect()), cornerRadius);
    Symbols::paint(painter, QRectF(rect()), symbol_, Fonts::symbolSize(font()), symbolColor());
}

void ToolbarIconButton::enterEvent(QEnterEvent* event) {
    hovering_ = isEnabled();
    update();
    QAbstractButton::enterEvent(event);
}

void ToolbarIconButton::leaveEvent(QEvent* event) {
    hovering_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void ToolbarIconButton::focusInEvent(QFocusEvent* event) {
    // Ringed for any focus but the pointer's: Tab, a shortcut, a window opening on it.
    keyboardFocus_ = event->reason() != Qt::MouseFocusReason;
    QAbstractButton::focusInEvent(event);
}

}  // namespace quillory
