// Picking an application to exclude from capture: the picker window over the running and
// installed applications, and the file dialog it offers for a desktop entry anywhere, whose
// chosen entry's desktop-file id joins the model's exclusions.
#pragma once

#include <QString>

#include <memory>
#include <optional>

class QFileDialog;
class QWidget;

namespace quillory {

class AppModel;
class ApplicationPicker;

namespace ExcludeApplication {

// The file dialog, titled "Exclude an application": one existing .desktop file, starting in
// the system's applications folder.
std::unique_ptr<QFileDialog> dialog(QWidget* parent);

// The desktop-file id of a chosen file, as the screen layer names applications; none when it
// is not an application entry.
std::optional<QString> idOf(const QString& file);

// Opens the picker, modal to `parent`'s window, and returns it; when the owner takes an
// application that is not excluded yet, adds it. Anything else (cancelled, not an
// application) changes nothing and says nothing. The picker deletes itself once closed.
ApplicationPicker* pick(QWidget* parent, AppModel& model);

}  // namespace ExcludeApplication

}  // namespace quillory
