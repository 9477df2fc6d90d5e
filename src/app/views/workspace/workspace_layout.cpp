/*
 * Turns the lens and the list's state into the window's arrangement, testing the pane rules in
 * order so that the first one that holds wins.
 */
#include "app/views/workspace/workspace_layout.h"

namespace quillory {

WorkspaceLayout WorkspaceLayout::of(const Inputs& inputs) {
    const Lens::Case lens = inputs.lens.value();
    WorkspaceLayout layout;
    layout.heading = lens != Lens::ask;
    // Results show only in moments with both a query and listed matches, so ask and timeline never
    // show them.
    layout.resultsColumn = lens == Lens::moments && !inputs.queryEmpty && !inputs.listEmpty;
    layout.bottomHistory = lens == Lens::moments && !inputs.listEmpty;
    if (lens == Lens::ask) {
        layout.pane = inputs.questionsRefused ? Pane::empty : Pane::ask;
    } else if (lens == Lens::timeline && !inputs.listEmpty) {
        layout.pane = Pane::timeline;
    } else if (inputs.hasSelection) {
        layout.pane = Pane::viewer;
    } else if (inputs.isLoading) {
        layout.pane = Pane::loading;
    } else {
        layout.pane = Pane::empty;
    }
    return layout;
}

}  // namespace quillory
