/*
 * Supplies the delete alert's title, explanation and action label to the shared Confirmation base.
 */
#include "app/views/workspace/delete_confirmation.h"

namespace quillory {

DeleteConfirmation::DeleteConfirmation(QWidget* parent)
    : Confirmation(tr("Delete this screenshot?"),
                   tr("The image and its recognized text will be permanently removed from Quillory."),
                   tr("Delete Screenshot"), parent) {}

}  // namespace quillory
