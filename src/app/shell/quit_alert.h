// The question before quitting while recording: "Quillory is recording", with "Keep Recording"
// (the default, also Escape) and "Quit Quillory" (also Ctrl+Q).
#pragma once

#include <memory>

class QMessageBox;
class QPushButton;
class QWidget;

namespace quillory {

namespace QuitAlert {

// The alert, not shown yet. `inTray`: the application has a tray item to keep recording from
// once the window is closed. Its two buttons are keepButton() and quitButton().
std::unique_ptr<QMessageBox> make(QWidget* parent, bool inTray);
QPushButton* keepButton(const QMessageBox& alert);
QPushButton* quitButton(const QMessageBox& alert);

// Brings the application forward and asks modally; true when the owner chose "Quit Quillory".
bool ask(QWidget* parent, bool inTray);

}  // namespace QuitAlert

}  // namespace quillory
