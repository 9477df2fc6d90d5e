// The pictures of the sample history: a fictional application window on a GNOME desktop,
// drawn in memory so that demo mode, view tests and snapshots need nothing recorded. The
// fonts come from Debian packages (fonts-inter, fonts-dejavu-core) and are set in pixels, so
// every machine draws the same picture.
#pragma once

#include "core/capture/screen_image.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <memory>

namespace quillory::FixtureImage {

inline constexpr int width = 1440;
inline constexpr int height = 900;
inline constexpr auto uiFamily = "Inter";
inline constexpr auto codeFamily = "DejaVu Sans Mono";

// The window of `app` titled `title` showing `lines`, the first one as its heading, in a
// 1440x900 premultiplied ARGB picture, with `clock` in the middle of the top bar. The
// sample browser (SampleApps::browser) shows `address` (when given) in its address bar; the
// sample code editor (SampleApps::codeEditor) takes the first line as the project's name,
// the last as the build status and the others as code; every other application is a
// document window with a list of notes beside the document.
QImage draw(const QString& app, const QString& title, const QStringList& lines, const QString& address = {},
            const QString& clock = QStringLiteral("09:00"));

// The picture's pixels as the screen layer hands them over: blue, green, red, unused byte.
std::shared_ptr<ScreenImage> screenImage(const QImage& picture);

}  // namespace quillory::FixtureImage
