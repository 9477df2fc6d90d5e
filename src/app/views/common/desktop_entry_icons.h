// Application icons from the desktop's application entries: an application's bundle
// identifier is its desktop-file id, and its entry's Icon names the icon (a theme icon or a
// file). The shell installs this once at start-up; until then, and for applications without
// an entry, AppIcon shows the coloured placeholder.
#pragma once

namespace quillory::DesktopEntryIcons {

// Wires AppIcons to the entries of the standard applications folders, read once, when the
// first icon is asked for.
void install();

}  // namespace quillory::DesktopEntryIcons
