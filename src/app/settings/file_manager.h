// Showing a folder in the desktop's file manager: org.freedesktop.FileManager1's ShowFolders
// on the session bus (Files, Dolphin, Nemo, Thunar, Caja answer it), else the folder opened
// as a file URL, which the desktop hands to whatever opens folders. Returns at once; the
// fallback runs when the bus is missing or its call fails.
#pragma once

#include <QDBusConnection>
#include <QUrl>

#include <filesystem>
#include <functional>

namespace quillory::FileManager {

using Opener = std::function<void(const QUrl&)>;

// QDesktopServices::openUrl.
void openWithDesktop(const QUrl& url);

void showFolder(const std::filesystem::path& folder, const QDBusConnection& bus = QDBusConnection::sessionBus(),
                Opener fallback = openWithDesktop);

}  // namespace quillory::FileManager
