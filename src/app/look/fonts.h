// The fonts of the look. Sizes are logical pixels (QFont::setPixelSize, never point sizes), so
// a size given for a view is the same on every screen and at every font DPI.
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

// The interface font at a size in logical pixels.
QFont system(qreal pixelSize, QFont::Weight weight = QFont::Normal);
// The monospaced font at a size in logical pixels.
QFont monospaced(qreal pixelSize, QFont::Weight weight = QFont::Normal);

// Named text styles with their sizes: the sizes the views' layouts were designed around.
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

// The size of a symbol drawn beside text of this font: a little taller than its letters.
int symbolSize(const QFont& font);

}  // namespace quillory::Fonts
