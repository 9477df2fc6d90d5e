#include "app/look/label.h"

#include "app/look/fonts.h"
#include "app/look/look.h"

#include <QTextBoundaryFinder>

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

void Label::setTextWrappingAnywhere(const QString& text) {
    // Runs up to this many characters long fit the narrowest line the window lays out.
    constexpr int longestUnbroken = 16;
    QString shown;
    shown.reserve(text.size());
    qsizetype runStart = 0;
    const auto endRun = [&](qsizetype end) {
        const QString run = text.mid(runStart, end - runStart);
        if (run.size() <= longestUnbroken) {
            shown += run;
            return;
        }
        // A break may fall after any character the reader sees as one, never inside one.
        QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, run);
        qsizetype from = 0;
        for (qsizetype to = characters.toNextBoundary(); to > 0; to = characters.toNextBoundary()) {
            if (from > 0) shown += QChar(0x200B);
            shown += run.mid(from, to - from);
            from = to;
        }
    };
    for (qsizetype at = 0; at < text.size(); ++at) {
        if (!text.at(at).isSpace()) continue;
        endRun(at);
        shown += text.at(at);
        runStart = at + 1;
    }
    endRun(text.size());
    setText(shown);
    setAccessibleName(shown == text ? QString() : text);
}

void Label::applyColor() {
    QPalette colors = palette();
    colors.setColor(QPalette::WindowText, color_());
    setPalette(colors);
}

}  // namespace quillory
