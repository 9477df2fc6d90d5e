// The fonts and measures the timeline lens shares between its rows, their screenshots and the
// separators between rows. Heights come from the fonts' own line heights, so that the list
// can size a row it has not built yet exactly as the row will lay itself out.
#pragma once

#include <QFont>

class QWidget;

namespace quillory::SessionLook {

// The start time in the gutter: 13, medium.
QFont startFont();
// Secondary small text: the length, "+N", the count, "and N more", breaks, "Show fewer".
QFont captionFont();
// Application names on their chips: 13, medium.
QFont appFont();
// Window titles: 13.
QFont titleFont();
// Keywords on their chips: 11.
QFont keywordFont();
// The time under a thumbnail: 10.
QFont thumbnailTimeFont();
// The count on the show-all tile: 11, medium.
QFont tileFont();
// A day's name over its stretches: 13, semibold.
QFont dayFont();

// The height of one line of text in `font`, in whole logical pixels.
int lineHeight(const QFont& font);

// Hides a widget at once and deletes it once control is back in the event loop: the widget may
// be the one whose click led here.
void discard(QWidget* widget);

}  // namespace quillory::SessionLook
