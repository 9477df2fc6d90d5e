// The hairline between parts of a window: one logical pixel of Palette::separator(), across
// its parent's layout (horizontal) or down it (vertical).
#pragma once

#include <QWidget>

namespace quillory {

class Divider : public QWidget {
    Q_OBJECT

public:
    explicit Divider(Qt::Orientation orientation, QWidget* parent = nullptr);

    Qt::Orientation orientation() const { return orientation_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::Orientation orientation_;
};

}  // namespace quillory
