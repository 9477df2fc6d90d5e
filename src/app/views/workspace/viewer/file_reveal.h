// Shows one file selected in the desktop's file manager: asked over D-Bus
// (org.freedesktop.FileManager1.ShowItems), and when no file manager answers there, its folder
// is opened instead. Nothing waits for the answer.
#pragma once

#include <QDBusConnection>

#include <filesystem>

namespace quillory::FileReveal {

void show(const std::filesystem::path& file, const QDBusConnection& bus = QDBusConnection::sessionBus());

}  // namespace quillory::FileReveal
