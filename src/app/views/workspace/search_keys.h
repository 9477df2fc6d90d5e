// The keys that work on the list while the owner types in the top bar's field. While the
// field has the focus in the active workspace window and the lens is not ask, with no
// modifier held (Caps Lock and the keypad do not count; Shift, Ctrl, Alt and Meta do):
//   Up      selects the next newer screenshot (model.step(1)); the field keeps the focus
//   Down    selects the next older one (model.step(-1)), paging earlier ones in at the end
//   Return  enlarges the selected screenshot, when one is selected; while the list of what
//           was just typed is still being read, the first of it once it is there (nothing
//           when it holds none, or when the text or a filter changed again meanwhile)
//   Escape  empties the search, when there is one
// and the key goes no further; anything else reaches the field as usual. Ctrl+Left and
// Ctrl+Right stay the field's own word moves while it has the focus; elsewhere in the window
// they reach the application's "Previous Screenshot" and "Next Screenshot" commands.
#pragma once

#include "app/model/app_model_types.h"

#include <QObject>
#include <QPointer>

#include <optional>

class QKeyEvent;
class QLineEdit;
class QWidget;

namespace quillory {

class AppModel;

class SearchKeys : public QObject {
    Q_OBJECT

public:
    SearchKeys(AppModel& model, QWidget* window, QLineEdit* field, QObject* parent = nullptr);
    ~SearchKeys() override;

    // Installing twice keeps the first; removing without installing does nothing.
    void install();
    void remove();
    bool isInstalled() const { return installed_; }

    // Takes the key (true) or lets it pass on (false).
    bool handle(const QKeyEvent& event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool fieldIsEdited() const;
    Filters filters() const;
    // A Return held for the list of `heldReturn_` enlarges its first screenshot once it is read.
    void followList();

    AppModel& model_;
    QPointer<QWidget> window_;
    QPointer<QLineEdit> field_;
    bool installed_ = false;
    std::optional<Filters> heldReturn_;
};

}  // namespace quillory
