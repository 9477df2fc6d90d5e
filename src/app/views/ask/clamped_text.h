// Text from the library (a window title, a passage of recognised text) in at most a given
// number of lines: it wraps at word boundaries (anywhere inside a word too long for a line),
// and what does not fit ends in "…" — at the end of the last line, or in the middle of a
// single line. It takes the height of the lines it shows, never more. Plain text only.
#pragma once

#include "app/look/palette.h"

#include <QFont>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace quillory {

class ClampedText : public QWidget {
    Q_OBJECT

public:
    ClampedText(const QString& text, const QFont& font, ColorRole color, int maximumLines, Qt::TextElideMode elide,
                QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);

    // The lines as drawn at `width`: at most the maximum, the last one shortened when the
    // text goes on.
    QStringList lines(int width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString text_;
    ColorRole color_;
    int maximumLines_;
    Qt::TextElideMode elide_;
};

}  // namespace quillory
