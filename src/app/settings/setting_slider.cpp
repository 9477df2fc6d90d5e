/*
 * Configures a settings slider's positions and moves its knob with signals blocked, so neither
 * call reaches valueChanged.
 */
#include "app/settings/setting_slider.h"

#include <QSignalBlocker>

#include <algorithm>

namespace quillory {

SettingSlider::SettingSlider(const QString& accessibleName, QWidget* parent) : SpokenSlider(accessibleName, parent) {}

void SettingSlider::setSteps(int count) {
    const QSignalBlocker quiet(this);
    // A count of zero or less gives the single position 0 rather than an inverted range.
    setRange(0, std::max(count - 1, 0));
    setSingleStep(1);
    setPageStep(1);
}

void SettingSlider::showPosition(int position) {
    const QSignalBlocker quiet(this);
    setValue(position);
}

}  // namespace quillory
