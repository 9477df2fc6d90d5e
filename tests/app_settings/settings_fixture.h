// Helpers of the settings window's tests: the window over a model, and reading what it shows.
#pragma once

#include "app/look/surfaces.h"
#include "support/view_harness.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSlider>
#include <QtTest/QTest>

namespace quillory::testing {

// The owner drags a slider to `position`: the slider reports it as a move of the owner's.
inline void moveSlider(QSlider* slider, int position) {
    slider->setSliderDown(true);
    slider->setSliderPosition(position);
    slider->setSliderDown(false);
}

// The texts a widget shows, its own and its visible children's, in order.
inline QStringList shownTexts(QWidget* widget) {
    QStringList texts;
    for (QLabel* label : widget->findChildren<QLabel*>())
        if (label->isVisibleTo(widget) && !label->text().isEmpty()) texts << label->text();
    return texts;
}

}  // namespace quillory::testing
