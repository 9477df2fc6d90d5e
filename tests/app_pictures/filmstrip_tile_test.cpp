// Filmstrip tiles: the time with or without seconds, tooltips without them, a click choosing
// the tile's screenshot, and thumbnails fetched only for the tiles on screen.
#include "app/look/look.h"
#include "app/views/pictures/filmstrip_tile.h"
#include "app/views/pictures/thumbnail_cache.h"
#include "app/views/workspace/history/filmstrip_model.h"
#include "picture_files.h"
#include "support/case_label.h"
#include "support/view_harness.h"

#include <QListView>
#include <QSignalSpy>
#include <QTest>

namespace quillory {
namespace {

using quillory::testing::PrintTo;

using testing::PictureFiles;

// Ids run m0, m1 and so on, and each filename is the id plus .jpg, so a test can create the
// matching files; the app name is the same for all.
Memory memoryAt(int i, double timestamp) {
    Memory memory;
    memory.id = "m" + std::to_string(i);
    memory.timestamp = timestamp;
    memory.appName = "Firefox";
    memory.filename = memory.id + ".jpg";
    return memory;
}

// 2026-03-05 14:07:05 in Berlin.
constexpr double afternoon = 1772716025;

struct TextCase {
    const char* name;
    bool showsSeconds;
    const char* time;
};

class TileTexts : public testing::ViewTest, public ::testing::WithParamInterface<TextCase> {};

// Only timeText depends on the flag; the help text and accessible label never show seconds. Each
// time puts a narrow no-break space before PM.
TEST_P(TileTexts, OnlyTheTimeUnderTheTileShowsSeconds) {
    const Memory memory = memoryAt(1, afternoon);
    EXPECT_EQ(FilmstripTile::timeText(memory, GetParam().showsSeconds), QString::fromUtf8(GetParam().time));
    EXPECT_EQ(FilmstripTile::help(memory), QString::fromUtf8("Firefox · 2:07\u202fPM"));
    EXPECT_EQ(FilmstripTile::accessibleLabel(memory), QString::fromUtf8("Firefox at 2:07\u202fPM"));
}

INSTANTIATE_TEST_SUITE_P(Seconds, TileTexts,
                         ::testing::Values(TextCase{"WithSeconds", true, "2:07:05\u202fPM"},
                                           TextCase{"WithoutSeconds", false, "2:07\u202fPM"}),
                         ::testing::PrintToStringParamName());

class FilmstripTest : public testing::ViewTest {
protected:
    // The delegate is parented to the list, which owns it. The list lays tiles out in one row,
    // left to right, at uniform size in a 600 by 100 view.
    FilmstripTest() : tiles(new FilmstripTile(&list)) {
        list.setFlow(QListView::LeftToRight);
        list.setWrapping(false);
        list.setUniformItemSizes(true);
        list.setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
        list.setItemDelegate(tiles);
        list.setModel(&model);
        list.resize(600, 100);
    }

    void fill(int count) {
        std::vector<Memory> memories;
        // Timestamps step 30 seconds apart from afternoon.
        for (int i = 0; i < count; ++i) memories.push_back(memoryAt(i, afternoon + 30 * i));
        model.setMemories(std::move(memories));
    }

    FilmstripModel model;
    QListView list;
    FilmstripTile* tiles;
};

TEST_F(FilmstripTest, AClickChoosesTheTilesScreenshot) {
    fill(10);
    list.show();
    QSignalSpy chosen(tiles, &FilmstripTile::chosen);
    // The third tile is row 2, whose id is m2.
    const QRect third = list.visualRect(model.index(2));
    ASSERT_TRUE(third.isValid());
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, third.center());
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.first().first().value<std::string>(), "m2");
}

// Every tile is 108 pixels wide and the list gives each row that width. The height is only bounded
// from below, so a taller time row keeps this passing.
TEST_F(FilmstripTest, TheTileIsTheThumbnailAndTheTimeInsetByTwo) {
    EXPECT_EQ(FilmstripTile::tileSize().width(), 108);
    EXPECT_GE(FilmstripTile::tileSize().height(), 2 + 62 + 5 + 10 + 2);
    fill(3);
    EXPECT_EQ(list.visualRect(model.index(1)).width(), FilmstripTile::tileSize().width());
}

// Moving the selection from m3 to m40 emits dataChanged twice, for the old and the new row only.
// An unknown id still clears row 40 and emits once more.
TEST_F(FilmstripTest, SelectingAnnouncesOnlyTheRowsThatChange) {
    fill(50);
    model.setSelectedID("m3");
    QSignalSpy changed(&model, &FilmstripModel::dataChanged);
    model.setSelectedID("m40");
    ASSERT_EQ(changed.count(), 2);
    EXPECT_EQ(changed.at(0).at(0).value<QModelIndex>().row(), 3);
    EXPECT_EQ(changed.at(1).at(0).value<QModelIndex>().row(), 40);
    EXPECT_FALSE(model.index(3).data(FilmstripTile::SelectedRole).toBool());
    EXPECT_TRUE(model.index(40).data(FilmstripTile::SelectedRole).toBool());
    model.setSelectedID("not listed");
    EXPECT_EQ(changed.count(), 3);
}

