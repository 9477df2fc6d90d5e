#include "app/look/label.h"

#include "app/look/fonts.h"
#include "app/look/look.h"

namespace quillory {

Label::Label(const QString& text, qreal pixelSize, QFont::Weight weight, ColorRole color, QWidget* parent)
    : QLabel(parent), color_(color) {
    setTextFormat(Qt::PlainText);
    setText(text);
    setFont(Fonts::system(pixelSize, weight));
    applyColor();
    connect(&Look::instance(), &Look::appearanceChanged, this, [this] { applyColor(); });
}

void Label::setColor(ColorRole color) {
    color_ = color;
    applyColor();
}

void Label::setWrapping(bool wrapping) {
    setWordWrap(wrapping);
    // A wrapping label takes what width there is and answers the height for it.
    QSizePolicy policy(wrapping ? QSizePolicy::Expanding : QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(wrapping);
    setSizePolicy(policy);
    updateGeometry();
}

void Label::applyColor() {
    QPalette colors = palette();
    colors.setColor(QPalette::WindowText, color_());
    setPalette(colors);
}

}  // namespace quillory
