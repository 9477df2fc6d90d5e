#include "app/look/symbols.h"

#include "support/view_harness.h"

#include <QPainter>
#include <QWidget>

namespace quillory {
namespace {

class SymbolsTest : public testing::ViewTest {};

// Every symbol the views name.
const char* const viewSymbols[] = {
    "app.dashed", "arrow.right.to.line", "arrow.turn.down.right", "arrow.up.left.and.arrow.down.right",
    "bolt.horizontal.circle", "calendar", "checkmark", "checkmark.circle", "chevron.left", "chevron.right",
    "circle.dashed", "circle.lefthalf.filled", "clock", "display", "display.trianglebadge.exclamationmark",
    "doc.on.doc", "exclamationmark.circle", "exclamationmark.triangle", "folder", "gearshape", "hammer",
    "hand.raised", "hourglass", "info.circle", "internaldrive", "list.bullet.rectangle", "lock", "lock.circle",
    "lock.open", "magnifyingglass", "minus.circle.fill", "minus.magnifyingglass", "moon", "pause.fill", "photo",
    "plus.magnifyingglass", "record.circle", "record.circle.fill", "rectangle.stack", "safari", "sparkle",
    "sparkles", "square.grid.2x2", "sun.max", "text.magnifyingglass", "text.viewfinder", "trash", "xmark",
    "xmark.circle.fill",
};

// Each symbol draws something, only in the colour it is asked for, and sharp at 2x.
TEST_F(SymbolsTest, EverySymbolTheViewsNameDrawsInItsTint) {
    const QColor tint(0x1c, 0x71, 0xd8);
    for (const char* name : viewSymbols) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(Symbols::exists(QString::fromLatin1(name)));
        const QPixmap pixmap = Symbols::pixmap(QString::fromLatin1(name), 16, tint, 2);
        ASSERT_EQ(pixmap.size(), QSize(32, 32));
        EXPECT_DOUBLE_EQ(pixmap.devicePixelRatio(), 2);
        const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
        int covered = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                if (pixel.alpha() < 255) continue;
                ++covered;
                EXPECT_EQ(pixel.rgb(), tint.rgb());
            }
        }
        EXPECT_GT(covered, 20);
    }
    EXPECT_EQ(Symbols::names().size(), static_cast<qsizetype>(std::size(viewSymbols)));
}

// An icon made once draws in the colour of the appearance in force when it is drawn.
TEST_F(SymbolsTest, ASymbolIconFollowsTheAppearance) {
    const QIcon icon = Symbols::icon(QStringLiteral("moon"), Palette::accent);
    auto drawnColour = [&] {
        const QImage image = icon.pixmap(QSize(32, 32)).toImage().convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (image.pixelColor(x, y).alpha() == 255) return image.pixelColor(x, y).rgb();
            }
        }
        return QRgb(0);
    };
    const QRgb light = drawnColour();
    EXPECT_EQ(light, Palette::accent().rgb());
    Look::setAppearance(Appearance::dark);
    EXPECT_EQ(drawnColour(), Palette::accent().rgb());
    EXPECT_NE(drawnColour(), light);
    EXPECT_TRUE(Symbols::icon(QStringLiteral("no.such.symbol")).isNull());
}

TEST_F(SymbolsTest, AnUnknownNameDrawsNothing) {
    EXPECT_FALSE(Symbols::exists(QStringLiteral("no.such.symbol")));
    EXPECT_TRUE(Symbols::pixmap(QStringLiteral("no.such.symbol"), 16, Qt::black, 1).isNull());
    QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    Symbols::paint(painter, QRectF(0, 0, 20, 20), QStringLiteral("no.such.symbol"), 16, Qt::black);
    painter.end();
    EXPECT_EQ(image.pixelColor(10, 10).alpha(), 0);
}

// Paints one symbol in its middle, as a view's paintEvent does.
class SymbolWidget : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        Symbols::paint(painter, QRectF(rect()), QStringLiteral("magnifyingglass"), 16, Qt::black);
    }
};

// A widget rendered into a picture at 2x paints on the picture, not on its screen of 1x: the
// symbol is drawn for the picture's pixels, so it is not made of enlarged pixels (every aligned
// 2x2 block of one colour).
TEST_F(SymbolsTest, APaintedSymbolIsSharpInAPictureAtTwiceTheScale) {
    SymbolWidget widget;
    widget.resize(24, 24);
    const QImage image = Snapshot::render(&widget, 2).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(image.size(), QSize(48, 48));
    int finerBlocks = 0;
    for (int y = 0; y < image.height(); y += 2) {
        for (int x = 0; x < image.width(); x += 2) {
            const QRgb corner = image.pixel(x, y);
            if (image.pixel(x + 1, y) != corner || image.pixel(x, y + 1) != corner || image.pixel(x + 1, y + 1) != corner)
                ++finerBlocks;
        }
    }
    EXPECT_GT(finerBlocks, 0);
}

}  // namespace
}  // namespace quillory
