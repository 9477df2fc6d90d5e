// The application's named colours. Each resolves for the appearance in force (light or dark,
// Look::appearance()), so read them while painting, not once at construction; a widget that
// keeps a colour refreshes it on Look's appearanceChanged.
//
// "Primary" is the label colour (dark in light, light in dark); an opacity given with a
// colour multiplies its alpha.
#pragma once

#include <QColor>
#include <QString>

namespace quillory {

// A colour that follows the appearance: a Palette member or any function returning a QColor.
using ColorRole = QColor (*)();

namespace Palette {

QColor background();  // window and sheet backgrounds (the text background)
QColor panel();       // primary at 0.04: wells and header buttons at rest
QColor raised();      // primary at 0.1: selected rows, placeholders
QColor hover();       // primary at 0.07: hover backgrounds
QColor secondary();   // secondary text and symbols
QColor accent();      // selection, links, badges
QColor live();        // recording (green)
QColor waiting();     // paused (orange)
QColor warning();     // warnings and errors (the same orange)
QColor edge();        // primary at 0.12: hairline strokes
QColor lifted();      // the lens picker's pill: opaque white in light, white at 0.16 in dark

// The placeholder colour of an application without an icon, chosen by the sum of the UTF-8
// bytes of its name modulo 6 among blue, teal, orange, purple, green and pink.
QColor app(const QString& name);

// The rest of the appearance, for what the desktop draws elsewhere.
QColor primary();            // the label colour
QColor tertiary();           // placeholders and quiet glyphs
QColor window();             // the background of settings-like windows, under cards
QColor sidebar();            // the solid sidebar fill
QColor controlBackground();  // the fill of cards and settings panels
QColor separator();          // dividers between rows
QColor onAccent();           // text and symbols drawn on an accent fill

// System colours, tuned per appearance.
QColor red();
QColor blue();
QColor teal();
QColor orange();
QColor purple();
QColor green();
QColor pink();

// `color` with its alpha multiplied by `opacity`.
QColor withOpacity(QColor color, qreal opacity);
// The colour a fraction `t` of the way from `from` to `to`, alpha included.
QColor mix(const QColor& from, const QColor& to, qreal t);

}  // namespace Palette
}  // namespace quillory
