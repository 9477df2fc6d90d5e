#include "app/views/workspace/results/elided_label.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace quillory {

ElidedLabel::ElidedLabel(const QString& text, const QFont& font, ColorRole color, Qt::TextElideMode mode, QWidget* parent)
    : QWidget(parent), text_(text), color_(color), mode_(mode) {
    setFont(font);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Naming the label makes Qt build its accessible object, whose role is then fixed: an empty
    // label is named with its first text, after its owner has given it a role (a heading).
    if (!text_.isEmpty()) setAccessibleName(text_);
}

void ElidedLabel::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    setAccessibleName(text_);
    updateGeometry();
    update();
}

QString ElidedLabel::shownText() const { return QFontMetricsF(font()).elidedText(text_, mode_, width()); }

QSize ElidedLabel::sizeHint() const {
    const QFontMetricsF metrics(font());
    return QSize(static_cast<int>(std::ceil(metrics.horizontalAdvance(text_))), static_cast<int>(std::ceil(metrics.height())));
}

QSize ElidedLabel::minimumSizeHint() const {
    const QFontMetricsF metrics(font());
    return QSize(static_cast<int>(std::ceil(metrics.horizontalAdvance(QStringLiteral("…")))), sizeHint().height());
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(color_());
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownText());
}

}  // namespace quillory
