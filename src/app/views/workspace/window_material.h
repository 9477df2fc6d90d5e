// The surface the sidebar stands on. The desktop offers no translucent window material to an
// ordinary window here, so it is the look's solid sidebar fill, which follows the appearance.
#pragma once

#include <QWidget>

namespace quillory {

class WindowMaterial : public QWidget {
    Q_OBJECT

public:
    explicit WindowMaterial(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace quillory
