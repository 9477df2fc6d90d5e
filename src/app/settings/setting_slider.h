// The slider of a settings row. Assistive technologies read its value as the row words it
// ("30 seconds", "78 percent"), not as a bare position (SpokenSlider). Values the model pushes
// in go through showPosition(), which moves the knob without reporting a change: only the
// owner's moves reach valueChanged, so showing a setting never writes it back.
//
// A stepped slider (setSteps) moves over the positions of a fixed list of values, one step
// at a time; the section turns a position into the list's entry and back.
#pragma once

#include "app/look/spoken_slider.h"

namespace quillory {

class SettingSlider : public SpokenSlider {
    Q_OBJECT

public:
    explicit SettingSlider(const QString& accessibleName, QWidget* parent = nullptr);

    // Positions 0 to count - 1, one step apart.
    void setSteps(int count);
    // Moves the knob without emitting valueChanged.
    void showPosition(int position);
};

}  // namespace quillory
