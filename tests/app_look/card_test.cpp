#include "app/look/card.h"

#include "app/look/shapes.h"
#include "app/look/snapshot.h"
#include "support/view_harness.h"

#include <QWidget>

namespace quillory {
namespace {

class CardTest : public testing::ViewTest {};

TEST_F(CardTest, ContinuousCornersStayInsideTheirRectangleAndRoundTheCorners) {
    const QRectF rect(10, 20, 200, 80);
    for (const qreal radius : {1.0, 6.0, 10.0, 40.0, 100.0}) {
        SCOPED_TRACE(radius);
        const QPainterPath path = continuousRoundedRect(rect, radius);
        EXPECT_TRUE(rect.adjusted(-0.01, -0.01, 0.01, 0.01).contains(path.boundingRect()));
        // The edges' middles lie on the shape, the corners outside it.
        EXPECT_TRUE(path.contains(QPointF(rect.center().x(), rect.top() + 0.5)));
        EXPECT_TRUE(path.contains(QPointF(rect.left() + 0.5, rect.center().y())));
        EXPECT_FALSE(path.contains(rect.topLeft() + QPointF(0.2, 0.2)));
        EXPECT_FALSE(path.contains(rect.bottomRight() - QPointF(0.2, 0.2)));
        // One closed outline without jumps: neighbouring points of the flattened path are close.
        const QPolygonF outline = path.toFillPolygon();
        for (int i = 1; i < outline.size(); ++i) {
            EXPECT_LT(QLineF(outline[i - 1], outline[i]).length(), rect.width()) << i;
        }
        // Symmetric: the mirror image of a point on the outline is on it too.
        EXPECT_EQ(path.contains(QPointF(rect.left() + 3, rect.top() + 3)),
                  path.contains(QPointF(rect.right() - 3, rect.bottom() - 3)));
    }
    // Corner radius 0 is a plain rectangle.
    const QPainterPath square = continuousRoundedRect(rect, 0);
    EXPECT_TRUE(square.contains(rect.topLeft() + QPointF(0.1, 0.1)));
    EXPECT_EQ(square.boundingRect(), rect);
}

// The shadow of a card is painted by a companion under it that follows its geometry and
// visibility, and reaches past the card's edges.
TEST_F(CardTest, ACardCastsItsShadowAroundItsContent) {
    QWidget window;
    window.resize(200, 140);
    auto* content = new QWidget(&window);
    content->setGeometry(40, 30, 120, 60);
    card(content, 10, Palette::controlBackground);
    const QColor background = window.palette().color(QPalette::Window);

    QImage image = Snapshot::render(&window, 1);
    EXPECT_EQ(image.pixelColor(100, 60), Palette::controlBackground());  // the fill
    EXPECT_LT(image.pixelColor(100, 92).lightness(), background.lightness());  // shadow just below
    EXPECT_EQ(image.pixelColor(100, 120), background);  // nothing far below

    content->move(40, 60);
    image = Snapshot::render(&window, 1);
    EXPECT_EQ(image.pixelColor(100, 92), Palette::controlBackground());
    EXPECT_EQ(image.pixelColor(100, 50), background);

    content->hide();
    image = Snapshot::render(&window, 1);
    EXPECT_EQ(image.pixelColor(100, 92), background);
    EXPECT_EQ(image.pixelColor(100, 123), background);
}

// The stroke lies over whatever the card's content paints up to its edges.
TEST_F(CardTest, TheStrokeLiesOverTheContent) {
    QWidget window;
    window.resize(200, 140);
    auto* content = new QWidget(&window);
    content->setGeometry(40, 30, 120, 60);
    content->setAutoFillBackground(true);
    card(content, 0, Palette::controlBackground);
    auto* child = new QWidget(content);
    child->setAutoFillBackground(true);
    QPalette red = child->palette();
    red.setColor(QPalette::Window, Qt::red);
    child->setPalette(red);
    child->setGeometry(content->rect());
    Look::setAppearance(Appearance::dark);
    const QImage image = Snapshot::render(&window, 2);
    // At 2x the half-point stroke covers the outermost device pixel.
    EXPECT_NE(image.pixelColor(2 * 100, 2 * 30), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(2 * 100, 2 * 30 + 4), QColor(Qt::red));
}

}  // namespace
}  // namespace quillory
