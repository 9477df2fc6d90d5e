// A paragraph of plain text whose lines are each centred, with extra space between them,
// wrapped at the width it is given and never wider than its largest width. A line break in
// the text starts a new line while every line fits; otherwise the text wraps as one paragraph.
// The empty and first-run states set their sentences with it.
#pragma once

#include "app/look/palette.h"

#include <QFont>
#include <QWidget>

namespace quillory {

class SpacedText : public QWidget {
    Q_OBJECT

public:
    SpacedText(const QString& text, const QFont& font, ColorRole color, qreal lineSpacing, QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);
    // The widest the paragraph grows; its lines wrap there.
    void setLargestWidth(int width);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Line {
        QString text;
        qreal width = 0;
    };
    std::vector<Line> lines(int width) const;
    int naturalWidth() const;

    QString text_;
    ColorRole color_;
    qreal lineSpacing_;
    int largestWidth_ = QWIDGETSIZE_MAX;
};

}  // namespace quillory
