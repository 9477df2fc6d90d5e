// The screenshot section of a session row: which screenshots it samples, the "All N" tile, the
// grid it expands into and collapses from, and what a click on a thumbnail does.
#include "app/model/app_model.h"
#include "app/views/timeline/session_card.h"
#include "app/views/timeline/session_row.h"
#include "app/views/timeline/session_row_screenshots.h"
#include "stretches.h"
#include "support/app/demo_model.h"
#include "support/app/model_fixture.h"
#include "support/view_harness.h"

#include <QtTest/QTest>

#include <fstream>

namespace quillory {
namespace {

using testing::stretch;
using testing::thursday;

// Collects the ids in their original order, so a sampled, grid or expected sequence compares as a
// plain vector of strings and a failure prints each id.
std::vector<std::string> idsOf(const std::vector<Memory>& memories) {
    std::vector<std::string> ids;
    for (const Memory& memory : memories) ids.push_back(memory.id);
    return ids;
}

// Reads each built thumbnail's memory id in the section's own order, so the order of cells is
// checked as well as which ones exist.
std::vector<std::string> idsOf(const QList<SessionThumbnail*>& thumbnails) {
    std::vector<std::string> ids;
    for (const SessionThumbnail* thumbnail : thumbnails) ids.push_back(thumbnail->memory().id);
    return ids;
}

// Wide enough for five thumbnails and the tile.
constexpr int wide = 6 * SessionThumbnail::pictureWidth + 5 * SessionRowScreenshots::spacing;

// Checks which positions strip() samples and when the "All N" tile joins them. The narrower width
// is 4*116 + 3*8 = 488, four slots and three gaps; the tile takes one slot and leaves three
// thumbnails. For six screenshots that gives i x 5 / 2 = 0, 2.5, 5, so 0, 3, 5. For five it gives
// 0, 2, 4. Four screenshots fit in the four slots with no tile.
TEST(SessionRowStrip, FiveSpreadOverTheStretchAndTheTileFromSix) {
    struct Case {
        int count;
        int width;
        std::vector<std::size_t> shown;
        bool tile;
    };
    const Case cases[] = {
        {1, wide, {0}, false},
        {5, wide, {0, 1, 2, 3, 4}, false},
        // i x 5 / 4 rounded, halves away from zero: 0, 1.25, 2.5, 3.75, 5.
        {6, wide, {0, 1, 3, 4, 5}, true},
        {101, wide, {0, 25, 50, 75, 100}, true},
        // Narrower: as many as fit beside the tile, still the first and the last.
        {6, 4 * 116 + 3 * 8, {0, 3, 5}, true},
        {5, 4 * 116 + 3 * 8, {0, 2, 4}, true},
        {4, 4 * 116 + 3 * 8, {0, 1, 2, 3}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.count) + " at " + ::testing::PrintToString(c.width));
        // Expected ids come from the session's own memories by position, so the cases depend only
        // on indices and not on how the stretch helper names its screenshots.
        const Session session = stretch(0, 600, c.count);
        // strip() is called on the memory list and a width alone, with no widget built.
        const SessionRowScreenshots::Strip strip = SessionRowScreenshots::strip(session.memories, c.width);
        std::vector<std::string> expected;
        for (const std::size_t index : c.shown) expected.push_back(session.memories[index].id);
        EXPECT_EQ(idsOf(strip.memories), expected);
        EXPECT_EQ(strip.tile, c.tile);
    }
}

// The grid uses as many columns as fit at 116 each and widens them up to 150. The table's numbers
// fit an 8-wide gap: 240 = 2*116 + 8 gives two columns, and 239 falls back to one column capped at
// 150. For 837, (837 - 5*8) / 6 = 132.8, which gives 132. For 1200, ten columns would need 1232,
// so nine are used at (1200 - 64) / 9 = 126. Widths under 116 still get one column of 116.
TEST(SessionRowStrip, TheGridTakesAsManyColumnsOf116To150AsFit) {
    struct Case {
        int width;
        int columns;
        int columnWidth;
    };
    const Case cases[] = {
        {100, 1, 116},  {116, 1, 116}, {239, 1, 150}, {240, 2, 116},
        {300, 2, 146},  {837, 6, 132}, {1200, 9, 126},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        const SessionRowScreenshots::Grid grid = SessionRowScreenshots::grid(c.width);
        EXPECT_EQ(grid.columns, c.columns);
        EXPECT_EQ(grid.columnWidth, c.columnWidth);
    }
}

class SessionRowScreenshotsTest : public testing::ViewTest {};

TEST_F(SessionRowScreenshotsTest, TheTileExpandsEveryScreenshotAndShowFewerGoesBackToTheSameFive) {
    testing::DemoModel demo;
    SessionRow row(stretch(thursday(9, 0), thursday(9, 50), 23), demo.model());
    // The row's margins, the card's padding on both sides and the shadow room are added around
    // `wide`, so the card's inner width is exactly room for five thumbnails and the tile.
    const int width = SessionRow::cardLeft + 2 * SessionCard::padding + wide + SessionRow::shadowRoom;
    testing::showRow(row, width);
    SessionRowScreenshots* section = row.card()->screenshots();
    const std::vector<std::string> five = idsOf(section->thumbnails());
    // The collapsed strip must be the same five that DaySessions::sample picks, which are checked
    // again after collapsing.
    EXPECT_EQ(five, idsOf(DaySessions::sample(row.session().memories, 5)));
    ASSERT_TRUE(section->tile()->isVisibleTo(&row));
    EXPECT_EQ(section->tile()->label(), QStringLiteral("All 23"));
    EXPECT_EQ(section->tile()->accessibleName(), QStringLiteral("Show all 23 screenshots in this stretch"));
    EXPECT_FALSE(section->showFewer()->isVisibleTo(&row));

    // The collapsed height is taken before the click, so the test can show the grid makes the row
    // taller and "Show fewer" restores the exact height.
    const int collapsed = row.heightForWidth(width);
    QTest::mouseClick(section->tile(), Qt::LeftButton);
    EXPECT_TRUE(row.isExpanded());
    // The row is laid out again at the same width, because the expanded grid only gets its
    // geometry once shown.
    testing::showRow(row, width);
    EXPECT_GT(row.height(), collapsed);
    EXPECT_EQ(idsOf(section->thumbnails()), idsOf(row.session().memories)) << "every screenshot, in order";
    EXPECT_FALSE(section->tile()->isVisibleTo(&row));
    ASSERT_TRUE(section->showFewer()->isVisibleTo(&row));
    EXPECT_EQ(section->showFewer()->toolTip(), QStringLiteral("Go back to five screenshots from across this stretch"));
    // The whole grid lies inside the card, above "Show fewer".
    for (SessionThumbnail* cell : section->thumbnails()) {
        // Both the cell and the button are mapped into row coordinates, so the comparison holds
        // whatever widget each is placed in.
        EXPECT_LE(section->mapTo(&row, cell->geometry().bottomRight()).y(),
                  section->mapTo(&row, section->showFewer()->geometry().topLeft()).y());
        EXPECT_LE(section->mapTo(&row, cell->geometry().bottomRight()).x(), row.card()->geometry().right());
    }

    QTest::mouseClick(section->showFewer(), Qt::LeftButton);
    EXPECT_FALSE(row.isExpanded());
    testing::showRow(row, width);
    EXPECT_EQ(row.height(), collapsed);
    // Delivers pending deferred deletions before the thumbnails are read, so the check sees only
    // the five rebuilt thumbnails.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(idsOf(section->thumbnails()), five);
}

// With five screenshots the strip already shows every one, so no "All 5" tile is offered even at a
// width with room for it.
TEST_F(SessionRowScreenshotsTest, FiveOrFewerNeverShowTheTile) {
    testing::DemoModel demo;
    SessionRow row(stretch(thursday(9, 0), thursday(9, 5), 5), demo.model());
    testing::showRow(row, 900);
    EXPECT_EQ(row.card()->screenshots()->thumbnails().size(), 5);
    EXPECT_FALSE(row.card()->screenshots()->tile()->isVisibleTo(&row));
}

// With 600 screenshots the expanded grid builds cells only for the band of the row that is on
// screen. Without a band set, every cell is built.
TEST_F(SessionRowScreenshotsTest, AnExpandedGridBuildsTheThumbnailsOfItsBandOnScreen) {
    testing::DemoModel demo;
    SessionRow row(stretch(thursday(9, 0), thursday(9, 59), 600), demo.model());
    row.setExpanded(true);
    testing::showRow(row, 900);
    SessionRowScreenshots* section = row.card()->screenshots();
    EXPECT_EQ(section->thumbnails().size(), 600) << "without a band, all of it";
    // The band is given in row coordinates; 0 to 400 covers only the first lines of the grid, so
    // fewer than 100 cells should exist.
    row.setVisibleBand(std::pair(0, 400));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const auto near = section->thumbnails().size();
    EXPECT_GT(near, 0);
    EXPECT_LT(near, 100);
    // Further down, the cells there are built and the first ones go.
    row.setVisibleBand(std::pair(row.height() - 400, row.height()));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const auto built = section->thumbnails();
    EXPECT_LT(built.size(), 100);
    const std::string last = row.session().memories.back().id;
    EXPECT_TRUE(std::any_of(built.begin(), built.end(), [&](const SessionThumbnail* t) { return t->memory().id == last; }));
    EXPECT_FALSE(std::any_of(built.begin(), built.end(), [&](const SessionThumbnail* t) {
        return t->memory().id == row.session().memories.front().id;
    }));
}

// Selection is driven only through the model, and each thumbnail's ring must follow it, exactly
// one ring at a time.
TEST_F(SessionRowScreenshotsTest, TheSelectionRingFollowsTheModel) {
    testing::DemoModel demo;
    AppModel& model = demo.model();
    // A stretch of the sample day's first three listed screenshots.
    std::vector<Memory> listed(model.chronological().begin(), model.chronological().begin() + 3);
    // The stretch is built empty and then given real model memories, so their ids are ones
    // setSelectedID can select.
    Session session = stretch(listed.front().timestamp, listed.back().timestamp, 0);
    session.memories = listed;
    session.id = listed.front().id;
    SessionRow row(session, model);
    testing::showRow(row, 900);
    const auto thumbnails = row.card()->screenshots()->thumbnails();
    ASSERT_EQ(thumbnails.size(), 3);
    for (std::size_t chosen = 0; chosen < 3; ++chosen) {
        model.setSelectedID(listed[chosen].id);
        for (qsizetype i = 0; i < thumbnails.size(); ++i) {
            EXPECT_EQ(thumbnails[i]->isSelected(), static_cast<std::size_t>(i) == chosen);
        }
    }
    // Clearing the selection must clear every ring, not just the last one set.
    model.setSelectedID(std::nullopt);
    for (SessionThumbnail* thumbnail : thumbnails) EXPECT_FALSE(thumbnail->isSelected());
    EXPECT_EQ(thumbnails.front()->toolTip(),
              QStringLiteral("Open %1 at %2").arg(QString::fromStdString(listed.front().appName), thumbnails.front()->timeText()));
}

TEST_F(SessionRowScreenshotsTest, AClickSelectsTheScreenshotAndSwitchesToMoments) {
    testing::DemoModel demo;
    AppModel& model = demo.model();
    // The lens starts on timeline, so the switch to moments after the click can be seen.
    model.setLens(Lens::timeline);
    const Memory memory = model.chronological().front();
    Session session = stretch(memory.timestamp, memory.timestamp, 0);
    session.memories = {memory};
    session.id = memory.id;
    SessionRow row(session, model);
    testing::showRow(row, 900);
    SessionThumbnail* thumbnail = row.card()->screenshots()->thumbnails().front();
    ASSERT_TRUE(thumbnail->url().has_value());
    // The picture path joins the store's images folder and the memory's filename.
    EXPECT_EQ(*thumbnail->url(), model.store()->images() / memory.filename);
    QTest::mouseClick(thumbnail, Qt::LeftButton);
    EXPECT_EQ(model.selectedID(), memory.id);
    EXPECT_EQ(model.lens(), Lens::moments);
}

// Without a store no picture path exists, but a click still selects the screenshot and changes the
// lens.
TEST_F(SessionRowScreenshotsTest, AClickWithoutAStoreStillSelectsAndSwitches) {
    testing::ModelFixture fixture;
    // A file where the library folder belongs: the library cannot be opened.
    std::ofstream(fixture.library()) << "not a folder";
    AppModel& model = fixture.start();
    ASSERT_EQ(model.store(), nullptr);
    model.setLens(Lens::timeline);
    SessionRow row(stretch(thursday(9, 0), thursday(9, 10), 3), model);
    testing::showRow(row, 900);
    // The second thumbnail is used, so the selected id must match its own position rather than the
    // first one's.
    SessionThumbnail* thumbnail = row.card()->screenshots()->thumbnails().at(1);
    EXPECT_FALSE(thumbnail->url().has_value()) << "no picture to read";
    QTest::mouseClick(thumbnail, Qt::LeftButton);
    EXPECT_EQ(model.selectedID(), row.session().memories.at(1).id);
    EXPECT_EQ(model.lens(), Lens::moments);
}

TEST_F(SessionRowScreenshotsTest, ANameFromTheLibraryThatLeavesTheImagesFolderGivesNoPicture) {
    testing::DemoModel demo;
    Session session = stretch(thursday(9, 0), thursday(9, 0), 1);
    // A filename that climbs out of the images folder must yield no url at all.
    session.memories.front().filename = "../../secret.jpg";
    SessionRow row(session, demo.model());
    testing::showRow(row, 900);
    EXPECT_FALSE(row.card()->screenshots()->thumbnails().front()->url().has_value());
}

// Hover state is driven through the harness's pointer helpers, and leaving must clear it.
TEST_F(SessionRowScreenshotsTest, UnderThePointerAThumbnailShowsItIsHovered) {
    testing::DemoModel demo;
    SessionRow row(stretch(thursday(9, 0), thursday(9, 5), 2), demo.model());
    testing::showRow(row, 900);
    SessionThumbnail* thumbnail = row.card()->screenshots()->thumbnails().front();
    testing::hover(thumbnail);
    EXPECT_TRUE(thumbnail->isHovering());
    testing::unhover(thumbnail);
    EXPECT_FALSE(thumbnail->isHovering());
}

}  // namespace
}  // namespace quillory
