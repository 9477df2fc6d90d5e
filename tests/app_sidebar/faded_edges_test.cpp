// The filmstrip's faded ends: an end fades only while content lies past it, so the first tile
// and its time show clear while the strip is not scrolled.
#include "app/look/palette.h"
#include "app/views/workspace/history/faded_edges.h"
#include "support/view_harness.h"

#include <QImage>
#include <QScrollArea>
#include <QScrollBar>

namespace quillory {
namespace {

class FadedEdgesTest : public testing::ViewTest {};

TEST_F(FadedEdgesTest, FadesAnEndOnlyWhileContentLiesPastIt) {
    struct Case {
        const char* name;
        int contentWidth;
        bool toEnd;  // scrolled all the way to the trailing end
        bool leading;
        bool trailing;
    };
    for (const Case& c : {Case{"notScrolled", 2000, false, false, true}, Case{"scrolledToTheEnd", 2000, true, true, false},
                          Case{"fits", 300, false, false, false}}) {
        SCOPED_TRACE(c.name);
        QWidget parent;
        parent.resize(400, 100);
        auto* strip = new QScrollArea(&parent);
        strip->setGeometry(0, 0, 400, 100);
        strip->setFrameShape(QFrame::NoFrame);
        strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto* content = new QWidget;
        content->setAutoFillBackground(true);
        QPalette palette = content->palette();
        palette.setColor(QPalette::Window, Qt::red);
        content->setPalette(palette);
        content->resize(c.contentWidth, 100);
        strip->setWidget(content);
        auto* fade = new FadedEdges(strip, Qt::Horizontal, Palette::background, 0.1, 0.1);
        fade->followScrolling(strip->horizontalScrollBar());
        if (c.toEnd) strip->horizontalScrollBar()->setValue(strip->horizontalScrollBar()->maximum());
        parent.show();
        EXPECT_EQ(fade->fadesLeading(), c.leading);
        EXPECT_EQ(fade->fadesTrailing(), c.trailing);

        // What shows at each end: the content itself, or the background it fades into.
        const QImage shown = parent.grab().toImage();
        const auto isContent = [&](int x) { return shown.pixelColor(x, 50) == QColor(Qt::red); };
        EXPECT_EQ(isContent(0), !c.leading);
        if (c.contentWidth >= 400) {
            EXPECT_EQ(isContent(399), !c.trailing);
        }
    }
}

}  // namespace
}  // namespace quillory
