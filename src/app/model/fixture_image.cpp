#include "app/model/fixture_image.h"

#include <QFont>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRegularExpression>

#include <cstring>

namespace quillory::FixtureImage {
namespace {

// Where the window lies and where its toolbar ends; the layout below was first drawn with the
// origin at the bottom-left, so some positions read as a distance from the bottom edge.
const QRectF windowFrame(80, 80, 1280, 755);
constexpr double toolbarBottom = 148;
constexpr double sidebarRight = 300;
constexpr double linesLeft = 358;

// The top of the picture for a position measured from its bottom edge.
constexpr double fromBottom(double y) { return height - y; }

namespace Colour {
const QColor ink(0x1d, 0x1d, 0x1f);
const QColor body(0x2c, 0x2c, 0x2e);
const QColor secondary(0x6e, 0x6e, 0x73);
const QColor tertiary(0x8e, 0x8e, 0x93);
const QColor hairline(0xd4, 0xd4, 0xd8);
const QColor toolbar(0xee, 0xee, 0xf0);
const QColor sidebar(0xf3, 0xf3, 0xf5);
const QColor field(0xe2, 0xe2, 0xe6);
const QColor icon(0x5f, 0x5f, 0x66);
const QColor accentBlue(0x1f, 0x6f, 0xeb);
}  // namespace Colour

QFont uiFont(int pixels, QFont::Weight weight = QFont::Normal) {
    QFont font(QString::fromLatin1(uiFamily));
    font.setPixelSize(pixels);
    font.setWeight(weight);
    // Hinting follows the machine's settings; without it glyphs land the same everywhere.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::StyleStrategy(QFont::PreferAntialias | QFont::NoSubpixelAntialias));
    return font;
}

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
    p.setFont(font);
    p.setPen(colour);
    p.drawText(QPointF(x, baseline), s);
}

// The baseline that puts the bottom of the text's line box at `bottom`.
double baselineAbove(double bottom, const QFont& font) { return bottom - QFontMetricsF(font).descent(); }

// The baseline that centres capital letters on `middle`.
double baselineCentring(double middle, const QFont& font) { return middle + QFontMetricsF(font).capHeight() / 2; }

double advance(const QString& s, const QFont& font) { return QFontMetricsF(font).horizontalAdvance(s); }

void fill(QPainter& p, const QRectF& r, const QBrush& brush, double radius = 0) {
    p.setPen(Qt::NoPen);
    p.setBrush(brush);
    if (radius > 0) p.drawRoundedRect(r, radius, radius);
    else p.drawRect(r);
}

void hairline(QPainter& p, QPointF from, QPointF to, const QColor& colour = Colour::hairline) {
    p.setPen(QPen(colour, 1));
    p.drawLine(from, to);
}

QPen stroke(const QColor& colour, double width = 1.8) {
    return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// --- Small symbols, drawn around a centre so that toolbars can line them up ---

void sidebarSymbol(QPainter& p, QPointF c, const QColor& colour = Colour::icon) {
    p.setPen(stroke(colour, 1.6));
    p.setBrush(Qt::NoBrush);
    const QRectF box(c.x() - 10, c.y() - 8, 20, 16);
    p.drawRoundedRect(box, 3, 3);
    p.drawLine(QPointF(c.x() - 3, box.top()), QPointF(c.x() - 3, box.bottom()));
}

void chevron(QPainter& p, QPointF c, bool left, const QColor& colour) {
    p.setPen(stroke(colour, 2.2));
    const double d = left ? 1 : -1;
    p.drawPolyline(QPolygonF({QPointF(c.x() + 4 * d, c.y() - 8), QPointF(c.x() - 4 * d, c.y()),
                              QPointF(c.x() + 4 * d, c.y() + 8)}));
}

void magnifier(QPainter& p, QPointF c, const QColor& colour) {
    p.setPen(stroke(colour, 1.8));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(c.x() - 2, c.y() - 2), 5.5, 5.5);
    p.drawLine(QPointF(c.x() + 2, c.y() + 2), QPointF(c.x() + 7, c.y() + 7));
}

void composeSymbol(QPainter& p, QPointF c) {
    p.setPen(stroke(Colour::icon, 1.6));
    p.setBrush(Qt::NoBrush);
    QPainterPath box;
    box.moveTo(c.x() + 1, c.y() - 9);
    box.lineTo(c.x() - 7, c.y() - 9);
    box.quadTo(c.x() - 10, c.y() - 9, c.x() - 10, c.y() - 6);
    box.lineTo(c.x() - 10, c.y() + 7);
    box.quadTo(c.x() - 10, c.y() + 10, c.x() - 7, c.y() + 10);
    box.lineTo(c.x() + 6, c.y() + 10);
    box.quadTo(c.x() + 9, c.y() + 10, c.x() + 9, c.y() + 7);
    box.lineTo(c.x() + 9, c.y() - 1);
    p.drawPath(box);
    p.drawLine(QPointF(c.x() - 3, c.y() + 3), QPointF(c.x() + 9, c.y() - 9));
}

void checklistSymbol(QPainter& p, QPointF c) {
    p.setPen(stroke(Colour::icon, 1.6));
    p.setBrush(Qt::NoBrush);
    for (int row = 0; row < 3; ++row) {
        const double y = c.y() - 7 + row * 7;
        p.drawEllipse(QPointF(c.x() - 7, y), 2.2, 2.2);
        p.drawLine(QPointF(c.x() - 2, y), QPointF(c.x() + 10, y));
    }
}

void tableSymbol(QPainter& p, QPointF c) {
    p.setPen(stroke(Colour::icon, 1.6));
    p.setBrush(Qt::NoBrush);
    const QRectF box(c.x() - 10, c.y() - 8, 20, 16);
    p.drawRoundedRect(box, 3, 3);
    p.drawLine(QPointF(box.left(), c.y() - 2), QPointF(box.right(), c.y() - 2));
    p.drawLine(QPointF(c.x(), c.y() - 2), QPointF(c.x(), box.bottom()));
}

void folderSymbol(QPainter& p, QPointF c, const QColor& colour) {
    p.setPen(stroke(colour, 1.5));
    p.setBrush(Qt::NoBrush);
    QPainterPath path;
    path.moveTo(c.x() - 9, c.y() + 6);
    path.lineTo(c.x() - 9, c.y() - 6);
    path.lineTo(c.x() - 3, c.y() - 6);
    path.lineTo(c.x() - 1, c.y() - 4);
    path.lineTo(c.x() + 9, c.y() - 4);
    path.lineTo(c.x() + 9, c.y() + 6);
    path.closeSubpath();
    p.drawPath(path);
}

void lockSymbol(QPainter& p, QPointF c, const QColor& colour) {
    fill(p, QRectF(c.x() - 5, c.y() - 1, 10, 8), colour, 1.5);
    p.setPen(stroke(colour, 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(c.x() - 3.5, c.y() - 7, 7, 10), 0, 180 * 16);
}

void plusSymbol(QPainter& p, QPointF c) {
    p.setPen(stroke(Colour::icon, 1.8));
    p.drawLine(QPointF(c.x() - 7, c.y()), QPointF(c.x() + 7, c.y()));
    p.drawLine(QPointF(c.x(), c.y() - 7), QPointF(c.x(), c.y() + 7));
}

void shareSymbol(QPainter& p, QPointF c) {
    p.setPen(stroke(Colour::icon, 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF({QPointF(c.x() - 4, c.y() - 3), QPointF(c.x() - 8, c.y() - 3),
                              QPointF(c.x() - 8, c.y() + 9), QPointF(c.x() + 8, c.y() + 9),
                              QPointF(c.x() + 8, c.y() - 3), QPointF(c.x() + 4, c.y() - 3)}));
    p.drawLine(QPointF(c.x(), c.y() + 3), QPointF(c.x(), c.y() - 10));
    p.drawPolyline(QPolygonF({QPointF(c.x() - 4, c.y() - 6), QPointF(c.x(), c.y() - 10),
                              QPointF(c.x() + 4, c.y() - 6)}));
}

void tabsSymbol(QPainter& p, QPointF c) {
    p.setPen(stroke(Colour::icon, 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(c.x() - 9, c.y() - 5, 14, 13), 2.5, 2.5);
    p.drawPolyline(QPolygonF({QPointF(c.x() - 5, c.y() - 9), QPointF(c.x() + 9, c.y() - 9),
                              QPointF(c.x() + 9, c.y() + 4)}));
}

void inspectorSymbol(QPainter& p, QPointF c) {
    p.setPen(stroke(Colour::icon, 1.6));
    p.setBrush(Qt::NoBrush);
    const QRectF box(c.x() - 10, c.y() - 8, 20, 16);
    p.drawRoundedRect(box, 3, 3);
    p.drawLine(QPointF(c.x() + 3, box.top()), QPointF(c.x() + 3, box.bottom()));
}

void playSymbol(QPainter& p, QPointF c) {
    p.setPen(Qt::NoPen);
    p.setBrush(Colour::icon);
    p.drawPolygon(QPolygonF({QPointF(c.x() - 6, c.y() - 9), QPointF(c.x() + 8, c.y()), QPointF(c.x() - 6, c.y() + 9)}));
}

void stopSymbol(QPainter& p, QPointF c) { fill(p, QRectF(c.x() - 7, c.y() - 7, 14, 14), Colour::icon, 2); }

void successSymbol(QPainter& p, QPointF c) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x34, 0xa8, 0x53));
    p.drawEllipse(c, 8, 8);
    p.setPen(stroke(Qt::white, 2));
    p.drawPolyline(QPolygonF({QPointF(c.x() - 4, c.y()), QPointF(c.x() - 1, c.y() + 3), QPointF(c.x() + 4, c.y() - 3)}));
}

// A source file's badge: an orange rounded square with a white mark.
void sourceFileSymbol(QPainter& p, QPointF c) {
    fill(p, QRectF(c.x() - 7, c.y() - 8, 14, 16), QColor(0xf0, 0x8a, 0x24), 3);
    p.setPen(stroke(Qt::white, 1.6));
    p.drawPolyline(QPolygonF({QPointF(c.x() - 3, c.y() - 2), QPointF(c.x() + 3, c.y() + 1), QPointF(c.x() - 3, c.y() + 4)}));
}

void projectSymbol(QPainter& p, QPointF c) {
    fill(p, QRectF(c.x() - 8, c.y() - 9, 16, 18), QColor(0x2f, 0x7c, 0xf6), 3);
    fill(p, QRectF(c.x() - 4, c.y() - 4, 8, 2), Qt::white);
    fill(p, QRectF(c.x() - 4, c.y(), 8, 2), Qt::white);
    fill(p, QRectF(c.x() - 4, c.y() + 4, 5, 2), Qt::white);
}

// --- The desktop and the window around every application ---

void drawDesktop(QPainter& p, const QString& app) {
    QLinearGradient sky(0, 0, width * 0.35, height);
    sky.setColorAt(0, QColor(0x3b, 0x50, 0x5e));
    sky.setColorAt(1, QColor(0x24, 0x30, 0x39));
    fill(p, QRectF(0, 0, width, height), sky);
    QRadialGradient glow(QPointF(width * 0.78, height * 0.1), width * 0.6);
    glow.setColorAt(0, QColor(0x7f, 0xa7, 0xbd, 70));
    glow.setColorAt(1, QColor(0x7f, 0xa7, 0xbd, 0));
    fill(p, QRectF(0, 0, width, height), glow);

    // The top panel with the front application's menus.
    fill(p, QRectF(0, 0, width, 46), QColor(0x16, 0x1c, 0x21));
    const QFont menu = uiFont(16, QFont::Medium);
    const QFont front = uiFont(16, QFont::Bold);
    const double menuBaseline = baselineAbove(fromBottom(866), menu);
    text(p, 30, menuBaseline, app, front, Qt::white);
    text(p, 30 + advance(app, front), menuBaseline, QStringLiteral("     File     Edit     View     Window     Help"), menu,
         Qt::white);

    // Network and battery, as a panel shows them.
    const QPointF wifi(1338, 25);
    p.setPen(stroke(Qt::white, 2));
    p.setBrush(Qt::NoBrush);
    for (int ring = 1; ring <= 2; ++ring) {
        const double r = ring * 5.5;
        p.drawArc(QRectF(wifi.x() - r, wifi.y() - r, 2 * r, 2 * r), 45 * 16, 90 * 16);
    }
    fill(p, QRectF(wifi.x() - 1.5, wifi.y() - 1.5, 3, 3), Qt::white, 1.5);
    p.setPen(stroke(QColor(255, 255, 255, 220), 1.5));
    p.drawRoundedRect(QRectF(1366, 16, 26, 13), 3, 3);
    fill(p, QRectF(1369, 19, 17, 7), Qt::white, 1.5);
    fill(p, QRectF(1393, 20, 2, 5), QColor(255, 255, 255, 220), 1);
}

QPainterPath windowShape() {
    QPainterPath shape;
    shape.addRoundedRect(windowFrame, 12, 12);
    return shape;
}

// A soft shadow, the window's body and its toolbar with the three window buttons; everything
// drawn after this is clipped to the window.
void drawWindow(QPainter& p, const QColor& bodyColour) {
    p.setPen(Qt::NoPen);
    for (int i = 16; i >= 1; --i) {
        p.setBrush(QColor(0, 0, 0, 5));
        p.drawRoundedRect(windowFrame.adjusted(-i, -i + 10, i, i + 10), 12 + i, 12 + i);
    }
    fill(p, windowFrame, bodyColour, 12);
    p.setClipPath(windowShape());
    fill(p, QRectF(windowFrame.left(), windowFrame.top(), windowFrame.width(), toolbarBottom - windowFrame.top()),
         Colour::toolbar);
    hairline(p, QPointF(windowFrame.left(), toolbarBottom - 0.5), QPointF(windowFrame.right(), toolbarBottom - 0.5));

    const QColor buttons[] = {QColor(0xff, 0x5f, 0x57), QColor(0xfe, 0xbc, 0x2e), QColor(0x28, 0xc8, 0x40)};
    for (int i = 0; i < 3; ++i) {
        const QPointF centre(106.5 + 24 * i, 114);
        p.setPen(QPen(buttons[i].darker(125), 1));
        p.setBrush(buttons[i]);
        p.drawEllipse(centre, 6.5, 6.5);
    }
}

void drawWindowOutline(QPainter& p) {
    p.setClipping(false);
    p.setPen(QPen(QColor(0, 0, 0, 60), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(windowFrame.adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

void drawFooter(QPainter& p, double left, double bottom) {
    const QFont small = uiFont(14);
    text(p, left, baselineAbove(bottom, small),
         QStringLiteral("Fictional sample content \u2022 Quillory development fixture"), small, Colour::secondary);
}

// The baseline of line i of a document, the heading being line 0; lines are 57 pixels apart.
double lineBaseline(int i, double shift, const QFont& font) { return baselineAbove(fromBottom(659 - 57 * i) + shift, font); }

QFont headingFont() { return uiFont(33, QFont::DemiBold); }
QFont paragraphFont() { return uiFont(21); }

void drawLines(QPainter& p, const QStringList& lines, double shift) {
    for (int i = 0; i < lines.size(); ++i) {
        const QFont font = i == 0 ? headingFont() : paragraphFont();
        text(p, linesLeft, lineBaseline(i, shift, font), lines[i], font, i == 0 ? Colour::ink : Colour::body);
    }
}

// The folders of a notes sidebar; the third is the one open.
constexpr const char* folders[] = {"All notes", "Personal", "Projects", "Research", "Archive"};
constexpr int openFolder = 2;

// The header shares the heading's baseline and the rows run at half the rhythm of the
// document's lines, every other one on a paragraph's baseline: no sidebar text then straddles
// a line of the document, which would make text recognition read the two as one skewed line.
void drawFolderList(QPainter& p, double shift, const QColor& selection, bool withSymbols) {
    constexpr double rowHeight = 57.0 / 2;
    const double firstRow = lineBaseline(1, shift, paragraphFont()) - rowHeight;
    QFont header = uiFont(12, QFont::DemiBold);
    header.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    text(p, 104, lineBaseline(0, shift, headingFont()), QStringLiteral("SAMPLE WORKSPACE"), header, Colour::tertiary);
    for (int i = 0; i < 5; ++i) {
        const bool open = i == openFolder;
        const QFont entry = uiFont(17, open ? QFont::DemiBold : QFont::Normal);
        const double baseline = firstRow + rowHeight * i;
        const double middle = baseline - QFontMetricsF(entry).capHeight() / 2;
        if (open) fill(p, QRectF(90, middle - 13, sidebarRight - 100, 26), selection, 6);
        const double left = withSymbols ? 128 : 104;
        if (withSymbols) folderSymbol(p, QPointF(111, middle), open ? QColor(0x9a, 0x8a, 0x5c) : QColor(0xa4, 0xa4, 0xaa));
        text(p, left, baseline, QString::fromLatin1(folders[i]), entry, Colour::ink);
    }
}

// --- A document window: a notes application and any application without a look of its own ---

void drawDocumentWindow(QPainter& p, const QString& title, const QStringList& lines) {
    drawWindow(p, Qt::white);
    sidebarSymbol(p, QPointF(200, 114));
    const QFont titleFont = uiFont(19, QFont::Medium);
    text(p, 485, baselineCentring(114, titleFont), title, titleFont, QColor(0x3a, 0x3a, 0x3c));
    checklistSymbol(p, QPointF(1005, 114));
    tableSymbol(p, QPointF(1048, 114));
    composeSymbol(p, QPointF(1091, 114));
    const QRectF search(1130, 98, 210, 32);
    fill(p, search, Colour::field, 8);
    magnifier(p, QPointF(search.left() + 18, 114), Colour::tertiary);

    fill(p, QRectF(windowFrame.left(), toolbarBottom, sidebarRight - windowFrame.left(), windowFrame.bottom() - toolbarBottom),
         Colour::sidebar);
    fill(p, QRectF(sidebarRight, toolbarBottom, 1, windowFrame.bottom() - toolbarBottom), Colour::hairline);
    drawFolderList(p, 0, QColor(0xfb, 0xe4, 0x96), true);
    drawLines(p, lines, 0);
    drawFooter(p, 360, fromBottom(99));
}

// --- A web browser ---

// An illustration beside the article, when its lines leave room for one: three screenshots
// in a row over a timeline, the middle one chosen.
void drawTimelineFigure(QPainter& p, const QStringList& lines, double shift) {
    const QRectF card(980, lineBaseline(0, shift, headingFont()) - 26, 320, 236);
    for (int i = 0; i < lines.size(); ++i) {
        if (linesLeft + advance(lines[i], i == 0 ? headingFont() : paragraphFont()) > card.left() - 32) return;
    }
    p.setPen(QPen(QColor(0xe1, 0xe4, 0xea), 1));
    p.setBrush(QColor(0xf4, 0xf6, 0xf9));
    p.drawRoundedRect(card, 12, 12);
    const QColor accents[] = {QColor(0x8f, 0xb3, 0xe8), Colour::accentBlue, QColor(0xa9, 0xc9, 0x9a)};
    const double timeline = card.bottom() - 48;
    p.setPen(QPen(QColor(0xc8, 0xcd, 0xd6), 2));
    p.drawLine(QPointF(card.left() + 24, timeline), QPointF(card.right() - 24, timeline));
    for (int i = 0; i < 3; ++i) {
        const QRectF shot(card.left() + 20 + i * 98, card.top() + 28, 84, 108);
        const bool chosen = i == 1;
        p.setPen(QPen(chosen ? Colour::accentBlue : QColor(0xd5, 0xd9, 0xe0), chosen ? 2 : 1));
        p.setBrush(Qt::white);
        p.drawRoundedRect(shot, 6, 6);
        fill(p, QRectF(shot.left() + 8, shot.top() + 10, shot.width() - 16, 16), accents[i], 3);
        for (int row = 0; row < 4; ++row) {
            const double w = (shot.width() - 16) * (row % 2 == 0 ? 0.9 : 0.62);
            fill(p, QRectF(shot.left() + 8, shot.top() + 38 + row * 15, w, 6), QColor(0xdc, 0xe0, 0xe6), 3);
        }
        p.setPen(QPen(Qt::white, 2));
        p.setBrush(chosen ? Colour::accentBlue : QColor(0xb0, 0xb7, 0xc3));
        p.drawEllipse(QPointF(shot.center().x(), timeline), chosen ? 7 : 5, chosen ? 7 : 5);
    }
}

void drawBrowserWindow(QPainter& p, const QString& title, const QStringList& lines, const QString& address) {
    drawWindow(p, Qt::white);
    sidebarSymbol(p, QPointF(200, 114));
    chevron(p, QPointF(246, 114), true, Colour::icon);
    chevron(p, QPointF(280, 114), false, QColor(0xb4, 0xb4, 0xba));

    const QRectF field(440, 96, 560, 36);
    fill(p, field, Colour::field, 9);
    const QFont addressFont = uiFont(16);
    const QString shown = address.isEmpty() ? title : QString(address).remove(QRegularExpression(QStringLiteral("^https?://")));
    const double textWidth = advance(shown, addressFont);
    const double start = field.center().x() - (textWidth + 20) / 2;
    lockSymbol(p, QPointF(start + 5, field.center().y()), Colour::secondary);
    text(p, start + 20, baselineCentring(field.center().y(), addressFont), shown, addressFont, Colour::ink);
    shareSymbol(p, QPointF(1256, 114));
    plusSymbol(p, QPointF(1292, 114));
    tabsSymbol(p, QPointF(1328, 114));

    // Tabs: the open page and one behind it.
    constexpr double tabsBottom = 186;
    fill(p, QRectF(windowFrame.left(), toolbarBottom, windowFrame.width(), tabsBottom - toolbarBottom), QColor(0xdf, 0xdf, 0xe3));
    const QRectF openTab(windowFrame.left(), toolbarBottom, 520, tabsBottom - toolbarBottom);
    fill(p, openTab, Colour::toolbar);
    const QFont tabFont = uiFont(15, QFont::Medium);
    const double tabMiddle = openTab.center().y();
    fill(p, QRectF(openTab.center().x() - advance(title, tabFont) / 2 - 26, tabMiddle - 8, 16, 16), Colour::accentBlue, 4);
    text(p, openTab.center().x() - advance(title, tabFont) / 2, baselineCentring(tabMiddle, tabFont), title, tabFont,
         Colour::ink);
    const QFont otherTab = uiFont(15);
    const QString startPage = QStringLiteral("Start Page");
    text(p, openTab.right() + 260 - advance(startPage, otherTab) / 2, baselineCentring(tabMiddle, otherTab), startPage,
         otherTab, Colour::secondary);
    hairline(p, QPointF(openTab.right(), toolbarBottom), QPointF(openTab.right(), tabsBottom));
    hairline(p, QPointF(windowFrame.left(), tabsBottom - 0.5), QPointF(windowFrame.right(), tabsBottom - 0.5));

    // The page: a notebook site with its sections on the left.
    constexpr double shift = 26;
    fill(p, QRectF(windowFrame.left(), tabsBottom, sidebarRight - windowFrame.left(), windowFrame.bottom() - tabsBottom),
         QColor(0xf7, 0xf8, 0xfa));
    fill(p, QRectF(sidebarRight, tabsBottom, 1, windowFrame.bottom() - tabsBottom), QColor(0xe3, 0xe5, 0xea));
    drawFolderList(p, shift, QColor(0xe3, 0xed, 0xfd), false);
    fill(p, QRectF(linesLeft, fromBottom(659) + shift - 52, 44, 4), Colour::accentBlue, 2);
    drawLines(p, lines, shift);
    drawTimelineFigure(p, lines, shift);
    hairline(p, QPointF(linesLeft, fromBottom(99) - 38), QPointF(windowFrame.right() - 58, fromBottom(99) - 38),
             QColor(0xe3, 0xe5, 0xea));
    drawFooter(p, 360, fromBottom(99));
}

// --- A code editor ---

QColor tokenColour(const QString& word, QChar next, QChar before) {
    static const QStringList keywords = {
        QStringLiteral("func"),   QStringLiteral("let"),   QStringLiteral("var"),    QStringLiteral("try"),
        QStringLiteral("await"),  QStringLiteral("async"), QStringLiteral("throws"), QStringLiteral("import"),
        QStringLiteral("return"), QStringLiteral("struct"), QStringLiteral("if"),    QStringLiteral("for"),
        QStringLiteral("in")};
    if (keywords.contains(word)) return QColor(0x9b, 0x23, 0x93);
    if (word.front().isDigit()) return QColor(0x1c, 0x00, 0xcf);
    if (word.front().isUpper()) return QColor(0x39, 0x00, 0xa0);
    if (next == u'(' || before == u'.') return QColor(0x32, 0x6d, 0x74);
    return Colour::ink;
}

// One line of source with simple highlighting: comments, keywords, type names, calls and
// string literals.
void drawCode(QPainter& p, double x, double baseline, const QString& line) {
    const QFont plain = codeFont(19);
    const QFont strong = codeFont(19, QFont::Bold);
    const double cell = advance(QStringLiteral("m"), plain);
    if (line.trimmed().startsWith(QStringLiteral("//"))) {
        text(p, x, baseline, line, plain, QColor(0x5d, 0x6c, 0x79));
        return;
    }
    static const QRegularExpression token(QStringLiteral(R"("[^"]*"?|[A-Za-z_][A-Za-z0-9_]*|[0-9]+|.)"));
    for (auto it = token.globalMatch(line); it.hasNext();) {
        const auto match = it.next();
        const QString piece = match.captured();
        const qsizetype at = match.capturedStart();
        const double left = x + cell * static_cast<double>(at);
        if (piece.front() == u'"') {
            text(p, left, baseline, piece, plain, QColor(0xc4, 0x1a, 0x16));
        } else if (piece.front().isLetterOrNumber() || piece.front() == u'_') {
            const QChar next = at + piece.size() < line.size() ? line[at + piece.size()] : QChar();
            const QChar before = at > 0 ? line[at - 1] : QChar();
            const QColor colour = tokenColour(piece, next, before);
            const bool keyword = colour == QColor(0x9b, 0x23, 0x93);
            text(p, left, baseline, piece, keyword ? strong : plain, colour);
        } else if (!piece.front().isSpace()) {
            text(p, left, baseline, piece, plain, Colour::ink);
        }
    }
}

void drawCodeWindow(QPainter& p, const QString& title, const QStringList& lines) {
    const QString project = lines.isEmpty() ? title : lines.front();
    const QString status = lines.size() > 1 ? lines.back() : QString();
    const QStringList code = lines.size() > 2 ? lines.mid(1, lines.size() - 2) : QStringList();
    const QString file = title + QStringLiteral(".swift");

    drawWindow(p, Qt::white);
    sidebarSymbol(p, QPointF(200, 114));
    playSymbol(p, QPointF(246, 114));
    stopSymbol(p, QPointF(280, 114));
    const QFont titleFont = uiFont(17, QFont::DemiBold);
    text(p, 312, baselineCentring(114, titleFont), title, titleFont, Colour::ink);

    // The activity view with the outcome of the last build.
    const QRectF activity(560, 96, 560, 36);
    fill(p, activity, Colour::field, 9);
    if (!status.isEmpty()) {
        const QFont statusFont = uiFont(15);
        const double statusWidth = advance(status, statusFont) + 26;
        const double left = activity.center().x() - statusWidth / 2;
        successSymbol(p, QPointF(left + 8, activity.center().y()));
        text(p, left + 26, baselineCentring(activity.center().y(), statusFont), status, statusFont, Colour::ink);
    }
    plusSymbol(p, QPointF(1290, 114));
    inspectorSymbol(p, QPointF(1328, 114));

    // The project navigator.
    constexpr double navigatorRight = 330;
    fill(p, QRectF(windowFrame.left(), toolbarBottom, navigatorRight - windowFrame.left(), windowFrame.bottom() - toolbarBottom),
         Colour::sidebar);
    fill(p, QRectF(navigatorRight, toolbarBottom, 1, windowFrame.bottom() - toolbarBottom), Colour::hairline);
    folderSymbol(p, QPointF(104, 166), Colour::accentBlue);
    magnifier(p, QPointF(144, 166), Colour::tertiary);
    p.setPen(stroke(Colour::tertiary, 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawPolygon(QPolygonF({QPointF(184, 158), QPointF(193, 174), QPointF(175, 174)}));
    p.drawPolygon(QPolygonF({QPointF(224, 157), QPointF(233, 166), QPointF(224, 175), QPointF(215, 166)}));
    hairline(p, QPointF(windowFrame.left(), 184.5), QPointF(navigatorRight, 184.5));

    struct Entry {
        QString name;
        int depth;
        enum { root, folder, source } kind;
    };
    const Entry entries[] = {{project, 0, Entry::root},
                             {QStringLiteral("Sources"), 1, Entry::folder},
                             {file, 2, Entry::source},
                             {QStringLiteral("HistorySearch.swift"), 2, Entry::source},
                             {QStringLiteral("TimelineView.swift"), 2, Entry::source},
                             {QStringLiteral("Tests"), 1, Entry::folder},
                             {QStringLiteral("SearchTests.swift"), 2, Entry::source},
                             {QStringLiteral("Resources"), 1, Entry::folder}};
    double middle = 210;
    for (const Entry& entry : entries) {
        const double left = 100 + 20 * entry.depth;
        if (entry.name == file) fill(p, QRectF(88, middle - 14, navigatorRight - 96, 28), QColor(0xd4, 0xe2, 0xf8), 6);
        switch (entry.kind) {
        case Entry::root: projectSymbol(p, QPointF(left, middle)); break;
        case Entry::folder: folderSymbol(p, QPointF(left, middle), Colour::accentBlue); break;
        case Entry::source: sourceFileSymbol(p, QPointF(left, middle)); break;
        }
        const QFont font = uiFont(16, entry.kind == Entry::root ? QFont::DemiBold : QFont::Normal);
        text(p, left + 16, baselineCentring(middle, font), entry.name, font, Colour::ink);
        middle += 32;
    }

    // The editor: one tab, the path to the file, then the source with line numbers.
    constexpr double tabsBottom = 184;
    fill(p, QRectF(navigatorRight + 1, toolbarBottom, windowFrame.right() - navigatorRight, tabsBottom - toolbarBottom),
         QColor(0xe9, 0xe9, 0xec));
    const QFont tabFont = uiFont(14, QFont::Medium);
    const QRectF tab(navigatorRight + 1, toolbarBottom, advance(file, tabFont) + 70, tabsBottom - toolbarBottom);
    fill(p, tab, Qt::white);
    sourceFileSymbol(p, QPointF(tab.left() + 22, tab.center().y()));
    text(p, tab.left() + 38, baselineCentring(tab.center().y(), tabFont), file, tabFont, Colour::ink);
    hairline(p, QPointF(tab.right(), toolbarBottom), QPointF(tab.right(), tabsBottom));
    const QFont pathFont = uiFont(13);
    const QString path = project + QStringLiteral("  \u203a  Sources  \u203a  ") + file;
    text(p, navigatorRight + 18, baselineCentring(tabsBottom + 15, pathFont), path, pathFont, Colour::secondary);
    hairline(p, QPointF(navigatorRight, tabsBottom + 30.5), QPointF(windowFrame.right(), tabsBottom + 30.5));

    QStringList source = {QStringLiteral("//"), QStringLiteral("//  ") + file, QStringLiteral("//  ") + project,
                          QStringLiteral("//"), QString(), QStringLiteral("import Foundation"), QString()};
    const qsizetype firstOwn = source.size();
    source += code;
    source += QString();

    constexpr double statusTop = 800;
    const QFont numbers = codeFont(15);
    constexpr double lineHeight = 31;
    double baseline = tabsBottom + 66;
    for (qsizetype i = 0; i < source.size(); ++i) {
        if (i == firstOwn + 1 && code.size() > 1) {
            fill(p, QRectF(navigatorRight + 1, baseline - 22, windowFrame.right() - navigatorRight, lineHeight),
                 QColor(0xec, 0xf3, 0xfe));
        }
        const QString number = QString::number(i + 1);
        text(p, navigatorRight + 52 - advance(number, numbers), baseline, number, numbers, QColor(0xa3, 0xa3, 0xab));
        drawCode(p, navigatorRight + 74, baseline, source[i]);
        baseline += lineHeight;
    }

    fill(p, QRectF(navigatorRight + 1, statusTop, windowFrame.right() - navigatorRight, windowFrame.bottom() - statusTop),
         Colour::sidebar);
    hairline(p, QPointF(navigatorRight, statusTop + 0.5), QPointF(windowFrame.right(), statusTop + 0.5));
    drawFooter(p, navigatorRight + 18, windowFrame.bottom() - 9);
}

}  // namespace

QImage draw(const QString& app, const QString& title, const QStringList& lines, const QString& address) {
    QImage picture(width, height, QImage::Format_ARGB32_Premultiplied);
    if (picture.isNull()) return picture;
    picture.fill(Qt::black);
    QPainter p(&picture);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    drawDesktop(p, app);
    if (app == QStringLiteral("Safari")) drawBrowserWindow(p, title, lines, address);
    else if (app == QStringLiteral("Xcode")) drawCodeWindow(p, title, lines);
    else drawDocumentWindow(p, title, lines);
    drawWindowOutline(p);
    return picture;
}

std::shared_ptr<ScreenImage> screenImage(const QImage& picture) {
    const QImage pixels = picture.format() == QImage::Format_ARGB32_Premultiplied
                              ? picture
                              : picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    auto image = std::make_shared<ScreenImage>();
    image->width = pixels.width();
    image->height = pixels.height();
    image->stride = static_cast<std::size_t>(pixels.bytesPerLine());
    // A 32-bit ARGB pixel lies in memory as blue, green, red, alpha on little-endian machines,
    // the order of a screen grab.
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN);
    image->pixels.resize(image->stride * static_cast<std::size_t>(image->height));
    if (!image->pixels.empty()) std::memcpy(image->pixels.data(), pixels.constBits(), image->pixels.size());
    return image;
}

}  // namespace quillory::FixtureImage
