// The bottom history: the day strip's title, the filmstrip's anchor and what moves the strip.
#include "app/model/app_model.h"
#include "app/views/daystrip/day_strip.h"
#include "app/views/pictures/filmstrip_tile.h"
#include "app/views/workspace/history/faded_edges.h"
#include "app/views/workspace/history/bottom_history.h"
#include "app/views/workspace/history/filmstrip.h"
#include "app/views/workspace/history/filmstrip_model.h"
#include "app/views/workspace/workspace_state.h"
#include "core/time/local_calendar.h"
#include "listed_library.h"
#include "support/app/demo_model.h"
#include "support/view_harness.h"

#include <QListView>
#include <QScrollBar>
#include <QtTest/QTest>


namespace quillory {
namespace {

class BottomHistoryTest : public testing::ViewTest {};

double at(int day, int hour, int month = 3) { return Calendar().instant(CivilDate{2026, month, day}, hour, 0, 0); }

// Where the selected tile stands from the middle of the strip (0: centred).
int offCentre(Filmstrip& strip) {
    QListView* list = strip.list();
    const auto row = strip.tiles()->rowOf(*strip.tiles()->selectedID());
    const QRect item = list->visualRect(list->model()->index(*row + (strip.showsEarlierTile() ? 1 : 0), 0));
    return item.left() + FilmstripTile::tileSize().width() / 2 - list->viewport()->width() / 2;
}

void clickTile(Filmstrip& strip, int row) {
    QListView* list = strip.list();
    const QRect item = list->visualRect(list->model()->index(row, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.topLeft() + QPoint(50, 40));
}

TEST(TimelineDay, TheSelectionsDayElseTheDayFilterElseToday) {
    const double now = at(5, 9);
    struct Case {
        const char* name;
        std::optional<double> selected;
        std::optional<double> day;
        const char* title;
    };
    const Case cases[] = {
        {"nothing at all", std::nullopt, std::nullopt, "Today"},
        {"a selection today", at(5, 8), std::nullopt, "Today"},
        {"a selection yesterday, whatever the day filter", at(4, 23), at(5, 0), "Yesterday"},
        {"only the day filter", std::nullopt, at(3, 0), "Tuesday, March 3"},
        {"a selection wins over the day", at(26, 12, 2), at(4, 0), "Thursday, February 26"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BottomHistory::timelineDay(c.selected, c.day, now), QString::fromUtf8(c.title)) << c.name;
    }
}

TEST(FilmstripAnchor, ThePlaceFromTheOldestTheEarlierTileTheWidthAndTheId) {
    std::unordered_map<std::string, int> positions;
    for (int i = 0; i < 10; ++i) positions.emplace("m" + std::to_string(i), i);
    struct Case {
        const char* name;
        std::optional<std::string> selected;
        bool earlier;
        qreal width;
        std::optional<QString> anchor;
    };
    const Case cases[] = {
        {"the newest of ten", "m0", false, 640, QStringLiteral("9:false:640:m0")},
        {"the oldest of ten", "m9", false, 640, QStringLiteral("0:false:640:m9")},
        {"with the earlier tile, the width cut", "m4", true, 812.9, QStringLiteral("5:true:812:m4")},
        {"nothing selected", std::nullopt, false, 640, std::nullopt},
        {"a selection that is not listed", "gone", false, 640, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Filmstrip::anchor(c.selected, positions, 10, c.earlier, c.width), c.anchor) << c.name;
    }
}

TEST_F(BottomHistoryTest, TheDayStripIsTitledByTheSelectionsDay) {
    testing::DemoModel demo;
    AppModel& model = demo.model();
    testing::Shown<BottomHistory> shown(model, QSize(900, 240));
    BottomHistory& bottom = shown.piece;
    EXPECT_EQ(bottom.dayStrip()->dayLabel(), QStringLiteral("Today"));
    model.setDay(Calendar().startOfDay(at(4, 12)));
    demo.advance(0.18);
    ASSERT_TRUE(model.selected());
    EXPECT_EQ(bottom.dayStrip()->dayLabel(), QStringLiteral("Yesterday"));
    model.setDay(Calendar().startOfDay(at(3, 12)));
    demo.advance(0.18);
    EXPECT_EQ(bottom.dayStrip()->dayLabel(), QStringLiteral("Tuesday, March 3"));
    model.setDay(Calendar().startOfDay(at(5, 12)));
    demo.advance(0.18);
    testing::snapshot(&bottom, "bottom_history");
}

TEST_F(BottomHistoryTest, ATileClickSelectsAndTheStripKeepsItsWidthInTheState) {
    testing::DemoModel demo;
    AppModel& model = demo.model();
    testing::Shown<Filmstrip> shown(model, QSize(700, Filmstrip::height));
    Filmstrip& strip = shown.piece;
    EXPECT_EQ(shown.state.filmstripWidth(), 700);
    ASSERT_GE(model.chronological().size(), 3u);
    clickTile(strip, 1);
    EXPECT_EQ(model.selectedID(), model.chronological()[1].id);
    EXPECT_EQ(strip.tiles()->selectedID(), model.chronological()[1].id);
}

TEST_F(BottomHistoryTest, TheStripCentresOnItsAnchorAndNothingElse) {
    testing::ModelFixture fixture;
    testing::plantScreenshots(fixture, 200, 60);
    AppModel& model = testing::startListing(fixture);
    testing::Shown<Filmstrip> shown(model, QSize(800, Filmstrip::height));
    Filmstrip& strip = shown.piece;
    QScrollBar* bar = strip.list()->horizontalScrollBar();
    // Shown with the newest selected: at the end, as far as the strip goes.
    EXPECT_EQ(bar->value(), bar->maximum());

    model.setSelectedID(model.chronological()[80].id);
    EXPECT_LE(std::abs(offCentre(strip)), 1);

    // A new screenshot at the newest end leaves the strip where it is.
    const int place = bar->value();
    testing::addNewestScreenshot(fixture, model, "newest");
    ASSERT_EQ(model.memories().size(), 201u);
    EXPECT_EQ(bar->value(), place);

    // A resize centres it again.
    strip.resize(500, Filmstrip::height);
    EXPECT_EQ(shown.state.filmstripWidth(), 500);
    EXPECT_LE(std::abs(offCentre(strip)), 1);
}

// The strip's ends fade only where tiles lie past them: at the newest end the newest tile and
// its time stand clear, at the oldest end the oldest, in between both ends fade.
TEST_F(BottomHistoryTest, AnEndFadesOnlyWhileTilesLiePastIt) {
    testing::ModelFixture fixture;
    testing::plantScreenshots(fixture, 200, 60);
    AppModel& model = testing::startListing(fixture);
    testing::Shown<Filmstrip> shown(model, QSize(800, Filmstrip::height));
    const FadedEdges* fade = shown.piece.findChild<FadedEdges*>();
    ASSERT_NE(fade, nullptr);
    struct Case {
        const char* name;
        std::size_t selected;  // from the oldest
        bool leading;
        bool trailing;
    };
    const Case cases[] = {
        {"the newest", 199, true, false},
        {"the oldest", 0, false, true},
        {"one in the middle", 100, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model.setSelectedID(model.chronological()[c.selected].id);
        EXPECT_EQ(fade->fadesLeading(), c.leading);
        EXPECT_EQ(fade->fadesTrailing(), c.trailing);
    }
}

TEST_F(BottomHistoryTest, TheEarlierTileListsOlderScreenshotsAndGoesWhenNoneAreLeft) {
    testing::ModelFixture fixture;
    AppModel& model = testing::startAcrossDays(fixture, 1600);
    testing::Shown<Filmstrip> shown(model, QSize(800, Filmstrip::height));
    Filmstrip& strip = shown.piece;
    ASSERT_TRUE(strip.showsEarlierTile());
    QAbstractItemModel* rows = strip.list()->model();
    EXPECT_EQ(rows->rowCount(), 1501);
    EXPECT_EQ(rows->index(0, 0).data(Qt::ToolTipRole).toString(), QStringLiteral("Show earlier screenshots"));

    strip.list()->horizontalScrollBar()->setValue(0);
    clickTile(strip, 0);
    fixture.settle();
    EXPECT_EQ(model.memories().size(), 1600u);
    EXPECT_FALSE(strip.showsEarlierTile());
    EXPECT_EQ(rows->rowCount(), 1600);
    // The newest of the older page is selected, in the middle of the strip.
    EXPECT_EQ(model.selectedID(), model.memories()[1500].id);
    EXPECT_LE(std::abs(offCentre(strip)), 1);
}

}  // namespace
}  // namespace quillory
