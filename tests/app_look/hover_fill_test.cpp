/*
 * Checks when a HoverFill, attached through hoverFill, shows. Hover is tracked whether or not the
 * fill is active, but the fill shows only while it is active and hovered. It also lies under the
 * widget's own painting. The fixture's row is shown off screen so it can be hovered and rendered.
 */
#include "app/look/hover_fill.h"

#include "app/look/snapshot.h"
#include "support/view_harness.h"

#include <QPainter>
#include <QWidget>

#include <memory>

namespace quillory {
namespace {

class HoverFillTest : public testing::ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        row = std::make_unique<QWidget>();
        row->resize(120, 30);
        row->setAttribute(Qt::WA_DontShowOnScreen);
        row->show();
    }

    bool painted() {
        const QImage image = Snapshot::render(row.get(), 1);
        // painted() compares the centre pixel of the 120 by 30 row, in a scale-1 snapshot, with
        // the window colour.
        return image.pixelColor(60, 15) != row->palette().color(QPalette::Window);
    }

    std::unique_ptr<QWidget> row;
};

TEST_F(HoverFillTest, AnInactiveFillNeverShowsWhateverThePointerDoes) {
    HoverFill* fill = hoverFill(row.get(), 6, false);
    testing::hover(row.get());
    EXPECT_TRUE(fill->isHovering());
    EXPECT_FALSE(fill->isShown());
    EXPECT_FALSE(painted());
    // Leaving and entering again does not bring up an inactive fill.
    testing::unhover(row.get());
    testing::hover(row.get());
    EXPECT_FALSE(painted());
}

TEST_F(HoverFillTest, BecomingActiveWhileThePointerIsInsideShowsAtOnce) {
    HoverFill* fill = hoverFill(row.get(), 6, false);
    testing::hover(row.get());
    fill->setActive(true);
    EXPECT_TRUE(fill->isShown());
    EXPECT_TRUE(painted());
    testing::unhover(row.get());
    EXPECT_FALSE(fill->isShown());
    EXPECT_FALSE(painted());
}

// The fill lies behind what the widget paints itself.
TEST_F(HoverFillTest, TheFillLiesBehindTheContent) {
    class Content : public QWidget {
    protected:
        void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(QRect(50, 5, 20, 20), Qt::red); }
    } content;
    content.resize(120, 30);
    content.setAttribute(Qt::WA_DontShowOnScreen);
    content.show();
    hoverFill(&content, 6);
    testing::hover(&content);
    const QImage image = Snapshot::render(&content, 1);
    EXPECT_EQ(image.pixelColor(60, 15), QColor(Qt::red));
    // At x = 20, outside the red square, the pixel differs from the window colour, so the fill is
    // drawn there beneath the content.
    EXPECT_NE(image.pixelColor(20, 15), content.palette().color(QPalette::Window));
}

}  // namespace
}  // namespace quillory
