// A borderless button that is only its text, in a colour of the look ("Show earlier" beside the
// heading's count): the pointing hand over it, an accent ring while it has the keyboard focus.
#pragma once

#include "app/look/palette.h"

#include <QAbstractButton>

namespace quillory {

class TextButton : public QAbstractButton {
    Q_OBJECT

public:
    TextButton(const QString& text, const QFont& font, ColorRole color, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ColorRole color_;
};

}  // namespace quillory
