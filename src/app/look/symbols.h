// The symbols of the views, looked up by the names the views use ("calendar",
// "magnifyingglass", "pause.fill", "record.circle", ...). Each is an SVG in
// resources/symbols, drawn on a 16-unit grid, rendered with QtSvg and tinted to any colour:
// only the drawing's coverage counts, its own colours do not.
#pragma once

#include "app/look/palette.h"

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QWidget>

class QPainter;

namespace quillory {

namespace Symbols {

// Whether a symbol of that name exists, and every name there is.
bool exists(const QString& name);
QStringList names();

// The symbol in a square of `side` logical pixels at a device pixel ratio, tinted. An unknown
// name gives a null pixmap. Pixmaps are cached.
QPixmap pixmap(const QString& name, int side, const QColor& color, qreal devicePixelRatio);

// Paints the symbol, tinted, in a square of `side` centred in `box`, sharp on the painter's
// device.
void paint(QPainter& painter, const QRectF& box, const QString& name, int side, const QColor& color);

// The symbol as an icon for menus, actions and buttons: it is drawn in the colour the role
// gives at the moment it is drawn, so it follows the appearance; faded when disabled.
QIcon icon(const QString& name, ColorRole color = Palette::primary);

}  // namespace Symbols

// A widget showing one symbol centred in its rectangle, at the symbol size of its font (or a
// given side), in a colour that follows the appearance.
class SymbolView : public QWidget {
    Q_OBJECT

public:
    explicit SymbolView(const QString& name = {}, ColorRole color = Palette::primary, QWidget* parent = nullptr);

    QString name() const { return name_; }
    void setName(const QString& name);
    void setColor(ColorRole color);
    // The symbol's side in logical pixels; 0 (the default) follows the widget's font.
    void setSide(int side);
    int side() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString name_;
    ColorRole color_;
    int side_ = 0;
};

}  // namespace quillory
