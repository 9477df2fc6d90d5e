#include "app/look/tabular_digits.h"

#include <QCache>
#include <QEvent>
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QStaticText>

#include <algorithm>
#include <cmath>

namespace quillory {
namespace TabularDigits {
namespace {

bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// A piece drawn as one: a single digit, or a stretch without digits.
struct Piece {
    QStaticText text;
    qreal advance = 0;
};

// Pieces are laid out once per font: the ten digits and the few stretches between them
// (":", " PM", "%", ",") recur in every time and count that a long list paints, and shaping
// them again for each row would cost more than the rest of the row together.
Piece piece(const QFont& font, const QString& fontKey, const QString& text) {
    static QCache<QString, Piece> pieces(1024);
    const QString key = fontKey + QChar(0x1F) + text;
    if (const Piece* known = pieces.object(key)) return *known;
    auto* made = new Piece{QStaticText(text), QFontMetricsF(font).horizontalAdvance(text)};
    made->text.setTextFormat(Qt::PlainText);
    made->text.prepare(QTransform(), font);
    const Piece result = *made;
    pieces.insert(key, made);
    return result;
}

qreal digitCell(const QFont& font, const QString& fontKey) {
    static QHash<QString, qreal> cells;
    if (const auto known = cells.constFind(fontKey); known != cells.constEnd()) return *known;
    qreal widest = 0;
    for (char c = '0'; c <= '9'; ++c) widest = std::max(widest, piece(font, fontKey, QString(QLatin1Char(c))).advance);
    cells.insert(fontKey, widest);
    return widest;
}

// Calls `run(piece, x)` for each piece: a single digit centred in its cell, or a stretch
// without digits at the font's own spacing. Returns the advance.
template <typename Run>
qreal layOut(const QFont& font, const QString& text, Run run) {
    const QString fontKey = font.key();
    const qreal cell = digitCell(font, fontKey);
    qreal x = 0;
    qsizetype start = 0;
    while (start < text.size()) {
        if (isDigit(text[start])) {
            const Piece digit = piece(font, fontKey, text.mid(start, 1));
            run(digit, x + (cell - digit.advance) / 2);
            x += cell;
            ++start;
            continue;
        }
        qsizetype end = start;
        while (end < text.size() && !isDigit(text[end])) ++end;
        const Piece stretch = piece(font, fontKey, text.mid(start, end - start));
        run(stretch, x);
        x += stretch.advance;
        start = end;
    }
    return x;
}

}  // namespace

qreal width(const QFont& font, const QString& text) {
    return layOut(font, text, [](const Piece&, qreal) {});
}

void draw(QPainter& painter, const QPointF& origin, const QString& text) {
    const QFont font = painter.font();
    // Static text is placed by the top of its line, not by its baseline.
    const qreal top = origin.y() - QFontMetricsF(font).ascent();
    layOut(font, text, [&](const Piece& piece, qreal x) { painter.drawStaticText(QPointF(origin.x() + x, top), piece.text); });
}

void draw(QPainter& painter, const QRectF& rect, Qt::Alignment alignment, const QString& text) {
    const QFontMetricsF metrics(painter.font());
    const qreal advance = width(painter.font(), text);
    qreal x = rect.left();
    if (alignment & Qt::AlignRight) x = rect.right() - advance;
    else if (alignment & Qt::AlignHCenter) x = rect.left() + (rect.width() - advance) / 2;
    qreal y = rect.top() + metrics.ascent();
    if (alignment & Qt::AlignBottom) y = rect.bottom() - metrics.descent();
    else if (alignment & Qt::AlignVCenter) y = rect.top() + (rect.height() - metrics.height()) / 2 + metrics.ascent();
    draw(painter, QPointF(x, y), text);
}

}  // namespace TabularDigits

DigitLabel::DigitLabel(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(text);
}

void DigitLabel::setText(const QString& text) {
    if (text == text_) return;
    const bool resized = TabularDigits::width(font(), text) != TabularDigits::width(font(), text_);
    text_ = text;
    setAccessibleName(text);
    if (resized) updateGeometry();
    update();
}

void DigitLabel::setColor(ColorRole color) {
    color_ = color;
    update();
}

void DigitLabel::setAlignment(Qt::Alignment alignment) {
    alignment_ = alignment;
    update();
}

QSize DigitLabel::sizeHint() const {
    const QFontMetricsF metrics(font());
    return QSize(static_cast<int>(std::ceil(TabularDigits::width(font(), text_))),
                 static_cast<int>(std::ceil(metrics.height())));
}

QSize DigitLabel::minimumSizeHint() const { return sizeHint(); }

void DigitLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(color_());
    painter.setFont(font());
    TabularDigits::draw(painter, QRectF(rect()), alignment_, text_);
}

void DigitLabel::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) updateGeometry();
    QWidget::changeEvent(event);
}

}  // namespace quillory
