// The indeterminate progress indicator of the views: an arc that turns while it is shown, or
// stands still while motion is reduced. Three sizes, as the controls around it: regular (32),
// small (16) and mini (12 logical pixels).
#pragma once

#include <QWidget>

class QVariantAnimation;

namespace quillory {

class Spinner : public QWidget {
    Q_OBJECT

public:
    enum class Size { regular, small, mini };

    explicit Spinner(Size size = Size::regular, QWidget* parent = nullptr);

    static int side(Size size);
    // Whether the arc is turning now.
    bool isTurning() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    Size size_;
    QVariantAnimation* turn_;
    qreal angle_ = 0;
};

}  // namespace quillory
