// A window's smallest size that follows what fits: the designed smallest size where the screen
// has room for it, and never less than its layout needs to show its content uncut (text grows
// with the text scale, and so does what the layout needs). And the size it opens at: the
// designed one where the screen has room for it, else the room there is, never less than that
// smallest size.
//
//   FittingMinimum::follow(window, QSize(1000, 680));
//   FittingMinimum::open(window, QSize(1240, 820));   // before the window is first shown
//
// Explicitly set, a window's minimum size would stop following its layout: this keeps both in
// step as the layout changes, the window is shown or it moves to another screen.
#pragma once

#include <QSize>

class QWidget;

namespace quillory::FittingMinimum {

// The designed size bounded by the room on the screen, raised to what the content needs.
QSize of(QSize designed, QSize needed, QSize room);

// Keeps the window's minimum size at of(designed, what its layout needs, the room of its
// screen less its frame) from now on.
void follow(QWidget* window, QSize designed);

// Gives the window of(designed opening size, its minimum size, the room of its screen less
// its frame) now, and again once the window system tells the frame it draws around the window (a title
// bar takes room too), unless the window was resized meanwhile.
void open(QWidget* window, QSize designed);

}  // namespace quillory::FittingMinimum
