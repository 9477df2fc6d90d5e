/*
 * Paints the whole widget with the palette's sidebar fill on every paint event, and holds no
 * state.
 */
#include "app/views/workspace/window_material.h"

#include "app/look/palette.h"

#include <QPainter>

namespace quillory {

WindowMaterial::WindowMaterial(QWidget* parent) : QWidget(parent) {}

void WindowMaterial::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Palette::sidebar());
}

}  // namespace quillory
