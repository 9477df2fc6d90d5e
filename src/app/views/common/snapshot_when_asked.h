// Snapshot mode for a window: `quillory --demo --snapshot out.png [--snapshot-...]` waits the
// hold time, lets the window prepare the state the options ask for, waits 2.5 seconds more,
// draws a window of the application into the PNG file and quits.
//
//   snapshotWhenAsked(window, model, model.isDemo(), [&] { applyTheSnapshotOptions(); });
#pragma once

#include "app/model/snapshot.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

namespace quillory {

class AppModel;

namespace Snapshot {

// Draws a window of the application into a PNG file at `path`, replacing any file there. With
// "enlarged" among the shown words, the first visible sheet (a window-modal window); otherwise,
// or without one, the active window, then the first visible main window, then the first
// visible window that is no tool window, popup or tooltip. Returns none on success, else what
// went wrong: "no window to draw", "no bitmap for the view", "the view would not encode", or
// why the file could not be written.
std::optional<QString> write(const QString& path, const QStringList& shown = Snapshot::shown());

}  // namespace Snapshot

// When `enabled` and the model's arguments name a snapshot file, runs the sequence once the
// view is first shown: the snapshot appearance (when given) for the whole run, the hold on the
// model's clock, `prepare`, 2.5 seconds, the drawing (a failure goes to standard error after
// "snapshot: ") and `quit`, whether the drawing succeeded or not. Should the view go away
// first, the waits end at once and the rest runs without `prepare`. Otherwise does nothing.
void snapshotWhenAsked(QWidget* view, AppModel& model, bool enabled, std::function<void()> prepare,
                       std::function<void()> quit = [] { QCoreApplication::quit(); });

}  // namespace quillory
