// What the workspace window shows for the lens and the state of the list: whether the heading,
// the results column and the bottom history are there, and which pane fills the middle. The
// first rule that holds picks the pane:
//
//   the lens is ask                                  the Ask lens, or the empty state where
//                                                    no question can be searched
//   the lens is timeline and the list is not empty   the timeline lens
//   a memory is selected                             the viewer
//   the list is loading                              the loading state
//   otherwise                                        the empty state
//
// So a timeline over an empty list falls through to the rows under it, like moments. Over a
// library that could not be opened or is damaged no question can be asked: the empty state
// says why, as it does in the other lenses, never the viewer of a listed screenshot.
#pragma once

#include "app/model/app_model_types.h"

namespace quillory {

struct WorkspaceLayout {
    enum class Pane { ask, timeline, viewer, loading, empty };

    // What the choice reads.
    struct Inputs {
        Lens lens;
        bool queryEmpty = true;
        bool listEmpty = true;
        bool hasSelection = false;
        bool isLoading = false;
        // No question can be searched: the library could not be opened, or is damaged.
        bool questionsRefused = false;
    };

    bool heading = false;
    bool resultsColumn = false;
    bool bottomHistory = false;
    Pane pane = Pane::empty;

    static WorkspaceLayout of(const Inputs& inputs);

    bool operator==(const WorkspaceLayout&) const = default;
};

}  // namespace quillory
