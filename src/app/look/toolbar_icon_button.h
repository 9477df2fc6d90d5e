// The small borderless icon button of the day strip and the screenshot viewer: a symbol
// centred in 28 by 26 logical pixels, the whole rectangle clickable. Under the pointer it
// gets the hover fill (radius 6), and a destructive one turns red; disabled, it draws at 0.3
// opacity and never counts as hovered, so it is never filled or red. Its tooltip is the help
// text; assistive technologies read the label, or the help text when there is none. The
// symbol takes the size of the button's font (the font of its surroundings).
#pragma once

#include "app/look/palette.h"

#include <QAbstractButton>

#include <functional>
#include <optional>

namespace quillory {

class ToolbarIconButton : public QAbstractButton {
    Q_OBJECT

public:
    ToolbarIconButton(const QString& symbol, const QString& help, const std::optional<QString>& label,
                      std::optional<ColorRole> tint, bool destructive, std::function<void()> action,
                      QWidget* parent = nullptr);

    QString symbol() const { return symbol_; }
    void setSymbol(const QString& symbol);
    QString help() const { return help_; }
    void setHelp(const QString& help);
    void setLabel(const std::optional<QString>& label);
    void setTint(std::optional<ColorRole> tint);
    bool isDestructive() const { return destructive_; }

    // Whether the pointer is inside and the button enabled, as it was at the last entry or exit.
    bool isHovering() const { return hovering_; }
    // The colour the symbol is drawn in now (before the disabled opacity).
    QColor symbolColor() const;
    // The opacity the button is drawn at now.
    qreal drawnOpacity() const { return isEnabled() ? 1.0 : 0.3; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void updateAccessibleName();

    QString symbol_;
    QString help_;
    std::optional<QString> label_;
    std::optional<ColorRole> tint_;
    bool destructive_;
    bool hovering_ = false;
    bool keyboardFocus_ = false;
};

}  // namespace quillory
