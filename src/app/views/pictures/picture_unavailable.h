// What a picture view shows when its screenshot cannot be read, opened or decoded: the
// "photo" symbol above "Screenshot unavailable" and a line on why, centred on a rounded
// backing of black at 40 percent.
#pragma once

#include <QRectF>
#include <QString>

class QPainter;

namespace quillory::PictureUnavailable {

QString title();        // "Screenshot unavailable"
QString description();  // "The image may have been moved or removed from the library folder."

// Paints the whole state filling `rect`.
void paint(QPainter& painter, const QRectF& rect);

}  // namespace quillory::PictureUnavailable
