#include "app/settings/command_field.h"

#include "app/look/fonts.h"
#include "app/look/palette.h"
#include "app/look/shapes.h"

#include <QPainter>

namespace quillory {
namespace {

// The text stands this far in from the fill's sides and top and bottom.
constexpr int sideInset = 8;
constexpr int topInset = 5;
// A line edit keeps this much room inside its text margins on each side.
constexpr int editMargin = 2;
constexpr qreal radius = 5;

}  // namespace

CommandField::CommandField(QWidget* parent) : QLineEdit(parent) {
    setReadOnly(true);
    setFrame(false);
    setFont(Fonts::monospaced(11));
    setTextMargins(sideInset - editMargin, 0, sideInset - editMargin, 0);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void CommandField::setCommand(const QString& command) {
    if (command == text()) return;
    setText(command);
    setCursorPosition(0);
}

QString CommandField::shownText() const {
    return fontMetrics().elidedText(text(), Qt::ElideMiddle, width() - 2 * sideInset);
}

QSize CommandField::sizeHint() const {
    const QFontMetrics metrics = fontMetrics();
    return QSize(metrics.horizontalAdvance(text()) + 2 * sideInset + 1, metrics.height() + 2 * topInset);
}

QSize CommandField::minimumSizeHint() const {
    const QFontMetrics metrics = fontMetrics();
    return QSize(metrics.horizontalAdvance(QStringLiteral("claude\u2026")) + 2 * sideInset, metrics.height() + 2 * topInset);
}

void CommandField::paintEvent(QPaintEvent* event) {
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF fill = QRectF(rect());
        painter.fillPath(continuousRoundedRect(fill, radius), Palette::raised());
        if (hasFocus()) {
            painter.setPen(QPen(Palette::withOpacity(Palette::accent(), 0.7), 2));
            painter.drawPath(continuousRoundedRect(fill.adjusted(1, 1, -1, -1), radius - 1));
        } else {
            painter.setPen(palette().color(QPalette::Text));
            painter.drawText(rect().adjusted(sideInset, 0, -sideInset, 0), Qt::AlignLeft | Qt::AlignVCenter, shownText());
        }
    }
    // While focused the line edit draws the whole command with its selection.
    if (hasFocus()) QLineEdit::paintEvent(event);
}

}  // namespace quillory
