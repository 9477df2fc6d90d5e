// The steps of HistoryStore::save, with a hook called after each. Tests end the process there
// to show that reconcile brings an interrupted save to all or nothing; nothing else sets it.
#pragma once

namespace quillory::SaveSteps {

enum class Step {
    markerWritten,     // the marker is in Pending
    temporaryWritten,  // the picture's bytes are in a temporary file beside it
    pictureWritten,    // the picture file is in place
    rowInserted,       // the row is committed; only the marker is left to remove
};

using Hook = void (*)(Step);

// Replaces the hook; nullptr removes it.
void setHook(Hook hook);

}  // namespace quillory::SaveSteps
