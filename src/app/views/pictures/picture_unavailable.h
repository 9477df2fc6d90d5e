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

// Why there is no picture: the file is gone or cannot be read, it is sealed under a key other
// than the one this keyring holds, it is sealed and the keyring gave no key this time (locked,
// its prompt cancelled, or not running), or what lies under its name is no picture Quillory
// saved (a link, a FIFO, a device, a folder, a file far too large, or bytes that are no picture).
enum class Reason { missing, otherKey, keyWithheld, notAPicture };

QString title();  // "Screenshot unavailable"
// "The image may have been moved or removed from the library folder."; for another key,
// "This screenshot was sealed with another key and cannot be opened with this one."; without
// a key, that the keyring has not given it this time and how to have it given; for something
// else under its name, "The file in the library folder is not a picture Quillory
// saved."
QString description(Reason reason = Reason::missing);

// The backing's fill for the appearance in force.
QColor backing();

// Paints the whole state filling `rect`.
void paint(QPainter& painter, const QRectF& rect, Reason reason = Reason::missing);

}  // namespace quillory::PictureUnavailable
