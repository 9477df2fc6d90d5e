// The hairline between parts of a window: one logical pixel of Palette::separator(), across
// its parent's layout (horizontal) or down it (vertical).
#pragma once

#include <QWidget>

namespace quillory {

class Divider : public QWidget {
    Q_OBJECT

public:
    explicit Divider(Qt::Orientation orientation, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace quillory
