// A veil laid over a scrolling strip so that its two ends fade into the colour behind it: a
// gradient along the strip from the colour at each end to clear over a fraction of the length
// at each side. It follows the strip's geometry and lets every click through. Given the strip's
// scroll bar, it fades an end only while content lies past it, so the first and last items
// show clear when the strip is scrolled to them.
#pragma once

#include "app/look/palette.h"

#include <QWidget>

class QScrollBar;

namespace quillory {

class FadedEdges : public QWidget {
    Q_OBJECT

public:
    // Lies over `strip` (a sibling) with fades of `leading` and `trailing` times its length.
    FadedEdges(QWidget* strip, Qt::Orientation orientation, ColorRole color, qreal leading, qreal trailing);

    // Fades an end only while `bar` can scroll further towards it.
    void followScrolling(QScrollBar* bar);
    bool fadesLeading() const;
    bool fadesTrailing() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* strip_;
    Qt::Orientation orientation_;
    ColorRole color_;
    qreal leading_;
    qreal trailing_;
    QScrollBar* bar_ = nullptr;
};

}  // namespace quillory
