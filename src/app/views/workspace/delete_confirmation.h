// The alert that stands between the viewer's delete button and the deletion: "Delete this
// screenshot?", with "Cancel" (also Escape and Return) and then "Delete Screenshot" in red.
// It is modal to the workspace window. Only "Delete Screenshot" accepts it; the window then
// starts the model's deletion of the selected screenshot.
#pragma once

#include "app/views/common/confirmation.h"

namespace quillory {

class DeleteConfirmation : public Confirmation {
    Q_OBJECT

public:
    explicit DeleteConfirmation(QWidget* parent);

    QPushButton* deleteButton() const { return actionButton(); }
};

}  // namespace quillory