// Thousands of rows, a few on screen: only those are read and decoded.
TEST_F(FilmstripTest, FetchesThumbnailsOnlyForTheTilesOnScreen) {
    // Only 40 files exist for 2000 rows. At 108 pixels per tile a 600-pixel view fits about 600 /
    // 108 + 1 = 6 tiles, so the cache must hold within one of that, including m0 but not m30.
    PictureFiles files;
    for (int i = 0; i < 40; ++i) files.jpeg("m" + std::to_string(i) + ".jpg", 320, 200);
    fill(2000);
    tiles->setPictures(files.images(), std::nullopt);
    list.show();
    QApplication::processEvents();
    // Painting the visible tiles is what requests their thumbnails; settlePictures then waits for
    // the decoding to finish.
    Snapshot::render(&list, 1);
    testing::settlePictures();
    const int onScreen = list.viewport()->width() / FilmstripTile::tileSize().width() + 1;
    EXPECT_GE(ThumbnailCache::shared().count(), onScreen - 1);
    EXPECT_LE(ThumbnailCache::shared().count(), onScreen + 1);
    EXPECT_TRUE(ThumbnailCache::shared().image(QStringLiteral("m0.jpg")));
    EXPECT_FALSE(ThumbnailCache::shared().image(QStringLiteral("m30.jpg")));
}

// Tiles keep what they drew for the next frame; another appearance draws them anew: the
// placeholder fill is the primary colour faintly over the paper, darker in light, lighter in
// dark.
TEST_F(FilmstripTest, TilesFollowTheAppearance) {
    fill(3);
    list.show();
    const QRect tile = list.visualRect(model.index(0));
    // Thirty pixels in lands on the placeholder, since no picture files exist. The paper sample is
    // one pixel in from the tile's top right.
    const QPoint inside = tile.topLeft() + QPoint(30, 30);
    const QPoint paper = QPoint(tile.right() - 1, tile.top() + 1);
    QImage drawn = Snapshot::render(&list, 1);
    EXPECT_LT(drawn.pixelColor(inside).lightness(), drawn.pixelColor(paper).lightness());
    Look::setAppearance(Appearance::dark);
    drawn = Snapshot::render(&list, 1);
    EXPECT_GT(drawn.pixelColor(inside).lightness(), drawn.pixelColor(paper).lightness());
}

// The time is kept per memory for the next frame; showing seconds writes it anew, wider.
TEST_F(FilmstripTest, TheTimeFollowsTheSecondsSetting) {
    fill(1);
    list.show();
    const QRect tile = list.visualRect(model.index(0));
    const int timeTop = tile.top() + FilmstripTile::inset + FilmstripTile::thumbnailHeight + FilmstripTile::spacing;
    // The right end of the ink in the time's row.
    auto inkEnd = [&] {
        // Paper is sampled at the tile's right edge in the time row. The rightmost pixel that
        // differs within 12 rows marks where the text ends.
        const QImage drawn = Snapshot::render(&list, 1);
        const QColor paper = drawn.pixelColor(tile.right() - 1, timeTop + 1);
        int end = 0;
        for (int y = timeTop; y < std::min(drawn.height(), timeTop + 12); ++y)
            for (int x = tile.left(); x < tile.right(); ++x)
                if (drawn.pixelColor(x, y) != paper) end = std::max(end, x);
        return end;
    };
    const int withoutSeconds = inkEnd();
    tiles->setShowsSeconds(true);
    const int withSeconds = inkEnd();
    tiles->setShowsSeconds(false);
    // Seconds widen the text by more than 10 pixels, and turning them off brings back the exact
    // earlier end, so the kept text is replaced rather than drawn over.
    EXPECT_GT(withSeconds, withoutSeconds + 10);
    EXPECT_EQ(inkEnd(), withoutSeconds);
}

// A filename with ../ is not read, even though secret.jpg exists one level up. No decoding is
// queued and nothing is cached.
TEST_F(FilmstripTest, AFileNameThatIsNoPlainNameIsNeverRead) {
    Memory outside = memoryAt(0, afternoon);
    outside.filename = "../secret.jpg";
    model.setMemories({outside});
    PictureFiles files;
    files.jpeg("secret.jpg", 320, 200, std::nullopt, "");
    tiles->setPictures(files.images(), std::nullopt);
    list.show();
    Snapshot::render(&list, 1);
    EXPECT_EQ(PictureWork::pending(), 0);
    EXPECT_EQ(ThumbnailCache::shared().count(), 0);
}

}  // namespace
}  // namespace quillory
