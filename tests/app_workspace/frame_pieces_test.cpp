// The frame's pieces: what a double-click on a header area does, read from the desktop's
// title-bar setting.
#include "app/views/workspace/title_bar_action.h"
#include "app/views/workspace/window_drag_region.h"
#include "support/view_harness.h"

#include <QVBoxLayout>
#include <QtTest/QTest>

namespace quillory {
namespace {

// Gnome-style values go through TitleBarActions::fromGnome; the hyphen and underscore spellings of
// toggle-maximize, and its horizontal-only variant, all give maximize.
TEST(TitleBarAction, GnomeLikeSettings) {
    const std::pair<const char*, TitleBarAction> cases[] = {
        {"toggle-maximize", TitleBarAction::maximize},
        {"toggle_maximize", TitleBarAction::maximize},
        {"toggle-maximize-horizontally", TitleBarAction::maximize},
        {"minimize", TitleBarAction::minimize},
        {"lower", TitleBarAction::lower},
        {"none", TitleBarAction::none},
        // What a window cannot do by itself maximises, as an unknown value does.
        {"toggle-shade", TitleBarAction::maximize},
        {"menu", TitleBarAction::maximize},
        {"", TitleBarAction::maximize},
    };
    for (const auto& [value, action] : cases) {
        // Each failure is tagged with the raw setting string, so a failing row of the table can be
        // told apart.
        SCOPED_TRACE(value);
        EXPECT_EQ(TitleBarActions::fromGnome(QString::fromUtf8(value)), action);
    }
}

// KWin values are title-cased phrases read by fromKde instead; "Maximize (vertical only)" still
// counts as maximize, while Shade and Close fall back to maximize as the Gnome cases do.
TEST(TitleBarAction, KWinSettings) {
    const std::pair<const char*, TitleBarAction> cases[] = {
        {"Maximize", TitleBarAction::maximize},
        {"Maximize (vertical only)", TitleBarAction::maximize},
        {"Minimize", TitleBarAction::minimize},
        {"Lower", TitleBarAction::lower},
        {"Nothing", TitleBarAction::none},
        {"Shade", TitleBarAction::maximize},
        {"Close", TitleBarAction::maximize},
    };
    for (const auto& [value, action] : cases) {
        SCOPED_TRACE(value);
        EXPECT_EQ(TitleBarActions::fromKde(QString::fromUtf8(value)), action);
    }
}

class DragRegionTest : public testing::ViewTest {};

TEST_F(DragRegionTest, ADoubleClickDoesWhatTheTitleBarWouldDo) {
    struct Case {
        TitleBarAction setting;
        bool maximized;
        bool minimized;
    };
    const Case cases[] = {
        {TitleBarAction::maximize, true, false},
        {TitleBarAction::minimize, false, true},
        {TitleBarAction::none, false, false},
    };
    // A fresh window for each row, so one row's maximised or minimised state cannot carry into the
    // next.
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.setting));
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        // The region is a child of the window it acts on; the layout stretches it into a 52-pixel
        // strip across the 400-wide window, so the double click at its centre lands inside it.
        auto* region = new WindowDragRegion(&window);
        region->setFixedHeight(52);
        column->addWidget(region);
        window.resize(400, 300);
        window.show();
        // The setting is a callable read when the click arrives; capturing c by reference holds
        // because the click happens within the same iteration.
        region->setDoubleClickSetting([&c] { return c.setting; });
        QTest::mouseDClick(region, Qt::LeftButton);
        // With none, both flags must stay false: the double click leaves the window as shown.
        EXPECT_EQ(window.isMaximized(), c.maximized);
        EXPECT_EQ(window.isMinimized(), c.minimized);
    }
}

TEST_F(DragRegionTest, MaximisingTogglesBack) {
    QWidget window;
    // No layout here, so the region is sized by hand to 400x52 to give the click somewhere to
    // land.
    auto* region = new WindowDragRegion(&window);
    region->resize(400, 52);
    window.resize(400, 300);
    window.show();
    region->setDoubleClickSetting([] { return TitleBarAction::maximize; });
    QTest::mouseDClick(region, Qt::LeftButton);
    // Stops the test if the first double click did not maximise, since the second check would then
    // prove nothing.
    ASSERT_TRUE(window.isMaximized());
    // A second double click on the maximised window restores it: maximize is a toggle.
    QTest::mouseDClick(region, Qt::LeftButton);
    EXPECT_FALSE(window.isMaximized());
}

}  // namespace
}  // namespace quillory
