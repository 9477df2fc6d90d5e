// The KWin script that tells Quillory which windows are on screen, and the reports it sends.
// KWin runs the script inside itself; on every change that matters (a window opens, closes,
// comes to the front, is minimised, moves, changes its title or output, or the stacking
// changes) it calls Quillory's object on the session bus with one report of the whole desktop:
// the windows in stacking order with their application names, caption, process id, X window (of
// an X11 client), output, frame and kind, the active window and the outputs. The same text serves KWin 5.27 (clients,
// activeClient, a stacking index on each window, screens by index) and KWin 6 (windows,
// activeWindow, the stacking order and outputs of the workspace).
#pragma once

#include "core/capture/screen_source.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillory::kwin {

// One window as the script reports it.
struct KWinWindow {
    std::string internalId;       // KWin's id of the window, "{uuid}"
    std::string resourceClass;    // the Wayland app id or WM_CLASS class
    std::string resourceName;     // WM_CLASS instance
    std::string desktopFileName;  // without ".desktop"
    std::string caption;
    std::int32_t pid = 0;
    std::uint32_t xwindow = 0;  // the X window of an X11 client's window; 0 for a Wayland client's
    std::string output;  // the output's name; empty where KWin names none (5.27)
    std::int32_t screen = -1;  // the output's index where KWin gives one
    ScreenRect frame;
    bool minimized = false;
    bool managed = true;
    WindowKind kind = WindowKind::normal;

    bool operator==(const KWinWindow&) const = default;
};

// One output.
struct KWinOutput {
    std::string name;  // empty where KWin names none (5.27)
    ScreenRect frame;

    bool operator==(const KWinOutput&) const = default;
};

// One report: the whole desktop as the script saw it.
struct KWinReading {
    std::uint64_t serial = 0;      // counts up within one run of the script
    std::string active;            // internalId of the active window; empty: none
    std::vector<KWinWindow> windows;  // front to back
    std::vector<KWinOutput> outputs;  // in KWin's order

    const KWinWindow* activeWindow() const;
    bool operator==(const KWinReading&) const = default;
};

// The script's text: it reports to `service` (a bus name, here this process's unique name)
// at `path`, with the method `method` of `interface`, one JSON argument.
QString windowScript(const QString& service, const QString& path, const QString& interface, const QString& method);

// Reads one report; none when the text is not a report (not JSON, a field of the wrong type,
// a window without an id). Every window field but the id may be missing: it then stays empty.
std::optional<KWinReading> parseReport(const QByteArray& json);

}  // namespace quillory::kwin
