/*
 * Supplies the fonts that the timeline's rows and screenshots share, a whole-pixel line height,
 * and a widget disposal that waits for the event loop.
 */
#include "app/views/timeline/session_look.h"

#include "app/look/fonts.h"

#include <QFontMetricsF>
#include <QWidget>

#include <cmath>

namespace quillory::SessionLook {

QFont startFont() { return Fonts::system(13, QFont::Medium); }
QFont captionFont() { return Fonts::style(Fonts::TextStyle::caption); }
QFont appFont() { return Fonts::system(13, QFont::Medium); }
QFont titleFont() { return Fonts::system(13); }
QFont keywordFont() { return Fonts::system(11); }
QFont thumbnailTimeFont() { return Fonts::system(10); }
QFont tileFont() { return Fonts::system(11, QFont::Medium); }
QFont dayFont() { return Fonts::system(13, QFont::DemiBold); }

// Rounds up, so a line of text never gets less room than the font measures.
int lineHeight(const QFont& font) { return static_cast<int>(std::ceil(QFontMetricsF(font).height())); }

void discard(QWidget* widget) {
    widget->hide();
    widget->deleteLater();
}

}  // namespace quillory::SessionLook
