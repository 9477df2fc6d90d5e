// The on-off switch of settings rows: a pill with a round knob, the accent colour when on.
// It is a checkable button (toggled(bool) reports changes; space toggles it from the
// keyboard). The knob slides unless motion is reduced. Its accessible name is the row's title,
// given by the caller.
#pragma once

#include <QAbstractButton>

class QVariantAnimation;

namespace quillory {

class Switch : public QAbstractButton {
    Q_OBJECT

public:
    explicit Switch(QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void checkStateSet() override;
    void nextCheckState() override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void slideTo(bool on);

    // 0 for off, 1 for on; between the two while the knob slides.
    qreal position_ = 0;
    QVariantAnimation* slide_;
    bool keyboardFocus_ = false;
};

}  // namespace quillory
