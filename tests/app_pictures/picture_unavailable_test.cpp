// The unavailable state reads as a message, not a broken slab: its backing follows the
// appearance and its texts keep a contrast of at least 4.5 to 1 on it, in the viewer and the
// enlarged sheet alike.
#include "app/look/look.h"
#include "app/look/palette.h"
#include "app/views/pictures/picture_unavailable.h"
#include "support/view_harness.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace quillory {
namespace {

QColor over(const QColor& base, const QColor& layer) {
    const qreal a = layer.alphaF();
    return QColor::fromRgbF(base.redF() * (1 - a) + layer.redF() * a, base.greenF() * (1 - a) + layer.greenF() * a,
                            base.blueF() * (1 - a) + layer.blueF() * a);
}

qreal luminance(const QColor& c) {
    const auto channel = [](qreal v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

qreal contrast(const QColor& text, const QColor& background) {
    const qreal a = luminance(over(background, text)), b = luminance(background);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

TEST(PictureUnavailable, ItsTextsAreReadableOnItsBackingInBothAppearances) {
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        SCOPED_TRACE(appearance == Appearance::dark ? "dark" : "light");
        Look::setAppearance(appearance);
        // What it is painted over: the viewer's and the sheet's backgrounds.
        for (const QColor& under : {Palette::background(), Palette::window()})
        for (const auto reason : {PictureUnavailable::Reason::missing, PictureUnavailable::Reason::notAPicture}) {
            QImage image(360, 240, QImage::Format_RGB32);
            image.fill(under);
            {
                QPainter painter(&image);
                PictureUnavailable::paint(painter, QRectF(0, 0, 360, 240), reason);
            }
            // For a person to look at.
            QDir().mkpath(testing::snapshotFolder());
            image.save(testing::snapshotFolder() +
                       QStringLiteral("/picture_unavailable_%1_%2_%3.png")
                           .arg(appearance == Appearance::dark ? "dark" : "light", under.name().mid(1))
                           .arg(static_cast<int>(reason)));
            const QColor backing = image.pixelColor(180, 12);  // inside the rounding, above the symbol
            const QColor expected = over(under, PictureUnavailable::backing()).toRgb();
            // Blending rounds each channel either way.
            EXPECT_LE(std::abs(backing.red() - expected.red()), 1);
            EXPECT_LE(std::abs(backing.green() - expected.green()), 1);
            EXPECT_LE(std::abs(backing.blue() - expected.blue()), 1);
            EXPECT_GE(contrast(Palette::primary(), backing), 4.5);
            EXPECT_GE(contrast(Palette::secondary(), backing), 4.5);
        }
        if (appearance == Appearance::light) {
            EXPECT_GT(luminance(PictureUnavailable::backing()), 0.8) << "a light fill in light appearance";
        }
    }
    Look::setAppearance(Appearance::light);
}

}  // namespace
}  // namespace quillory
