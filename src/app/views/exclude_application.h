// Picking an application to exclude from capture: an open dialog over the desktop's
// application entries, whose chosen entry's desktop-file id joins the model's exclusions.
#pragma once

#include <QString>

#include <memory>
#include <optional>

class QFileDialog;
class QWidget;

namespace quillory {

class AppModel;

namespace ExcludeApplication {

// The dialog, titled "Exclude an application": one existing .desktop file, starting in the
// system's applications folder.
std::unique_ptr<QFileDialog> dialog(QWidget* parent);

// The desktop-file id of a chosen file, as the screen layer names applications; none when it
// is not an application entry.
std::optional<QString> idOf(const QString& file);

// Shows the dialog modally; when the owner confirms an application entry that is not excluded
// yet, adds it. Anything else (cancelled, not an application) changes nothing and says nothing.
void pick(QWidget* parent, AppModel& model);

}  // namespace ExcludeApplication

}  // namespace quillory
