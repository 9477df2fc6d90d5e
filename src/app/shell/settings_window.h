// The settings window's view over the model (PreferencesView).
#pragma once

class QWidget;

namespace quillory {

class AppModel;

namespace SettingsWindow {

// A new settings view: a top-level window titled "Quillory Settings" without a parent.
QWidget* make(AppModel& model, QWidget* parent = nullptr);

}  // namespace SettingsWindow

}  // namespace quillory
