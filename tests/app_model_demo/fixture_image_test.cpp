#include "app/model/fixture_image.h"
#include "support/case_label.h"

#include <gtest/gtest.h>

#include <QFontInfo>

using namespace quillory;

namespace {

using quillory::testing::PrintTo;

// Without these fonts Qt silently draws another one, and the pictures differ between machines.
TEST(FixtureImage, TheFontsArePresent) {
    for (const char* family : {FixtureImage::uiFamily, FixtureImage::codeFamily}) {
        EXPECT_EQ(QFontInfo(QFont(QString::fromLatin1(family))).family().toStdString(), family);
    }
}

TEST(FixtureImage, DrawsAFullSizePremultipliedPicture) {
    const QImage picture = FixtureImage::draw(QStringLiteral("Notes"), QStringLiteral("Sample"), {QStringLiteral("Text")});
    EXPECT_EQ(picture.size(), QSize(1440, 900));
    EXPECT_EQ(picture.format(), QImage::Format_ARGB32_Premultiplied);
}

struct Pixel {
    const char* name;
    QImage::Format format;
    QColor colour;
};

class FixtureImagePixels : public ::testing::TestWithParam<Pixel> {};

// The screen layer's order is blue, green, red: a swapped channel would turn the pictures'
// colours and break the text recognition's idea of dark and light.
TEST_P(FixtureImagePixels, HandsPixelsOverInTheScreenOrder) {
    QImage picture(3, 2, GetParam().format);
    picture.fill(Qt::white);
    picture.setPixelColor(2, 1, GetParam().colour);
    const auto image = FixtureImage::screenImage(picture);
    ASSERT_TRUE(image->view().isValid());
    ASSERT_EQ(image->width, 3);
    ASSERT_EQ(image->height, 2);
    const std::uint8_t* pixel = image->pixels.data() + image->stride + 2 * 4;
    EXPECT_EQ(pixel[0], GetParam().colour.blue());
    EXPECT_EQ(pixel[1], GetParam().colour.green());
    EXPECT_EQ(pixel[2], GetParam().colour.red());
    EXPECT_EQ(image->pixels[0], 255);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, FixtureImagePixels,
    ::testing::Values(Pixel{"premultiplied", QImage::Format_ARGB32_Premultiplied, QColor(0x12, 0x80, 0xe0)},
                      Pixel{"rgbBytes", QImage::Format_RGBA8888, QColor(0xe0, 0x40, 0x10)},
                      Pixel{"rgb888", QImage::Format_RGB888, QColor(0x20, 0xc0, 0x70)}),
    ::testing::PrintToStringParamName());

}  // namespace
