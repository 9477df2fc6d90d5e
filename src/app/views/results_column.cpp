/*
 * Builds an empty widget; the model and state it is given are not used.
 */
#include "app/views/results_column.h"

namespace quillory {

ResultsColumn::ResultsColumn(AppModel&, WorkspaceState&, QWidget* parent) : QWidget(parent) {}

}  // namespace quillory
