// The application's own icon at any square size: the icon the application was given, else
// Quillory's mark (a stack of pictures on an accent tile). The top bar shows it beside the
// name; the first-run steps show it large.
#pragma once

#include <QWidget>

namespace quillory {

class BrandIcon : public QWidget {
    Q_OBJECT

public:
    // A square of `side` logical pixels.
    explicit BrandIcon(int side, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace quillory
