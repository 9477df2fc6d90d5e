// Pictures of widgets for a person to look at, rendered offscreen: never compared pixel by
// pixel, only looked at. A widget is laid out at its current size (or its size hint when it
// has none yet) and drawn on its window background.
#pragma once

#include "app/look/look.h"

#include <QImage>
#include <QString>
#include <QStringList>

class QWidget;

namespace quillory::Snapshot {

// The widget in the appearance in force, at `scale` device pixels per logical pixel.
QImage render(QWidget* widget, qreal scale = 2);

// Renders the widget in the light and then the dark appearance and writes
// `<basePath>-light.png` and `<basePath>-dark.png`, making folders as needed. The appearance
// in force before is restored. Returns the files written (std::runtime_error when one
// cannot be written).
QStringList writeLightAndDark(QWidget* widget, const QString& basePath, qreal scale = 2);

}  // namespace quillory::Snapshot
