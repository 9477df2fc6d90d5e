// The card look of answer panels, evidence cards, session rows and settings panels: a fill in
// a continuous rounded rectangle, a half-point inner stroke of Palette::edge() at half opacity
// over the content, and a soft shadow (black at 0.07, blur 4, one point down) around it all.
// The card adds no padding and no frame of its own.
//
// Shadows are painted from a cached, blurred nine-part pixmap, never with graphics effects,
// so a card costs a few pixmap draws however often it repaints.
#pragma once

#include "app/look/palette.h"

#include <QColor>
#include <QMarginsF>
#include <QRectF>

class QPainter;
class QWidget;

namespace quillory {

// A soft shadow: its colour (alpha included), blur radius and offset in logical pixels.
struct Shadow {
    QColor color;
    qreal blur = 0;
    QPointF offset;

    // How far it reaches beyond the shape on each side.
    QMarginsF extent() const;
};

namespace Card {

constexpr qreal borderWidth = 0.5;

// The card's own shadow.
Shadow shadow();

// For painted cards (item delegates): the shadow and the fill, behind the content...
void paintBackground(QPainter& painter, const QRectF& rect, qreal cornerRadius, const QColor& fill);
// ...and the stroke, over it.
void paintBorder(QPainter& painter, const QRectF& rect, qreal cornerRadius);

}  // namespace Card

// Paints a shadow of a continuous rounded rectangle from the cached pixmaps.
void paintShadow(QPainter& painter, const QRectF& rect, qreal cornerRadius, const Shadow& shadow);

// Draws `content` as a card, as a modifier does: its shadow and fill are painted behind it
// (by a companion widget just under it in its parent, which follows its geometry and
// visibility, so the shadow may reach outside the content), and the stroke is painted over
// its children. `content` paints no background of its own. Its parent must exist by the
// time it is shown; the card follows it to a new parent.
void card(QWidget* content, qreal cornerRadius, ColorRole fill);

}  // namespace quillory
