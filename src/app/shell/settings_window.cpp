/*
 * Creates the settings window as a PreferencesView over the model, under the given parent.
 */
#include "app/shell/settings_window.h"

#include "app/settings/preferences_view.h"

namespace quillory::SettingsWindow {

QWidget* make(AppModel& model, QWidget* parent) { return new PreferencesView(model, parent); }

}  // namespace quillory::SettingsWindow
