/*
 * Paints a fictional desktop screenshot into a QImage: a wallpaper, a top bar and one application
 * window drawn as a browser, a code editor or a notes-style document window. draw chooses the
 * window by comparing the application name with the browser and code-editor names from SampleApps;
 * any other name gets the document window. Each window drawer starts with drawWindow, which paints
 * the shadow and body and then clips the shared painter to the window shape; draw finishes with
 * drawWindowOutline, which removes that clip and strokes the edge. All layouts share the window
 * frame, header-bar centre, sidebar edge, close-button position and line rhythm constants.
 * screenImage copies a picture's rows, padding included, into a ScreenImage buffer in
 * premultiplied ARGB32.
 */
#include "app/model/fixture_image.h"

#include "app/model/sample_apps.h"

#include <QFont>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRegularExpression>

#include <cmath>
#include <cstring>
#include <numbers>

namespace quillory::FixtureImage {
namespace {

// The desktop: GNOME's top bar over the wallpaper and one floating window with a header bar.
constexpr double topBarHeight = 34;
// Spans x 80 to 1360 and y 70 to 840; every window layout below measures from these edges.
constexpr QRectF windowFrame(80, 70, 1280, 770);
constexpr double windowRadius = 12;
constexpr double headerBottom = 124;
// (70 + 124) / 2 = 97, the vertical centre that header-bar icons and titles are placed on.
constexpr double headerMiddle = (windowFrame.top() + headerBottom) / 2;
// Where a sidebar ends, and the centre of the window's close button.
constexpr double sidebarRight = 380;
// At (1334, 97). Other header icons sit in 46-pixel steps to its left, so the three windows line
// their icons up on the same columns.
constexpr QPointF closeButton(windowFrame.right() - 26, headerMiddle);

// Document lines are 57 pixels apart; text in a neighbouring column sits on this rhythm or
// halfway between two lines, never across one, or text recognition reads the two columns as
// one skewed line.
constexpr double lineSpacing = 57;

// The light palette of the desktop's applications.
namespace Colour {
const QColor heading(0x1e, 0x1e, 0x20);
const QColor body(0x30, 0x30, 0x33);
const QColor dim(0x5e, 0x5e, 0x64);
const QColor icon(0xa0, 0xa0, 0xa6);
const QColor faintIcon(0xbc, 0xbc, 0xc2);
const QColor headerBar(0xeb, 0xeb, 0xeb);
const QColor sidebar(0xf0, 0xf0, 0xf0);
const QColor view(0xff, 0xff, 0xff);
const QColor shade(0xd6, 0xd6, 0xd6);
const QColor selection(0xe2, 0xe2, 0xe4);
const QColor button(0xdb, 0xdb, 0xdb);
const QColor accent(0x35, 0x84, 0xe4);
const QColor success(0x57, 0xe3, 0x89);
}  // namespace Colour

// Sizes are in pixels rather than points, so glyph sizes do not depend on the screen's DPI.
QFont uiFont(int pixels, QFont::Weight weight = QFont::Normal) {
    QFont font(QString::fromLatin1(uiFamily));
    font.setPixelSize(pixels);
    font.setWeight(weight);
    // Hinting follows the machine's settings; without it glyphs land the same everywhere.
    font.setHintingPreference(QFont::PreferNoHinting);
    // Greyscale antialiasing only, so glyph edges carry no per-subpixel colour fringes.
    font.setStyleStrategy(QFont::StyleStrategy(QFont::PreferAntialias | QFont::NoSubpixelAntialias));
    return font;
}

// Same settings as uiFont, but fixed pitch: drawCode places every token by column times the width
// of one character.
QFont codeFont(int pixels, QFont::Weight weight = QFont::Normal) {
    QFont font(QString::fromLatin1(codeFamily));
    font.setPixelSize(pixels);
    font.setWeight(weight);
    font.setFixedPitch(true);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::StyleStrategy(QFont::PreferAntialias | QFont::NoSubpixelAntialias));
    return font;
}

// One line of text from its baseline, never wrapped: a long line runs on past the window.
void text(QPainter& p, double x, double baseline, const QString& s, const QFont& font, const QColor& colour) {
    // Font and pen are set on every call because the painter is shared and the symbol helpers
    // change its pen; the pen colour is the text colour.
    p.setFont(font);
    p.setPen(colour);
    p.drawText(QPointF(x, baseline), s);
}

// Width in pixels of the string in that font, used below to centre and right-align text.
double advance(const QString& s, const QFont& font) { return QFontMetricsF(font).horizontalAdvance(s); }

// The baseline that centres capital letters on `middle`.
double baselineCentring(double middle, const QFont& font) { return middle + QFontMetricsF(font).capHeight() / 2; }

// Example: a string 100 pixels wide centred at x 720 starts at x 670.
void centredText(QPainter& p, QPointF middle, const QString& s, const QFont& font, const QColor& colour) {
    text(p, middle.x() - advance(s, font) / 2, baselineCentring(middle.y(), font), s, font, colour);
}

// No pen, so shapes have no stroked edge. A radius of half the side turns a square into a circle,
// which closeSymbol and the wallpaper bands rely on.
void fill(QPainter& p, const QRectF& r, const QBrush& brush, double radius = 0) {
    p.setPen(Qt::NoPen);
    p.setBrush(brush);
    if (radius > 0) p.drawRoundedRect(r, radius, radius);
    else p.drawRect(r);
}

// Callers offset these lines by half a pixel so the 1-pixel pen covers one row or column of pixels
// instead of blurring across two.
void hairline(QPainter& p, QPointF from, QPointF to, const QColor& colour = Colour::shade) {
    p.setPen(QPen(colour, 1));
    p.drawLine(from, to);
}

// Round caps and joins give the icons' line ends a soft look; 1.7 pixels unless a caller asks
// otherwise.
QPen stroke(const QColor& colour, double width = 1.7) {
    return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// --- Symbolic icons, drawn around a centre so that header bars can line them up ---

void crossSymbol(QPainter& p, QPointF c, double half, const QColor& colour, double width = 1.7) {
    p.setPen(stroke(colour, width));
    // The two diagonals of a square 2 * half wide around the centre.
    p.drawLine(QPointF(c.x() - half, c.y() - half), QPointF(c.x() + half, c.y() + half));
    p.drawLine(QPointF(c.x() - half, c.y() + half), QPointF(c.x() + half, c.y() - half));
}

// The round close button every window carries at the right of its header bar.
void closeSymbol(QPainter& p, QPointF c, const QColor& behind) {
    // A 24-pixel square with radius 12 is a filled circle behind the cross.
    fill(p, QRectF(c.x() - 12, c.y() - 12, 24, 24), behind, 12);
    crossSymbol(p, c, 4, Colour::icon, 1.8);
}

void menuSymbol(QPainter& p, QPointF c, const QColor& colour = Colour::icon) {
    p.setPen(stroke(colour, 1.8));
    // Three bars 14 pixels wide, 5 pixels apart, at rows -1, 0 and 1.
    for (int row = -1; row <= 1; ++row) p.drawLine(QPointF(c.x() - 7, c.y() + 5 * row), QPointF(c.x() + 7, c.y() + 5 * row));
}

void moreSymbol(QPainter& p, QPointF c) {
    p.setPen(Qt::NoPen);
    p.setBrush(Colour::icon);
    // Three dots stacked 5.5 pixels apart, the vertical "more" menu.
    for (int row = -1; row <= 1; ++row) p.drawEllipse(QPointF(c.x(), c.y() + 5.5 * row), 1.9, 1.9);
}

void plusSymbol(QPainter& p, QPointF c, const QColor& colour = Colour::icon) {
    p.setPen(stroke(colour, 1.8));
    p.drawLine(QPointF(c.x() - 7, c.y()), QPointF(c.x() + 7, c.y()));
    p.drawLine(QPointF(c.x(), c.y() - 7), QPointF(c.x(), c.y() + 7));
}

void magnifier(QPainter& p, QPointF c, const QColor& colour = Colour::icon) {
    p.setPen(stroke(colour, 1.8));
    p.setBrush(Qt::NoBrush);
    // The lens sits 2 pixels up and left of the centre so the lens and handle together stay
    // centred.
    p.drawEllipse(QPointF(c.x() - 2, c.y() - 2), 5.5, 5.5);
    p.drawLine(QPointF(c.x() + 2.2, c.y() + 2.2), QPointF(c.x() + 7, c.y() + 7));
}

void sidebarSymbol(QPainter& p, QPointF c) {
    p.setPen(stroke(Colour::icon, 1.6));
    p.setBrush(Qt::NoBrush);
    // An 18 by 15 window outline; the strip filled along its left side marks the side panel.
    const QRectF box(c.x() - 9, c.y() - 7.5, 18, 15);
    p.drawRoundedRect(box, 3, 3);
    fill(p, QRectF(box.left() + 1, box.top() + 1, 5, box.height() - 2), Colour::icon, 1);
}

void bottomPanelSymbol(QPainter& p, QPointF c) {
    p.setPen(stroke(Colour::icon, 1.6));
    p.setBrush(Qt::NoBrush);
    const QRectF box(c.x() - 9, c.y() - 7.5, 18, 15);
    p.drawRoundedRect(box, 3, 3);
    // The same outline with a 4-pixel band along the bottom edge.
    fill(p, QRectF(box.left() + 1, box.bottom() - 5, box.width() - 2, 4), Colour::icon, 1);
}

void arrowSymbol(QPainter& p, QPointF c, bool back, const QColor& colour) {
    // d mirrors the drawing: back gives d = 1 and the arrowhead at c.x - 7 points left; forward
    // gives d = -1 and the head at c.x + 7 points right.
    const double d = back ? 1 : -1;
    p.setPen(stroke(colour, 1.9));
    p.drawLine(QPointF(c.x() - 7 * d, c.y()), QPointF(c.x() + 7 * d, c.y()));
    p.drawPolyline(QPolygonF({QPointF(c.x() - 1 * d, c.y() - 6), QPointF(c.x() - 7 * d, c.y()),
                              QPointF(c.x() - 1 * d, c.y() + 6)}));
}

void reloadSymbol(QPainter& p, QPointF c) {
    p.setPen(stroke(Colour::icon, 1.9));
    p.setBrush(Qt::NoBrush);
    // Angles are in sixteenths of a degree; the arc starts at 70° and sweeps 290°, leaving a gap
    // at the upper right where the arrowhead polyline is drawn.
    p.drawArc(QRectF(c.x() - 7, c.y() - 7, 14, 14), 70 * 16, 290 * 16);
    p.drawPolyline(QPolygonF({QPointF(c.x() + 1, c.y() - 10), QPointF(c.x() + 4, c.y() - 6.7), QPointF(c.x() + 0.5, c.y() - 3.5)}));
}

void chevronDown(QPainter& p, QPointF c, const QColor& colour, double half = 5) {
    p.setPen(stroke(colour, 1.8));
    // A V 2 * half wide and half tall, centred on c.
    p.drawPolyline(QPolygonF({QPointF(c.x() - half, c.y() - half / 2), QPointF(c.x(), c.y() + half / 2),
                              QPointF(c.x() + half, c.y() - half / 2)}));
}

// A tree row's expander: a small filled triangle pointing down when open, right when closed.
void expander(QPainter& p, QPointF c, bool open) {
    p.setPen(Qt::NoPen);
    p.setBrush(Colour::faintIcon);
    // Both triangles are filled in the faint icon colour; only the point set differs between open
    // and closed.
    if (open) p.drawPolygon(QPolygonF({QPointF(c.x() - 4.5, c.y() - 2.5), QPointF(c.x() + 4.5, c.y() - 2.5), QPointF(c.x(), c.y() + 3)}));
    else p.drawPolygon(QPolygonF({QPointF(c.x() - 2.5, c.y() - 4.5), QPointF(c.x() + 3, c.y()), QPointF(c.x() - 2.5, c.y() + 4.5)}));
}

void lockSymbol(QPainter& p, QPointF c, const QColor& colour) {
    // A rounded body with the shackle as the upper half of an ellipse (0° to 180°) above it.
    fill(p, QRectF(c.x() - 5.5, c.y() - 1, 11, 8.5), colour, 2);
    p.setPen(stroke(colour, 1.7));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(c.x() - 3.5, c.y() - 7.5, 7, 11), 0, 180 * 16);
}

void starSymbol(QPainter& p, QPointF c, const QColor& colour) {
    QPolygonF star;
    // Ten points alternating between an outer radius of 8 and an inner radius of 3.6, 36° apart.
    for (int i = 0; i < 10; ++i) {
        const double r = i % 2 == 0 ? 8 : 3.6;
        // Starting at -90° puts the first outer point straight above the centre, since y grows
        // downward.
        const double angle = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
        star << QPointF(c.x() + r * std::cos(angle), c.y() + r * std::sin(angle));
    }
    p.setPen(stroke(colour, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawPolygon(star);
}

void accountSymbol(QPainter& p, QPointF c) {
    p.setPen(stroke(Colour::icon, 1.6));
    p.setBrush(Qt::NoBrush);
    // A circle for the frame, a small head circle, and a 140° arc below it for the shoulders.
    p.drawEllipse(c, 9, 9);
    p.drawEllipse(QPointF(c.x(), c.y() - 2.5), 3, 3);
    p.drawArc(QRectF(c.x() - 5.5, c.y() + 2.5, 11, 9), 20 * 16, 140 * 16);
}

void downloadSymbol(QPainter& p, QPointF c) {
    p.setPen(stroke(Colour::icon, 1.8));
    p.drawLine(QPointF(c.x(), c.y() - 8), QPointF(c.x(), c.y() + 3));
    p.drawPolyline(QPolygonF({QPointF(c.x() - 5, c.y() - 2), QPointF(c.x(), c.y() + 3), QPointF(c.x() + 5, c.y() - 2)}));
    p.drawLine(QPointF(c.x() - 7, c.y() + 8), QPointF(c.x() + 7, c.y() + 8));
}

void playSymbol(QPainter& p, QPointF c) {
    p.setPen(stroke(Colour::icon, 1.4));
    p.setBrush(Colour::icon);
    // A filled triangle pointing right.
    p.drawPolygon(QPolygonF({QPointF(c.x() - 4.5, c.y() - 6.5), QPointF(c.x() + 6, c.y()), QPointF(c.x() - 4.5, c.y() + 6.5)}));
}

void folderSymbol(QPainter& p, QPointF c, const QColor& colour) {
    p.setPen(stroke(colour, 1.5));
    p.setBrush(Qt::NoBrush);
    QPainterPath path;
    // The outline runs up the left side, across a short tab, down a small step, then to the right
    // edge, so the tab sits at the top left.
    path.moveTo(c.x() - 8, c.y() + 6);
    path.lineTo(c.x() - 8, c.y() - 6);
    path.lineTo(c.x() - 2.5, c.y() - 6);
    path.lineTo(c.x() - 0.5, c.y() - 4);
    path.lineTo(c.x() + 8, c.y() - 4);
    path.lineTo(c.x() + 8, c.y() + 6);
    path.closeSubpath();
    p.drawPath(path);
}

// A text file: a page with a folded corner.
void documentSymbol(QPainter& p, QPointF c, const QColor& colour) {
    p.setPen(stroke(colour, 1.5));
    p.setBrush(Qt::NoBrush);
    // Five points: the top-right corner is cut from (2, -8) to (6, -4) to show the fold.
    p.drawPolygon(QPolygonF({QPointF(c.x() - 6, c.y() - 8), QPointF(c.x() + 2, c.y() - 8), QPointF(c.x() + 6, c.y() - 4),
                             QPointF(c.x() + 6, c.y() + 8), QPointF(c.x() - 6, c.y() + 8)}));
}

// A source file of the editor: the page with an orange band, as file icons mark their type.
void sourceFileSymbol(QPainter& p, QPointF c) {
    documentSymbol(p, c, Colour::faintIcon);
    // Two short bars of different lengths on the page, both in the same orange.
    fill(p, QRectF(c.x() - 3.5, c.y() - 1, 7, 2.2), QColor(0xff, 0xa3, 0x48), 1);
    fill(p, QRectF(c.x() - 3.5, c.y() + 3, 5, 2.2), QColor(0xff, 0xa3, 0x48), 1);
}

void successSymbol(QPainter& p, QPointF c) {
    p.setPen(Qt::NoPen);
    p.setBrush(Colour::success);
    // A green disc with a white check mark over it.
    p.drawEllipse(c, 8, 8);
    p.setPen(stroke(Qt::white, 2));
    p.drawPolyline(QPolygonF({QPointF(c.x() - 3.8, c.y() + 0.2), QPointF(c.x() - 1, c.y() + 3), QPointF(c.x() + 4, c.y() - 2.8)}));
}

// --- The desktop ---

void drawWallpaper(QPainter& p) {
    // The gradient runs diagonally from the top-left corner to half the width at the bottom.
    QLinearGradient sky(0, 0, width * 0.5, height);
    sky.setColorAt(0, QColor(0x2b, 0x6c, 0xc4));
    sky.setColorAt(1, QColor(0x12, 0x33, 0x66));
    fill(p, QRectF(0, 0, width, height), sky);
    // Wide curved bands rising from the bottom left, each a little lighter than the one behind.
    const QPointF origin(-260, height + 260);
    // Radii 1240, 1030, 820 and 610, each with alpha 26. Smaller circles lie inside larger ones,
    // so the translucent layers add up and the inner bands come out lighter.
    for (int band = 0; band < 4; ++band) {
        const double radius = 1240 - band * 210;
        fill(p, QRectF(origin.x() - radius, origin.y() - radius, 2 * radius, 2 * radius), QColor(0x62, 0xa0, 0xea, 26), radius);
    }
    // A bright spot near the top right, fading to full transparency 0.55 of the width away.
    QRadialGradient glow(QPointF(width * 0.86, height * 0.06), width * 0.55);
    glow.setColorAt(0, QColor(0x99, 0xc1, 0xf1, 110));
    glow.setColorAt(1, QColor(0x99, 0xc1, 0xf1, 0));
    fill(p, QRectF(0, 0, width, height), glow);
}

void wifiSymbol(QPainter& p, QPointF c) {
    // A filled quarter-circle fan, the signal of a wireless network.
    QPainterPath fan;
    // The path starts at the centre of the arc's circle, (c.x, c.y + 6); the 90° arc from 45° to
    // 135° is the top of that circle, and closing the path makes a wedge pointing down.
    fan.moveTo(c.x(), c.y() + 6);
    fan.arcTo(QRectF(c.x() - 11, c.y() - 5, 22, 22), 45, 90);
    fan.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(fan);
}

void speakerSymbol(QPainter& p, QPointF c) {
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // The speaker's box and cone as one filled polygon; the two arcs from -50° to +50° to its
    // right are the sound waves.
    p.drawPolygon(QPolygonF({QPointF(c.x() - 8, c.y() - 3), QPointF(c.x() - 5, c.y() - 3), QPointF(c.x() - 1, c.y() - 7),
                             QPointF(c.x() - 1, c.y() + 7), QPointF(c.x() - 5, c.y() + 3), QPointF(c.x() - 8, c.y() + 3)}));
    p.setPen(stroke(Qt::white, 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(c.x() - 4, c.y() - 4, 8, 8), -50 * 16, 100 * 16);
    p.drawArc(QRectF(c.x() - 7.5, c.y() - 7.5, 15, 15), -50 * 16, 100 * 16);
}

void batterySymbol(QPainter& p, QPointF c) {
    p.setPen(stroke(Qt::white, 1.5));
    p.setBrush(Qt::NoBrush);
    // The outline, a fill bar inside it, and a small terminal nub on the right end.
    p.drawRoundedRect(QRectF(c.x() - 10, c.y() - 5.5, 18, 11), 2.5, 2.5);
    fill(p, QRectF(c.x() - 8, c.y() - 3.5, 11, 7), Qt::white, 1);
    fill(p, QRectF(c.x() + 8.5, c.y() - 2.5, 2, 5), Qt::white, 1);
}

// The top bar: the overview's button, the clock in the middle, the status icons at the right.
void drawTopBar(QPainter& p, const QString& clock) {
    // A black strip 34 pixels high across the full width.
    fill(p, QRectF(0, 0, width, topBarHeight), QColor(0x0a, 0x0a, 0x0b));
    const QFont bar = uiFont(15, QFont::DemiBold);
    const double middle = topBarHeight / 2;
    // Left edge at x 16, vertically centred in the bar like the clock.
    text(p, 16, baselineCentring(middle, bar), QStringLiteral("Activities"), bar, Qt::white);
    centredText(p, QPointF(width / 2.0, middle), clock, bar, Qt::white);
    // Status icons 32 pixels apart at fixed x positions.
    wifiSymbol(p, QPointF(1352, middle));
    speakerSymbol(p, QPointF(1384, middle));
    batterySymbol(p, QPointF(1416, middle));
}

// The window's body with a soft shadow, all corners rounded or (a browser drawing its own
// title bar) the top ones only. Everything drawn after this is clipped to the window.
QPainterPath windowShape(bool roundBottom) {
    // The body always has rounded corners; the square bottom is added on top when needed.
    QPainterPath shape;
    shape.addRoundedRect(windowFrame, windowRadius, windowRadius);
    if (!roundBottom) {
        QPainterPath bottom;
        // This rectangle starts 24 pixels (twice the radius) below the top, so the union squares
        // off the bottom corners and keeps the top ones round.
        bottom.addRect(windowFrame.adjusted(0, windowRadius * 2, 0, 0));
        shape = shape.united(bottom);
    }
    return shape;
}

void drawWindow(QPainter& p, bool roundBottom = true) {
    p.setPen(Qt::NoPen);
    // 24 nested rounded rectangles, each one i pixels larger at the sides, shifted down (top -i +
    // 6, bottom i + 8). The outer 16 have alpha 3 and the inner 8 alpha 6, so the overlapping
    // layers darken toward the window. They are drawn before the clip, which would otherwise hide
    // them.
    for (int i = 24; i >= 1; --i) {
        p.setBrush(QColor(0, 0, 0, i > 8 ? 3 : 6));
        p.drawRoundedRect(windowFrame.adjusted(-i, -i + 6, i, i + 8), windowRadius + i, windowRadius + i);
    }
    p.setBrush(Colour::view);
    // The body is painted first, then the same shape becomes the clip for everything the window
    // drawers paint next.
    p.drawPath(windowShape(roundBottom));
    p.setClipPath(windowShape(roundBottom));
}

void drawWindowOutline(QPainter& p, bool roundBottom = true) {
    // Drops the clip drawWindow set, so the outline and anything drawn later is not cut to the
    // window shape.
    p.setClipping(false);
    p.setPen(QPen(QColor(0, 0, 0, 70), 1));
    p.setBrush(Qt::NoBrush);
    // Inset by half a pixel so the 1-pixel stroke covers exactly the window's outermost row of
    // pixels.
    const QRectF edge = windowFrame.adjusted(0.5, 0.5, -0.5, -0.5);
    if (roundBottom) {
        p.drawRoundedRect(edge, windowRadius, windowRadius);
        return;
    }
    // For square bottom corners: up the left side, around the top-left arc (180° sweeping -90°),
    // across the top, around the top-right arc (90° sweeping -90°), down the right side, and
    // closed along the bottom.
    QPainterPath outline;
    outline.moveTo(edge.bottomLeft());
    outline.lineTo(edge.left(), edge.top() + windowRadius);
    outline.arcTo(QRectF(edge.left(), edge.top(), 2 * windowRadius, 2 * windowRadius), 180, -90);
    outline.lineTo(edge.right() - windowRadius, edge.top());
    outline.arcTo(QRectF(edge.right() - 2 * windowRadius, edge.top(), 2 * windowRadius, 2 * windowRadius), 90, -90);
    outline.lineTo(edge.bottomRight());
    outline.closeSubpath();
    p.drawPath(outline);
}

void drawFooter(QPainter& p, double left, double baseline) {
    // The same notice in every window at 14 pixels in the dim colour, from the given left edge and
    // baseline.
    text(p, left, baseline, QStringLiteral("Fictional sample content \u2022 Quillory development fixture"), uiFont(14),
         Colour::dim);
}

// These three fonts are shared between drawing lines and measuring them, so drawTimelineFigure
// measures exactly what drawLines paints.
QFont headingFont() { return uiFont(33, QFont::DemiBold); }
QFont paragraphFont() { return uiFont(21); }
QFont titleFont() { return uiFont(16, QFont::Bold); }

// The lines of a document from the heading's baseline, one rhythm apart.
void drawLines(QPainter& p, const QStringList& lines, double left, double firstBaseline) {
    // The first line is the heading and the rest are paragraphs. Example: a first baseline of 206
    // puts the lines at 206, 263 and 320. An empty list draws nothing.
    for (int i = 0; i < lines.size(); ++i) {
        const QFont font = i == 0 ? headingFont() : paragraphFont();
        text(p, left, firstBaseline + lineSpacing * i, lines[i], font, i == 0 ? Colour::heading : Colour::body);
    }
}

// --- A document window: a notes application and any application without a look of its own ---

// The notes of the list, the open one first; with when each changed.
struct NoteRow {
    // Latin-1 text, converted with QString::fromLatin1 where it is drawn.
    const char* title;
    const char* when;
};
// Four rows listed below the open note, in this order.
constexpr NoteRow otherNotes[] = {
    {"Reading list", "Yesterday"}, {"Weekly planning", "Monday"}, {"Gift ideas", "Last week"}, {"Recipes", "February"}};

void drawDocumentWindow(QPainter& p, const QString& app, const QString& title, const QStringList& lines) {
    // Paints the shadow and body and clips to the window; everything below stays inside it.
    drawWindow(p);
    // The sidebar with its own part of the header bar: a new note, the application, its menu.
    fill(p, QRectF(windowFrame.left(), windowFrame.top(), sidebarRight - windowFrame.left(), windowFrame.height()),
         Colour::sidebar);
    // The plus sits 28 pixels in from the left edge, the application name at the sidebar's centre,
    // x 230, and the menu 28 pixels in from the sidebar's right edge.
    plusSymbol(p, QPointF(windowFrame.left() + 28, headerMiddle));
    centredText(p, QPointF((windowFrame.left() + sidebarRight) / 2, headerMiddle), app, titleFont(), Colour::heading);
    menuSymbol(p, QPointF(sidebarRight - 28, headerMiddle));
    // The divider lies half a pixel inside the sidebar edge so it fills a single pixel column.
    hairline(p, QPointF(sidebarRight - 0.5, windowFrame.top()), QPointF(sidebarRight - 0.5, windowFrame.bottom()));

    // The content's header bar: the title in the middle, a menu and the close button.
    centredText(p, QPointF((sidebarRight + windowFrame.right()) / 2, headerMiddle), title, titleFont(), Colour::heading);
    // One 46-pixel step left of the close button, the same column the other windows use.
    moreSymbol(p, QPointF(closeButton.x() - 46, headerMiddle));
    closeSymbol(p, closeButton, QColor(0xe8, 0xe8, 0xe8));
    // Runs only from the sidebar to the right edge; the sidebar's header area has no line under
    // it.
    hairline(p, QPointF(sidebarRight, headerBottom - 0.5), QPointF(windowFrame.right(), headerBottom - 0.5),
             QColor(0xe6, 0xe6, 0xe6));

    // 206 is 82 pixels below the header bar; every sidebar row is placed from this baseline.
    constexpr double firstBaseline = 206;
    constexpr double documentLeft = 436;
    drawLines(p, lines, documentLeft, firstBaseline);
    // The footer baseline is 30 pixels above the window's bottom edge, y 810.
    drawFooter(p, documentLeft, windowFrame.bottom() - 30);

    // A search entry over the list, whose rows lie halfway between two lines of the document.
    const QRectF search(windowFrame.left() + 12, headerBottom + 12, sidebarRight - windowFrame.left() - 24, 36);
    // A 36-pixel field inset 12 pixels from the sidebar edges and from the header bar.
    fill(p, search, QColor(0xe1, 0xe1, 0xe3), 8);
    magnifier(p, QPointF(search.left() + 20, search.center().y()), Colour::faintIcon);
    // The placeholder is centred vertically by its capital letters like the other single-line
    // labels.
    text(p, search.left() + 38, baselineCentring(search.center().y(), uiFont(15)), QStringLiteral("Search notes"), uiFont(15),
         Colour::dim);
    QFont rowTitle = uiFont(17, QFont::Medium);
    // Inter's word space is narrow at this size: text recognition would run "A calmer" together.
    rowTitle.setWordSpacing(2);
    // Dates are right-aligned to rowRight, 24 pixels in from the sidebar's edge.
    const QFont rowDetail = uiFont(14);
    const double rowLeft = windowFrame.left() + 24;
    const double rowRight = sidebarRight - 24;
    // 206 + 28.5 = 234.5, halfway between the document's first two lines; stepping by the full
    // rhythm keeps every row halfway.
    double baseline = firstBaseline + lineSpacing / 2;
    // Captures baseline by reference and advances it after each row, so rows appear in the order
    // of the calls.
    const auto row = [&](const QString& name, const QString& when, bool open) {
        // The capital letters' centre line; the 44-pixel selection is centred on it.
        const double middle = baseline - QFontMetricsF(rowTitle).capHeight() / 2;
        if (open) fill(p, QRectF(windowFrame.left() + 8, middle - 22, sidebarRight - windowFrame.left() - 16, 44), Colour::selection, 8);
        text(p, rowLeft, baseline, name, rowTitle, Colour::heading);
        // Right-aligned: the date starts its own width to the left of rowRight.
        text(p, rowRight - advance(when, rowDetail), baseline, when, rowDetail, Colour::dim);
        baseline += lineSpacing;
    };
    // The open note comes first with the selection behind it; the four others follow at 291.5,
    // 348.5, 405.5 and 462.5.
    row(title, QStringLiteral("Today"), true);
    for (const NoteRow& note : otherNotes) row(QString::fromLatin1(note.title), QString::fromLatin1(note.when), false);
}

// --- A web browser ---

// An illustration beside the article, when its lines leave room for one: three screenshots
// in a row over a timeline, the middle one chosen.
void drawTimelineFigure(QPainter& p, const QStringList& lines, double left, double firstBaseline) {
    // A 300 by 226 card spanning x 1010 to 1310, its top 26 pixels above the heading's baseline.
    const QRectF card(1010, firstBaseline - 26, 300, 226);
    for (int i = 0; i < lines.size(); ++i) {
        // If any line would end past x 978 (32 pixels before the card), the figure is skipped
        // entirely. Example: from a left edge of 376, a line wider than 602 pixels suppresses it.
        if (left + advance(lines[i], i == 0 ? headingFont() : paragraphFont()) > card.left() - 32) return;
    }
    p.setPen(QPen(QColor(0xe1, 0xe4, 0xea), 1));
    p.setBrush(QColor(0xf4, 0xf6, 0xf9));
    p.drawRoundedRect(card, 12, 12);
    // One header colour per screenshot, left to right; the middle one is the accent.
    const QColor accents[] = {QColor(0x99, 0xc1, 0xf1), Colour::accent, QColor(0x8f, 0xf0, 0xa4)};
    // The timeline runs 46 pixels above the card's bottom, 24 pixels in from each side.
    const double timeline = card.bottom() - 46;
    p.setPen(QPen(QColor(0xc8, 0xcd, 0xd6), 2));
    p.drawLine(QPointF(card.left() + 24, timeline), QPointF(card.right() - 24, timeline));
    for (int i = 0; i < 3; ++i) {
        // Screenshots 80 pixels wide, 92 apart: left edges at 1030, 1122 and 1214.
        const QRectF shot(card.left() + 20 + i * 92, card.top() + 26, 80, 104);
        const bool chosen = i == 1;
        p.setPen(QPen(chosen ? Colour::accent : QColor(0xd5, 0xd9, 0xe0), chosen ? 2 : 1));
        p.setBrush(Qt::white);
        p.drawRoundedRect(shot, 6, 6);
        // A coloured header band across each screenshot.
        fill(p, QRectF(shot.left() + 8, shot.top() + 10, shot.width() - 16, 16), accents[i], 3);
        for (int rowIndex = 0; rowIndex < 4; ++rowIndex) {
            // Text bars alternate between 90% and 62% of the 64-pixel inner width, 57.6 and about
            // 39.7 pixels.
            const double w = (shot.width() - 16) * (rowIndex % 2 == 0 ? 0.9 : 0.62);
            fill(p, QRectF(shot.left() + 8, shot.top() + 38 + rowIndex * 15, w, 6), QColor(0xdc, 0xe0, 0xe6), 3);
        }
        p.setPen(QPen(Qt::white, 2));
        p.setBrush(chosen ? Colour::accent : QColor(0xb0, 0xb7, 0xc3));
        // A dot on the timeline below each screenshot: radius 7 for the chosen one, 5 for the
        // others, with a white ring.
        p.drawEllipse(QPointF(shot.center().x(), timeline), chosen ? 7 : 5, chosen ? 7 : 5);
    }
}

void drawBrowserWindow(QPainter& p, const QString& title, const QStringList& lines, const QString& address) {
    // Square bottom corners; draw passes the matching flag to drawWindowOutline.
    drawWindow(p, false);
    const QColor strip(0xf0, 0xf0, 0xf4);
    const QColor toolbar(0xf9, 0xf9, 0xfb);
    const QColor ink(0x15, 0x14, 0x1a);
    const QColor muted(0x5b, 0x5b, 0x66);

    // The tab strip takes the place of the title bar: the open page, a new tab, the window's close button.
    constexpr double stripBottom = 114;
    // The strip fills y 70 to 114 across the window.
    fill(p, QRectF(windowFrame.left(), windowFrame.top(), windowFrame.width(), stripBottom - windowFrame.top()), strip);
    const QFont tabFont = uiFont(15);
    // The open tab is 260 by 32 at (88, 76).
    const QRectF openTab(windowFrame.left() + 8, windowFrame.top() + 6, 260, 32);
    // Four translucent layers, each shifted down 1 pixel, give the tab a faint shadow before its
    // body is drawn.
    for (int i = 4; i >= 1; --i) fill(p, openTab.adjusted(-i / 2.0, -i / 2.0 + 1, i / 2.0, i / 2.0 + 1), QColor(0, 0, 0, 8), 6);
    fill(p, openTab, toolbar, 5);
    // A small page icon: a blue square with a white bar.
    fill(p, QRectF(openTab.left() + 12, openTab.center().y() - 8, 16, 16), QColor(0x99, 0xc1, 0xf1), 4);
    fill(p, QRectF(openTab.left() + 16, openTab.center().y() - 2, 8, 2.5), Qt::white, 1);
    text(p, openTab.left() + 38, baselineCentring(openTab.center().y(), tabFont), title, tabFont, ink);
    crossSymbol(p, QPointF(openTab.right() - 18, openTab.center().y()), 4, Colour::faintIcon, 1.6);
    // The inactive tab shares the open tab's top and height and is 200 pixels wide.
    const QRectF newTab(openTab.right() + 8, openTab.top(), 200, openTab.height());
    text(p, newTab.left() + 16, baselineCentring(newTab.center().y(), tabFont), QStringLiteral("New Tab"), tabFont, muted);
    hairline(p, QPointF(newTab.right() + 0.5, newTab.top() + 7), QPointF(newTab.right() + 0.5, newTab.bottom() - 7),
             QColor(0xcf, 0xcf, 0xd8));
    // The new-tab plus sits 26 pixels right of the divider.
    plusSymbol(p, QPointF(newTab.right() + 26, newTab.center().y()), Colour::icon);
    // These sit on the strip's centre line, not headerMiddle, but in the same columns as in the
    // other windows.
    chevronDown(p, QPointF(closeButton.x() - 46, openTab.center().y()), Colour::icon);
    closeSymbol(p, QPointF(closeButton.x(), openTab.center().y()), QColor(0xdd, 0xdd, 0xe2));

    // The navigation toolbar with the address bar.
    constexpr double toolbarBottom = 160;
    // (114 + 160) / 2 = 137, the toolbar's centre line.
    const double toolbarMiddle = (stripBottom + toolbarBottom) / 2;
    fill(p, QRectF(windowFrame.left(), stripBottom, windowFrame.width(), toolbarBottom - stripBottom), toolbar);
    // Back in the normal icon colour, forward in the faint one.
    arrowSymbol(p, QPointF(windowFrame.left() + 28, toolbarMiddle), true, Colour::icon);
    arrowSymbol(p, QPointF(windowFrame.left() + 66, toolbarMiddle), false, Colour::faintIcon);
    reloadSymbol(p, QPointF(windowFrame.left() + 104, toolbarMiddle));
    // The address field starts at x 214 and is 940 pixels wide.
    const QRectF field(windowFrame.left() + 134, stripBottom + 7, 940, 32);
    fill(p, field, strip, 6);
    const QFont addressFont = uiFont(16);
    const QString shown = address.isEmpty() ? title : QString(address).remove(QRegularExpression(QStringLiteral("^https?://")));
    lockSymbol(p, QPointF(field.left() + 20, field.center().y()), Colour::icon);
    // The host stands out; the rest of the address is quieter.
    const qsizetype path = shown.indexOf(QLatin1Char('/'));
    // Everything before the first slash, or the whole text when there is no slash or when the
    // title is shown. Example: "example.org" out of "example.org/notes/a".
    const QString host = path < 0 || address.isEmpty() ? shown : shown.left(path);
    const double addressBaseline = baselineCentring(field.center().y(), addressFont);
    text(p, field.left() + 40, addressBaseline, host, addressFont, ink);
    // The rest, "/notes/a" in the example, starts where the host ends; it is empty when the host
    // is the whole text.
    text(p, field.left() + 40 + advance(host, addressFont), addressBaseline, shown.mid(host.size()), addressFont, muted);
    // The star sits inside the field at its right end; the next three icons follow the 46-pixel
    // columns, with the menu in the close button's column.
    starSymbol(p, QPointF(field.right() - 20, field.center().y()), Colour::icon);
    downloadSymbol(p, QPointF(closeButton.x() - 92, toolbarMiddle));
    accountSymbol(p, QPointF(closeButton.x() - 46, toolbarMiddle));
    menuSymbol(p, QPointF(closeButton.x(), toolbarMiddle));
    hairline(p, QPointF(windowFrame.left(), toolbarBottom - 0.5), QPointF(windowFrame.right(), toolbarBottom - 0.5),
             QColor(0xd7, 0xd7, 0xdb));

    // The page: a research notebook with its sections on the left.
    constexpr double firstBaseline = 262;
    // The page text starts 60 pixels right of the navigation panel's edge at x 316.
    constexpr double pageLeft = 376;
    constexpr double navRight = 316;
    fill(p, QRectF(windowFrame.left(), toolbarBottom, navRight - windowFrame.left(), windowFrame.bottom() - toolbarBottom),
         QColor(0xf6, 0xf7, 0xf9));
    hairline(p, QPointF(navRight - 0.5, toolbarBottom), QPointF(navRight - 0.5, windowFrame.bottom()), QColor(0xe3, 0xe5, 0xea));
    // 0.8 pixels of extra spacing between the small capital letters.
    QFont sectionHeader = uiFont(12, QFont::Bold);
    sectionHeader.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    // Below the heading's line: small text beside large text would be read as one line.
    text(p, windowFrame.left() + 24, firstBaseline + lineSpacing / 2, QStringLiteral("NOTEBOOK"), sectionHeader, Colour::dim);
    // Five sections; the second is shown as open.
    constexpr const char* sections[] = {"Overview", "Field notes", "Methods", "Reading list", "Archive"};
    for (int i = 0; i < 5; ++i) {
        const bool open = i == 1;
        const QFont entry = uiFont(17, open ? QFont::DemiBold : QFont::Normal);
        // Halfway between document lines: for i = 0, 262 + 57 + 28.5 = 347.5.
        const double baseline = firstBaseline + lineSpacing * (i + 1) + lineSpacing / 2;
        const double middle = baseline - QFontMetricsF(entry).capHeight() / 2;
        if (open) {
            // The highlight is 40 pixels high, centred on the entry's capital letters.
            fill(p, QRectF(windowFrame.left() + 12, middle - 20, navRight - windowFrame.left() - 24, 40), QColor(0xe3, 0xed, 0xfd), 8);
        }
        text(p, windowFrame.left() + 24, baseline, QString::fromLatin1(sections[i]), entry, open ? ink : Colour::body);
    }
    // A short accent bar 52 pixels above the heading's baseline.
    fill(p, QRectF(pageLeft, firstBaseline - 52, 44, 4), Colour::accent, 2);
    drawLines(p, lines, pageLeft, firstBaseline);
    // Drawn after the lines; it measures them with the same fonts to decide whether it fits.
    drawTimelineFigure(p, lines, pageLeft, firstBaseline);
    const double footer = windowFrame.bottom() - 30;
    // The divider lies 30 pixels above the footer baseline, ending 50 pixels before the window's
    // right edge.
    hairline(p, QPointF(pageLeft, footer - 30), QPointF(windowFrame.right() - 50, footer - 30), QColor(0xe3, 0xe5, 0xea));
    drawFooter(p, pageLeft, footer);
}

// --- A code editor ---

namespace Syntax {
// Token colours drawCode uses on top of the shared palette.
const QColor comment(0x6e, 0x6d, 0x73);
const QColor keyword(0x1a, 0x5f, 0xb4);
const QColor type(0x81, 0x3d, 0x9c);
const QColor call(0x1d, 0x6e, 0x5c);
const QColor number(0xa3, 0x4a, 0x00);
const QColor string(0xc0, 0x1c, 0x28);
}  // namespace Syntax

bool isKeyword(const QString& word) {
    // Static, so the list is built once on first use.
    static const QStringList keywords = {
        QStringLiteral("func"),   QStringLiteral("let"),    QStringLiteral("var"),    QStringLiteral("try"),
        QStringLiteral("await"),  QStringLiteral("async"),  QStringLiteral("throws"), QStringLiteral("import"),
        QStringLiteral("return"), QStringLiteral("struct"), QStringLiteral("if"),     QStringLiteral("for"),
        QStringLiteral("in")};
    return keywords.contains(word);
}

QColor tokenColour(const QString& word, QChar next, QChar before) {
    // The checks run in order. Example: "Date" in "Date(" is coloured as a type, because the
    // capital-letter test comes before the call test. word must be non-empty; drawCode passes only
    // non-empty regex matches.
    if (isKeyword(word)) return Syntax::keyword;
    if (word.front().isDigit()) return Syntax::number;
    if (word.front().isUpper()) return Syntax::type;
    // A word followed by '(' or preceded by '.' counts as a call or member.
    if (next == u'(' || before == u'.') return Syntax::call;
    return Colour::heading;
}

// One line of source with simple highlighting: comments, keywords, type names, calls and
// string literals.
void drawCode(QPainter& p, double x, double baseline, const QString& line) {
    const QFont plain = codeFont(19);
    const QFont strong = codeFont(19, QFont::Bold);
    // The width of one character cell in the fixed-pitch font. A token's x is its character index
    // times this, so tokens keep their grid however they are split up.
    const double cell = advance(QStringLiteral("m"), plain);
    // Only whole-line comments are recognised; a line whose first non-blank characters are // is
    // painted in one colour.
    if (line.trimmed().startsWith(QStringLiteral("//"))) {
        text(p, x, baseline, line, plain, Syntax::comment);
        return;
    }
    // Alternatives in order: a string from a quote to the next quote (or to the end of an unclosed
    // line), an identifier, a run of digits, or any single character.
    static const QRegularExpression token(QStringLiteral(R"("[^"]*"?|[A-Za-z_][A-Za-z0-9_]*|[0-9]+|.)"));
    for (auto it = token.globalMatch(line); it.hasNext();) {
        const auto match = it.next();
        const QString piece = match.captured();
        const qsizetype at = match.capturedStart();
        // Example: if the cell were 11 pixels, a token at index 4 would start 44 pixels right of
        // x.
        const double left = x + cell * static_cast<double>(at);
        // The whole string, quotes included, is one piece in the string colour.
        if (piece.front() == u'"') {
            text(p, left, baseline, piece, plain, Syntax::string);
        } else if (piece.front().isLetterOrNumber() || piece.front() == u'_') {
            // The characters just after and before the word, or a null QChar at either end of the
            // line.
            const QChar next = at + piece.size() < line.size() ? line[at + piece.size()] : QChar();
            const QChar before = at > 0 ? line[at - 1] : QChar();
            // Keywords are bold as well as coloured.
            text(p, left, baseline, piece, isKeyword(piece) ? strong : plain, tokenColour(piece, next, before));
        } else if (!piece.front().isSpace()) {
            text(p, left, baseline, piece, plain, Colour::heading);
        }
    }
}

// The language of the open file, and how the files around it are named.
struct Language {
    // All four texts are Latin-1 and converted with fromLatin1.
    const char* suffix;
    const char* name;
    const char* manifest;  // the project's build file
    const char* preamble;  // the first line of code in every file
};
// The first entry is the default when the title has no known suffix.
constexpr Language languages[] = {{".swift", "Swift", "Package.swift", "import Foundation"},
                                  {".cpp", "C++", "meson.build", "#include <string>"}};

void drawCodeWindow(QPainter& p, const QString& title, const QStringList& lines) {
    // lines holds the project name first, the build status last and the code in between. One line
    // gives only a project; two give a project and a status; five give three code lines. An empty
    // list uses the title as the project.
    const QString project = lines.isEmpty() ? title : lines.front();
    const QString status = lines.size() > 1 ? lines.back() : QString();
    const QStringList code = lines.size() > 2 ? lines.mid(1, lines.size() - 2) : QStringList();
    // A title naming a source file shows that file; a bare name is a type of the sample's Swift code.
    const Language* language = &languages[0];
    // Picks the entry whose suffix ends the title; otherwise the Swift default stays.
    for (const Language& known : languages) {
        if (title.endsWith(QLatin1String(known.suffix))) language = &known;
    }
    const QString suffix = QString::fromLatin1(language->suffix);
    // "Timeline" becomes "Timeline.swift"; "main.cpp" is kept as it is.
    const QString file = title.endsWith(suffix) ? title : title + suffix;
    const QString neighbour = QStringLiteral("HistorySearch") + suffix;

    drawWindow(p);
    // A header bar 54 pixels high across the whole window, y 70 to 124.
    fill(p, QRectF(windowFrame.left(), windowFrame.top(), windowFrame.width(), headerBottom - windowFrame.top()),
         Colour::headerBar);
    hairline(p, QPointF(windowFrame.left(), headerBottom - 0.5), QPointF(windowFrame.right(), headerBottom - 0.5));

    // The header bar: the panel toggle and the run button, the project's bar with the build's
    // outcome in the middle, search, the bottom panel, the menu and the close button.
    sidebarSymbol(p, QPointF(windowFrame.left() + 28, headerMiddle));
    // A 62-pixel split button: play at the left, a divider at 38.5 pixels, the chevron at the
    // right.
    const QRectF run(windowFrame.left() + 56, headerMiddle - 16, 62, 32);
    fill(p, run, Colour::button, 8);
    playSymbol(p, QPointF(run.left() + 19, run.center().y()));
    hairline(p, QPointF(run.left() + 38.5, run.top() + 7), QPointF(run.left() + 38.5, run.bottom() - 7), QColor(0xc4, 0xc4, 0xc4));
    chevronDown(p, QPointF(run.right() - 12, run.center().y()), Colour::icon, 4);

    // The project bar spans x 400 to 1040.
    const QRectF bar(400, headerMiddle - 16, 640, 32);
    fill(p, bar, Colour::button, 8);
    const QFont projectFont = uiFont(15, QFont::DemiBold);
    text(p, bar.left() + 16, baselineCentring(bar.center().y(), projectFont), project, projectFont, Colour::heading);
    if (!status.isEmpty()) {
        const QFont statusFont = uiFont(15);
        // The status is right-aligned 16 pixels inside the bar; the success mark sits 16 pixels
        // left of the text's start.
        const double statusLeft = bar.right() - 16 - advance(status, statusFont);
        successSymbol(p, QPointF(statusLeft - 16, bar.center().y()));
        text(p, statusLeft, baselineCentring(bar.center().y(), statusFont), status, statusFont, Colour::body);
    }
    // Search, bottom panel and menu take the columns 138, 92 and 46 pixels left of the close
    // button.
    magnifier(p, QPointF(closeButton.x() - 138, headerMiddle));
    bottomPanelSymbol(p, QPointF(closeButton.x() - 92, headerMiddle));
    menuSymbol(p, QPointF(closeButton.x() - 46, headerMiddle));
    closeSymbol(p, closeButton, Colour::button);

    // The project tree.
    fill(p, QRectF(windowFrame.left(), headerBottom, sidebarRight - windowFrame.left(), windowFrame.bottom() - headerBottom),
         Colour::sidebar);
    // The sidebar's divider, half a pixel inside its edge.
    hairline(p, QPointF(sidebarRight - 0.5, headerBottom), QPointF(sidebarRight - 0.5, windowFrame.bottom()));
    // The switcher row centre is at y 146: a selected folder tab, search and an outlined diamond.
    constexpr double switcherMiddle = headerBottom + 22;
    fill(p, QRectF(windowFrame.left() + 12, switcherMiddle - 14, 40, 28), Colour::selection, 6);
    folderSymbol(p, QPointF(windowFrame.left() + 32, switcherMiddle), Colour::icon);
    magnifier(p, QPointF(windowFrame.left() + 78, switcherMiddle), Colour::faintIcon);
    p.setPen(stroke(Colour::faintIcon, 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawPolygon(QPolygonF({QPointF(windowFrame.left() + 124, switcherMiddle - 8), QPointF(windowFrame.left() + 132, switcherMiddle),
                             QPointF(windowFrame.left() + 124, switcherMiddle + 8), QPointF(windowFrame.left() + 116, switcherMiddle)}));

    // One row of the project tree; depth sets the indent, kind the icon.
    struct Entry {
        QString name;
        int depth;
        enum { folder, openFolder, source, other } kind;
    };
    // The open file is the third row. If the project or another row has the same name as the file,
    // each matching row is highlighted too, since the highlight checks only the name.
    const Entry entries[] = {{project, 0, Entry::openFolder},
                             {QStringLiteral("Sources"), 1, Entry::openFolder},
                             {file, 2, Entry::source},
                             {neighbour, 2, Entry::source},
                             {QStringLiteral("TimelineView") + suffix, 2, Entry::source},
                             {QStringLiteral("Tests"), 1, Entry::folder},
                             {QStringLiteral("Resources"), 1, Entry::folder},
                             {QString::fromLatin1(language->manifest), 1, Entry::source},
                             {QStringLiteral("README.md"), 1, Entry::other}};
    // Rows are 34 pixels apart from y 194, so the ninth row is centred at 466.
    double middle = headerBottom + 70;
    for (const Entry& entry : entries) {
        // 20 pixels of indent per level: depth 2 starts at x 142.
        const double left = windowFrame.left() + 22 + 20 * entry.depth;
        if (entry.name == file) {
            fill(p, QRectF(windowFrame.left() + 8, middle - 15, sidebarRight - windowFrame.left() - 16, 30), Colour::selection, 6);
        }
        // Folders get an expander and a folder icon; source files and other files get only their
        // icon.
        switch (entry.kind) {
        case Entry::folder:
        case Entry::openFolder:
            expander(p, QPointF(left, middle), entry.kind == Entry::openFolder);
            folderSymbol(p, QPointF(left + 20, middle), Colour::faintIcon);
            break;
        case Entry::source: sourceFileSymbol(p, QPointF(left + 20, middle)); break;
        case Entry::other: documentSymbol(p, QPointF(left + 20, middle), Colour::faintIcon); break;
        }
        // Only the project row (depth 0) is bold; names start 36 pixels right of the row's left
        // edge.
        const QFont font = uiFont(16, entry.depth == 0 ? QFont::DemiBold : QFont::Normal);
        text(p, left + 36, baselineCentring(middle, font), entry.name, font, Colour::heading);
        middle += 34;
    }

    // The editor: its tabs, the source with line numbers, the status line.
    constexpr double tabsBottom = headerBottom + 44;
    // The tab strip spans y 124 to 168 over the editor area.
    fill(p, QRectF(sidebarRight, headerBottom, windowFrame.right() - sidebarRight, tabsBottom - headerBottom), Colour::headerBar);
    hairline(p, QPointF(sidebarRight, tabsBottom - 0.5), QPointF(windowFrame.right(), tabsBottom - 0.5));
    const QFont tabFont = uiFont(15);
    // The icon, a 24-pixel gap and the name are centred together in the tab area; only the open
    // tab gets a background and a close cross.
    const auto tab = [&](const QRectF& area, const QString& name, bool open) {
        if (open) fill(p, area, Colour::button, 7);
        const double textWidth = advance(name, tabFont);
        const double start = area.center().x() - (textWidth + 24) / 2;
        sourceFileSymbol(p, QPointF(start + 7, area.center().y()));
        text(p, start + 24, baselineCentring(area.center().y(), tabFont), name, tabFont, open ? Colour::heading : Colour::dim);
        if (open) crossSymbol(p, QPointF(area.right() - 18, area.center().y()), 4, Colour::icon, 1.6);
    };
    // (1360 - 380 - 24) / 2 = 478 pixels each, with 8-pixel gaps.
    const double tabWidth = (windowFrame.right() - sidebarRight - 24) / 2;
    tab(QRectF(sidebarRight + 8, headerBottom + 6, tabWidth, 32), file, true);
    tab(QRectF(sidebarRight + 16 + tabWidth, headerBottom + 6, tabWidth, 32), neighbour, false);

    // Seven header lines: a comment block naming the file and project, a blank line, the preamble
    // and another blank line.
    QStringList source = {QStringLiteral("//"), QStringLiteral("//  ") + file, QStringLiteral("//  ") + project,
                          QStringLiteral("//"), QString(), QString::fromLatin1(language->preamble), QString()};
    // 7: the first code line has index 7 and shows line number 8.
    const qsizetype firstOwn = source.size();
    source += code;
    // A blank last line after the code.
    source += QString();

    // The status bar fills y 806 to the window's bottom at 840.
    constexpr double statusTop = 806;
    const QFont numbers = codeFont(15);
    // The first baseline is 168 + 40 = 208, and each line is 31 pixels below the last.
    constexpr double lineHeight = 31;
    const double codeLeft = sidebarRight + 74;
    double baseline = tabsBottom + 40;
    // Lines are not counted against the space; the status bar drawn after the loop covers any line
    // that reaches it, and the clip hides anything past the window.
    for (qsizetype i = 0; i < source.size(); ++i) {
        // Highlights the second code line (line number 9) only when there are at least two code
        // lines; the band reaches from 22 pixels above its baseline.
        if (i == firstOwn + 1 && code.size() > 1) {
            fill(p, QRectF(sidebarRight, baseline - 22, windowFrame.right() - sidebarRight, lineHeight), QColor(0xf2, 0xf6, 0xfc));
        }
        const QString number = QString::number(i + 1);
        // Numbers are right-aligned at x 430, 24 pixels before the code column at 454.
        text(p, sidebarRight + 50 - advance(number, numbers), baseline, number, numbers, QColor(0x9a, 0x9a, 0xa0));
        drawCode(p, codeLeft, baseline, source[i]);
        baseline += lineHeight;
    }

    fill(p, QRectF(sidebarRight, statusTop, windowFrame.right() - sidebarRight, windowFrame.bottom() - statusTop), Colour::sidebar);
    hairline(p, QPointF(sidebarRight, statusTop + 0.5), QPointF(windowFrame.right(), statusTop + 0.5));
    // The footer and position text share a baseline centred in the status bar.
    const double statusBaseline = baselineCentring((statusTop + windowFrame.bottom()) / 2, uiFont(14));
    drawFooter(p, sidebarRight + 18, statusBaseline);
    // firstOwn + 2 = 9, the number of the highlighted line. Example: "Swift", five spaces, then
    // "Ln 9, Col 5".
    const QString position = QStringLiteral("%1     Ln %2, Col 5").arg(QString::fromLatin1(language->name)).arg(firstOwn + 2);
    text(p, windowFrame.right() - 18 - advance(position, uiFont(14)), statusBaseline, position, uiFont(14), Colour::dim);
}

// An exact string comparison with the sample's translated name.
bool is(const QString& app, const SampleApps::App& sample) { return app == SampleApps::text(sample.name); }

}  // namespace

QImage draw(const QString& app, const QString& title, const QStringList& lines, const QString& address, const QString& clock) {
    QImage picture(width, height, QImage::Format_ARGB32_Premultiplied);
    // If the image could not be allocated, the null image is returned as it is.
    if (picture.isNull()) return picture;
    // Filled black first so no uninitialised pixels remain.
    picture.fill(Qt::black);
    QPainter p(&picture);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    drawWallpaper(p);
    drawTopBar(p, clock);
    // Only the browser has square bottom corners, so the outline receives the opposite of this
    // flag.
    const bool browser = is(app, SampleApps::browser);
    if (browser) drawBrowserWindow(p, title, lines, address);
    else if (is(app, SampleApps::codeEditor)) drawCodeWindow(p, title, lines);
    else drawDocumentWindow(p, app, title, lines);
    drawWindowOutline(p, !browser);
    return picture;
}

std::shared_ptr<ScreenImage> screenImage(const QImage& picture) {
    // Converts only when the picture is in another format.
    const QImage pixels = picture.format() == QImage::Format_ARGB32_Premultiplied
                              ? picture
                              : picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    auto image = std::make_shared<ScreenImage>();
    image->width = pixels.width();
    image->height = pixels.height();
    // Rows keep Qt's line length, padding included, so consumers must step by stride, not width
    // times 4.
    image->stride = static_cast<std::size_t>(pixels.bytesPerLine());
    // A 32-bit ARGB pixel lies in memory as blue, green, red, alpha on little-endian machines,
    // the order of a screen grab.
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN);
    // stride times height bytes, the same layout as the QImage data.
    image->pixels.resize(image->stride * static_cast<std::size_t>(image->height));
    // A zero-sized picture leaves the buffer empty and skips the copy; otherwise all rows are
    // copied in one block.
    if (!image->pixels.empty()) std::memcpy(image->pixels.data(), pixels.constBits(), image->pixels.size());
    return image;
}

}  // namespace quillory::FixtureImage
