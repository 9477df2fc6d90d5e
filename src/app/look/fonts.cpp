/*
 * Keeps the font families and the text scale in function-local statics that every font made here
 * reads, so setFamilies and setScale apply only to fonts made after them; a QFont made earlier
 * keeps its family and size.
 */
#include "app/look/fonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace quillory::Fonts {
namespace {

QString& familyInUse() {
    // Taken from Qt's general system font on the first call, whether that call reads the family or
    // sets it.
    static QString family = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    return family;
}

QString& monospacedInUse() {
    static QString family = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    return family;
}

qreal& scaleInUse() {
    static qreal scale = 1;
    return scale;
}

QFont make(const QString& family, qreal pixelSize, QFont::Weight weight) {
    QFont font(family);
    // The scale applies before rounding to whole pixels, and a size that rounds to 0 becomes 1: 13
    // px at scale 1.25 is 16.25, so 16 px.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixelSize * scaleInUse()))));
    font.setWeight(weight);
    // Whole-pixel glyph positions blur small text on ordinary screens; keep the outlines'
    // own spacing and let the rasteriser hint vertically only.
    font.setHintingPreference(QFont::PreferVerticalHinting);
    return font;
}

}  // namespace

QString family() { return familyInUse(); }
QString monospacedFamily() { return monospacedInUse(); }

void setFamilies(const QString& family, const QString& monospaced) {
    familyInUse() = family;
    monospacedInUse() = monospaced;
}

qreal scale() { return scaleInUse(); }

void setScale(qreal scale) {
    // A NaN or infinite scale resets to 1 instead of clamping; otherwise 3.0 becomes 2.5 and 0.5
    // becomes 0.8.
    scaleInUse() = std::isfinite(scale) ? std::clamp(scale, minimumScale, maximumScale) : 1.0;
}

// lround takes halves away from zero: 13 at scale 1.5 is 19.5, so 20; unlike make() there is no
// floor of 1.
int scaled(qreal designedPixels) { return static_cast<int>(std::lround(designedPixels * scaleInUse())); }

QString fixedFamily() { return QStringLiteral("Inter"); }
QString fixedMonospacedFamily() { return QStringLiteral("DejaVu Sans Mono"); }

bool isInstalled(const QString& family) {
    return QFontDatabase::families().contains(family, Qt::CaseInsensitive);
}

QFont system(qreal pixelSize, QFont::Weight weight) { return make(familyInUse(), pixelSize, weight); }

QFont monospaced(qreal pixelSize, QFont::Weight weight) {
    QFont font = make(monospacedInUse(), pixelSize, weight);
    font.setStyleHint(QFont::Monospace);
    return font;
}

qreal size(TextStyle textStyle) {
    switch (textStyle) {
    case TextStyle::largeTitle: return 26;
    case TextStyle::title1: return 22;
    case TextStyle::title2: return 17;
    case TextStyle::title3: return 15;
    case TextStyle::headline: return 13;
    case TextStyle::body: return 13;
    case TextStyle::callout: return 12;
    case TextStyle::subheadline: return 11;
    case TextStyle::footnote: return 10;
    case TextStyle::caption: return 10;
    }
    // Reached only for a value outside the enumerators, which gets body's size.
    return 13;
}

QFont style(TextStyle textStyle) {
    return system(size(textStyle), textStyle == TextStyle::headline ? QFont::DemiBold : QFont::Normal);
}

int symbolSize(const QFont& font) {
    // A font sized in points has pixelSize() -1, so its resolved size comes from QFontInfo; 13 px
    // gives 14.95, rounded to 15.
    const int pixels = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
    return static_cast<int>(std::lround(pixels * 1.15));
}

}  // namespace quillory::Fonts
