// The fonts of the look. Sizes are logical pixels (QFont::setPixelSize, never point sizes), so
// a size given for a view is the same on every screen and at every font DPI, times the text
// scale: the desktop's text size against its usual one (DesktopSettings::textScale), 1 in tests
// and snapshots unless they set another.
//
// At run time the family is the desktop's interface font; tests and snapshots use one fixed
// family from a Debian package (fonts-inter, installed by scripts/install-deps), so pictures
// come out the same on every machine. Look::install() chooses.
#pragma once

#include <QFont>
#include <QString>

namespace quillory::Fonts {

// The family of the interface font and of the monospaced font in use.
QString family();
QString monospacedFamily();
void setFamilies(const QString& family, const QString& monospaced);

// The families of tests and snapshots.
QString fixedFamily();
QString fixedMonospacedFamily();
bool isInstalled(const QString& family);

// Every font size is multiplied by the text scale, clamped to minimumScale...maximumScale.
inline constexpr qreal minimumScale = 0.8;
inline constexpr qreal maximumScale = 2.5;
qreal scale();
void setScale(qreal scale);
// A length laid out around text of the designed sizes (a row's height, a column's width) at
// the text scale, in whole logical pixels.
int scaled(qreal designedPixels);

// The interface font at a size in logical pixels (before the text scale).
QFont system(qreal pixelSize, QFont::Weight weight = QFont::Normal);
// The monospaced font at a size in logical pixels (before the text scale).
QFont monospaced(qreal pixelSize, QFont::Weight weight = QFont::Normal);

// Named text styles with their sizes: the sizes the views' layouts were designed around, at
// text scale 1.
enum class TextStyle {
    largeTitle,   // 26
    title1,       // 22
    title2,       // 17
    title3,       // 15
    headline,     // 13, semibold
    body,         // 13, the default of every widget
    callout,      // 12
    subheadline,  // 11
    footnote,     // 10
    caption,      // 10
};
QFont style(TextStyle textStyle);
// A style's designed size, before the text scale: what to hand on to system() or a Label, whose
// fonts the scale applies to (a style font's pixelSize() has it applied already).
qreal size(TextStyle textStyle);

// The size of a symbol drawn beside text of this font: a little taller than its letters.
int symbolSize(const QFont& font);

}  // namespace quillory::Fonts
