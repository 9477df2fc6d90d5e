// A symbol button of the top bar's trailing group (the appearance menu, the settings button):
// the symbol at the size of a 15-point font in the label colour, centred in 30 by 30 that all
// take clicks, with the hover fill (radius 8) under the pointer. Its tooltip is the help text.
#pragma once

#include <QAbstractButton>

namespace quillory {

class HeaderIconButton : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int side = 30;

    HeaderIconButton(const QString& symbol, const QString& help, QWidget* parent = nullptr);

    QString symbol() const { return symbol_; }
    void setSymbol(const QString& symbol);

    QSize sizeHint() const override { return QSize(side, side); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
};

}  // namespace quillory
