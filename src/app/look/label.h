// A label of the look: plain text only (texts from the library, such as window titles, are
// never read as markup), a font given as a size in logical pixels and a weight, and a colour
// that follows the appearance. A wrapping label takes the width it is offered and grows
// taller, line by line, instead of cutting its text short.
#pragma once

#include "app/look/palette.h"

#include <QFont>
#include <QLabel>

namespace quillory {

class Label : public QLabel {
    Q_OBJECT

public:
    Label(const QString& text, qreal pixelSize, QFont::Weight weight = QFont::Normal, ColorRole color = Palette::primary,
          QWidget* parent = nullptr);

    void setColor(ColorRole color);
    ColorRole color() const { return color_; }
    // Wraps onto as many lines as the text needs.
    void setWrapping(bool wrapping);
    // Sets text that may hold a run without spaces wider than any line (a server's own words,
    // an address): such a run may wrap anywhere, so that a wrapping label never grows wider
    // than the room it is given. Screen readers read the text as it was given.
    void setTextWrappingAnywhere(const QString& text);

private:
    void applyColor();

    ColorRole color_;
};

}  // namespace quillory
