// What a double-click on a window's title bar does on this desktop, read from the window
// manager's own setting so that the window's header areas answer a double-click as its title
// bar does:
//   GNOME, and desktops with GNOME's schema   org.gnome.desktop.wm.preferences
//   Cinnamon                                  org.cinnamon.desktop.wm.preferences
//   MATE                                      org.mate.Marco.general
//                                             (each: action-double-click-titlebar)
//   KDE Plasma                                kwinrc [Windows] TitlebarDoubleClickCommand
// Maximising is the answer when no setting can be read, and for actions a window cannot take
// by itself (shading, the window menu, ...).
#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace quillory {

enum class TitleBarAction { maximize, minimize, lower, none };

namespace TitleBarActions {

// The action of a value of GNOME's (or Cinnamon's, or MATE's) key; "toggle_maximize" and
// "toggle-maximize" are the same.
TitleBarAction fromGnome(const QString& value);
// The action of a value of KWin's key.
TitleBarAction fromKde(const QString& value);

// The desktop's setting now (read afresh at each call: the owner may change it at any time).
TitleBarAction current();

// Does it to the top-level window of `widget`: maximising toggles back to the normal size.
void perform(TitleBarAction action, QWidget* widget);

}  // namespace TitleBarActions
}  // namespace quillory
