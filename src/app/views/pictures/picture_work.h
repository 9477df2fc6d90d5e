// The threads that read and decode picture files, so that the GUI thread never waits for the
// disk or a JPEG decoder. Jobs return a QImage (never a QPixmap: those belong to the GUI
// thread); the result comes back on the GUI thread from its event loop.
//
// Full pictures, which the owner is looking at, go before thumbnails.
#pragma once

#include <QImage>

#include <chrono>
#include <functional>
#include <optional>

namespace quillory::PictureWork {

enum class Priority { thumbnail, picture };

using Job = std::function<std::optional<QImage>()>;
using Done = std::function<void(std::optional<QImage>)>;

// Runs `job` on a decoding thread, then `done` with its result on the GUI thread. `done` runs
// whatever happened to its requester meanwhile: it checks for itself whether it is still
// wanted (a QPointer, an epoch). A job that throws counts as one that gave no picture.
void run(Priority priority, Job job, Done done);

// Jobs whose `done` has not yet run. Tests wait for 0 to let decoding settle.
int pending();

// Drops the jobs not yet started and waits at most `wait` for the running ones; whether they
// all ended. The application calls it as it quits.
bool stop(std::chrono::milliseconds wait);

}  // namespace quillory::PictureWork
