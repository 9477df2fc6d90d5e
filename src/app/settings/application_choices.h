// The applications the picker of "Exclude an application" offers: those with a window on
// screen first, then every installed application that the desktop's menus show, each once.
#pragma once

#include "core/capture/screen_source.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace quillory {

class DesktopCatalogue;
class DesktopEntries;

struct ApplicationChoice {
    QString id;    // the desktop-file id, as exclusions name applications
    QString name;
    QString icon;  // the desktop entry's Icon value; empty for none
    bool running = false;   // it has a window on screen
    bool excluded = false;  // the exclusions name it already

    bool operator==(const ApplicationChoice&) const = default;
};

namespace ApplicationChoices {

// The desktop entries of the applications folders, shared by the process and read again
// when a folder changes.
DesktopCatalogue& catalogue();

// The running applications (windows on screen that are not Quillory's own and name their
// application), then the installed ones that menus show (NoDisplay entries only when they
// run), each id once; an installed entry gives a running application its name and icon.
// Each group is ordered by name as the locale sorts, ties by id. An application counts as
// excluded as the capture step finds it: an exclusion names its id, a name its windows give
// or its entry's window class, letter case aside.
std::vector<ApplicationChoice> gather(const DesktopEntries& installed, const std::vector<ScreenWindow>& windows,
                                      const QStringList& excluded);

}  // namespace ApplicationChoices

}  // namespace quillory
