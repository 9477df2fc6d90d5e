// Text whose digits all take the width of the widest digit, so that a number that changes
// does not shift the text around it ("monospaced digits"). Qt 6.4 cannot switch on a font's
// tabular figures, and the interface fonts of most desktops have proportional ones: each digit
// is laid out centred in a cell of the widest digit's advance instead. Everything else keeps
// the font's own spacing.
#pragma once

#include "app/look/palette.h"

#include <QFont>
#include <QString>
#include <QWidget>

class QPainter;

namespace quillory {

namespace TabularDigits {

// The advance of `text` laid out this way.
qreal width(const QFont& font, const QString& text);
// Draws `text` on one line with the painter's font and pen, its baseline starting at `origin`.
void draw(QPainter& painter, const QPointF& origin, const QString& text);
// Draws `text` on one line inside `rect`, placed by `alignment` (horizontal and vertical).
void draw(QPainter& painter, const QRectF& rect, Qt::Alignment alignment, const QString& text);

}  // namespace TabularDigits

// A one-line label with tabular digits: times, counts, percentages and values beside
// sliders. Its colour follows the appearance.
class DigitLabel : public QWidget {
    Q_OBJECT

public:
    explicit DigitLabel(const QString& text = {}, QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);
    void setColor(ColorRole color);
    void setAlignment(Qt::Alignment alignment);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString text_;
    ColorRole color_ = Palette::primary;
    Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignVCenter;
};

}  // namespace quillory
