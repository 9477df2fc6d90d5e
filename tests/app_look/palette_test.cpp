#include "app/look/palette.h"

#include "support/view_harness.h"

#include <QColor>
#include <QPalette>
#include <QString>

#include <algorithm>
#include <cmath>

namespace quillory {
namespace {

class PaletteTest : public testing::ViewTest {};

struct AppCase {
    QString name;
    ColorRole expected;
};

// The placeholder colour is the sum of the name's UTF-8 bytes modulo 6, in the order blue,
// teal, orange, purple, green, pink.
TEST_F(PaletteTest, AppColourComesFromTheUtf8BytesOfTheName) {
    const AppCase cases[] = {
        {QString(), Palette::blue},
        {QStringLiteral("a"), Palette::teal},     // 97
        {QStringLiteral("ab"), Palette::purple},  // 195
        {QStringLiteral("abc"), Palette::blue},   // 294
        // é is the bytes C3 A9 (364, green), not the character 233 (pink).
        {QString::fromUtf8("\xc3\xa9"), Palette::green},
        // A long name keeps its running value small: 122 × 10,000 bytes is 2 modulo 6.
        {QString(10000, QLatin1Char('z')), Palette::orange},
    };
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        Look::setAppearance(appearance);
        for (const AppCase& c : cases) {
            EXPECT_EQ(Palette::app(c.name), c.expected()) << c.name.left(8).toStdString();
        }
    }
}

TEST_F(PaletteTest, LiftedIsOpaqueWhiteInLightAndFaintWhiteInDark) {
    EXPECT_EQ(Palette::lifted(), QColor(255, 255, 255));
    Look::setAppearance(Appearance::dark);
    EXPECT_EQ(Palette::lifted().rgb(), QColor(255, 255, 255).rgb());
    EXPECT_NEAR(Palette::lifted().alphaF(), 0.16, 0.005);
}

// Colours are read when painting: each follows the appearance in force, and the palette of
// standard controls changes with them.
TEST_F(PaletteTest, ColoursFollowTheAppearance) {
    const QColor lightBackground = Palette::background();
    const QColor lightText = Palette::primary();
    Look::setAppearance(Appearance::dark);
    EXPECT_NE(Palette::background(), lightBackground);
    EXPECT_NE(Palette::primary(), lightText);
    EXPECT_LT(Palette::background().lightnessF(), 0.2);
    EXPECT_EQ(QApplication::palette().color(QPalette::Base), Palette::background());
    Look::setAppearance(Appearance::light);
    EXPECT_EQ(Palette::background(), lightBackground);
    EXPECT_EQ(QApplication::palette().color(QPalette::Base), lightBackground);
}

// Text colours stay readable on their backgrounds in both appearances (WCAG contrast of at
// least 4.5 for primary and secondary text, 3 for tinted symbols and badges).
TEST_F(PaletteTest, TextColoursAreReadableOnTheirBackgrounds) {
    auto luminance = [](const QColor& c) {
        auto channel = [](qreal v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    auto over = [](const QColor& base, const QColor& layer) {
        const qreal a = layer.alphaF();
        return QColor::fromRgbF(base.redF() * (1 - a) + layer.redF() * a, base.greenF() * (1 - a) + layer.greenF() * a,
                                base.blueF() * (1 - a) + layer.blueF() * a);
    };
    auto contrast = [&](const QColor& text, const QColor& background) {
        const qreal a = luminance(over(background, text)), b = luminance(background);
        return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
    };
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        Look::setAppearance(appearance);
        for (const QColor& background : {Palette::background(), Palette::window(), Palette::controlBackground()}) {
            EXPECT_GE(contrast(Palette::primary(), background), 4.5);
            EXPECT_GE(contrast(Palette::secondary(), background), 4.5);
            for (const ColorRole tint : {Palette::accent, Palette::live, Palette::warning, Palette::red}) {
                EXPECT_GE(contrast(tint(), background), 3.0) << tint().name().toStdString();
            }
        }
        EXPECT_GE(contrast(Palette::onAccent(), Palette::accent()), 3.0);
    }
}

}  // namespace
}  // namespace quillory
