/*
 * Checks that TabularDigits gives every digit one shared advance, so numbers of the same shape and
 * length measure the same. It also checks that a DigitLabel keeps its size hint across text
 * changes and still renders visible text.
 */
#include "app/look/tabular_digits.h"

#include "app/look/fonts.h"
#include "support/view_harness.h"

#include <QFontMetricsF>
#include <QPainter>

namespace quillory {
namespace {

class TabularDigitsTest : public testing::ViewTest {};

// The fixed family has proportional digits, so this shows the layout at work.
TEST_F(TabularDigitsTest, NumbersOfTheSameShapeTakeTheSameWidth) {
    const QFont font = Fonts::system(13, QFont::Medium);
    const QFontMetricsF metrics(font);
    // Guards the premise: if this font's 1 and 8 already had equal widths, the checks below would
    // prove nothing.
    ASSERT_NE(metrics.horizontalAdvance(QStringLiteral("1")), metrics.horizontalAdvance(QStringLiteral("8")));
    // Each pair differs in its digits and may differ in length; a's expected width adds one zero's
    // width per extra character, e.g. "100%" against "48%" adds one.
    for (const auto& [a, b] : {std::pair{"1:11 PM", "8:08 PM"}, std::pair{"100%", "48%"}, std::pair{"11 seconds", "40 seconds"}}) {
        EXPECT_DOUBLE_EQ(TabularDigits::width(font, QString::fromLatin1(a)),
                         TabularDigits::width(font, QString::fromLatin1(b)) +
                             (QString::fromLatin1(a).size() - QString::fromLatin1(b).size()) *
                                 TabularDigits::width(font, QStringLiteral("0")))
            << a << " / " << b;
    }
    // Text without digits keeps the font's own spacing.
    EXPECT_DOUBLE_EQ(TabularDigits::width(font, QStringLiteral("seconds")), metrics.horizontalAdvance(QStringLiteral("seconds")));
}

TEST_F(TabularDigitsTest, ALabelKeepsItsWidthAndDrawsItsText) {
    DigitLabel label(QStringLiteral("1:11"));
    label.setFont(Fonts::system(13));
    // The hint is taken with "1:11" and must stay the same after "8:08" is set; the accessible
    // name follows the new text.
    const int width = label.sizeHint().width();
    label.setText(QStringLiteral("8:08"));
    EXPECT_EQ(label.sizeHint().width(), width);
    EXPECT_EQ(label.accessibleName(), QStringLiteral("8:08"));

    label.resize(label.sizeHint());
    QImage image(label.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    label.render(&image);
    // Counts pixels darker than mid-grey on a white fill; more than ten means the text was really
    // drawn.
    int dark = 0;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) dark += image.pixelColor(x, y).lightness() < 128;
    }
    EXPECT_GT(dark, 10);
}

}  // namespace
}  // namespace quillory
