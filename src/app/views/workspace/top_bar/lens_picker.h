// The top bar's segmented control that chooses the window's lens: Moments, Timeline, Ask, each
// a symbol and a label, in a header well. The chosen segment lies on a raised pill that slides
// to the new segment whenever the lens changes, from a click or from anywhere else (the
// binding), unless motion is reduced. The picker reads no model: it shows what setLens() gives
// it and reports a click with lensChosen().
#pragma once

#include "app/model/app_model_types.h"

#include <QRectF>
#include <QWidget>

#include <array>

class QAbstractButton;
class QVariantAnimation;

namespace quillory {

class LensPicker : public QWidget {
    Q_OBJECT

public:
    explicit LensPicker(QWidget* parent = nullptr);

    // The labels are the product's own words, never translated; the symbols are symbol names.
    static QString label(Lens lens);
    static QString symbol(Lens lens);

    Lens lens() const { return lens_; }
    // Shows `lens` as chosen; the pill moves there.
    void setLens(Lens lens);

    QAbstractButton* segment(Lens lens) const;
    // The pill's rectangle now, and where it comes to rest for a lens.
    QRectF pillRect() const { return pill_; }
    QRectF pillTarget(Lens lens) const;
    bool isSliding() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    // A segment was clicked (also the one already chosen).
    void lensChosen(quillory::Lens lens);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeSegments();
    void slidePill();

    Lens lens_;
    std::array<QAbstractButton*, 3> segments_{};
    QRectF pill_;
    QVariantAnimation* slide_;
};

}  // namespace quillory
