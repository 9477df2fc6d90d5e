// A one-line label that cuts its text short with "…" (at the end, or in the middle) when it is
// given less width than the text needs, instead of asking the layout for more. Plain text, a
// colour that follows the appearance.
#pragma once

#include "app/look/palette.h"

#include <QWidget>

namespace quillory {

class ElidedLabel : public QWidget {
    Q_OBJECT

public:
    ElidedLabel(const QString& text, const QFont& font, ColorRole color, Qt::TextElideMode mode, QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);
    // The text as drawn at the current width.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    ColorRole color_;
    Qt::TextElideMode mode_;
};

}  // namespace quillory
