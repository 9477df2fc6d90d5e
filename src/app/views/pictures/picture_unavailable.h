// What a picture view shows when its screenshot cannot be read, opened or decoded: the
// "photo" symbol above "Screenshot unavailable" and a line on why, centred on a rounded
// backing that follows the appearance: a light raised fill with a hairline edge in light,
// black at 40 percent in dark. Its texts keep a contrast of at least 4.5 to 1 on it.
#pragma once

#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;

namespace quillory::PictureUnavailable {

QString title();        // "Screenshot unavailable"
QString description();  // "The image may have been moved or removed from the library folder."

// The backing's fill for the appearance in force.
QColor backing();

// Paints the whole state filling `rect`.
void paint(QPainter& painter, const QRectF& rect);

}  // namespace quillory::PictureUnavailable
