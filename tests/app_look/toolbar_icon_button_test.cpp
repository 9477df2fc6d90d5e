/*
 * Checks how ToolbarIconButton looks and behaves: its symbol colour, hover fill and opacity across
 * enabled, destructive and tinted states, clicks across its whole 28 by 26 frame, and the
 * accessible name it exposes. The fixture builds each button shown but kept off screen, with an
 * action that counts runs. It detects the hover fill by rendering the button and comparing one
 * pixel with the palette's window colour.
 */
#include "app/look/toolbar_icon_button.h"

#include "app/look/snapshot.h"
#include "support/view_harness.h"

#include <QAccessible>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <optional>

namespace quillory {
namespace {

class ToolbarIconButtonTest : public testing::ViewTest {
protected:
    // Every button shows the trash symbol with the help "Delete screenshot"; only destructiveness,
    // tint and label vary between calls.
    std::unique_ptr<ToolbarIconButton> make(bool destructive, std::optional<ColorRole> tint = std::nullopt,
                                            std::optional<QString> label = std::nullopt) {
        auto button = std::make_unique<ToolbarIconButton>(QStringLiteral("trash"), QStringLiteral("Delete screenshot"),
                                                          label, tint, destructive, [this] { ++runs; });
        button->setAttribute(Qt::WA_DontShowOnScreen);
        button->show();
        return button;
    }

    // Whether the hover fill shows: the corner of the button differs from its empty state.
    static bool filled(ToolbarIconButton& button) {
        // Rendered at scale 1, so pixel (4, 13) lies near the leading edge, halfway down the
        // 26-high button.
        const QImage image = Snapshot::render(&button, 1);
        const QColor corner = image.pixelColor(4, 13);
        const QColor background = button.palette().color(QPalette::Window);
        return corner != background;
    }

    // Incremented by each button's action and read by the click test.
    int runs = 0;
};

struct ButtonCase {
    const char* what;
    bool enabled;
    bool destructive;
    std::optional<ColorRole> tint;
    bool hovered;
    ColorRole expectedColor;
    bool expectedFill;
};

// Read across the rows: a tint sets the resting colour, hovering an enabled destructive button
// turns it red over any tint, and disabling removes hover altogether and drops the opacity to 0.3.
TEST_F(ToolbarIconButtonTest, ColourAndFillFollowHoverEnabledAndDestructive) {
    const ButtonCase cases[] = {
        {"plain at rest", true, false, std::nullopt, false, Palette::primary, false},
        {"plain hovered", true, false, std::nullopt, true, Palette::primary, true},
        {"tinted at rest", true, false, Palette::accent, false, Palette::accent, false},
        {"destructive at rest", true, true, std::nullopt, false, Palette::primary, false},
        {"destructive hovered", true, true, std::nullopt, true, Palette::red, true},
        {"destructive tinted at rest", true, true, Palette::accent, false, Palette::accent, false},
        {"destructive tinted hovered", true, true, Palette::accent, true, Palette::red, true},
        {"disabled destructive hovered", false, true, std::nullopt, true, Palette::primary, false},
        {"disabled tinted destructive hovered", false, true, Palette::accent, true, Palette::accent, false},
    };
    for (const ButtonCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto button = make(c.destructive, c.tint);
        button->setEnabled(c.enabled);
        if (c.hovered) testing::hover(button.get());
        // A disabled button never reports hovering, even with the pointer over it.
        EXPECT_EQ(button->isHovering(), c.hovered && c.enabled);
        EXPECT_EQ(button->symbolColor(), c.expectedColor());
        EXPECT_EQ(filled(*button), c.expectedFill);
        EXPECT_DOUBLE_EQ(button->drawnOpacity(), c.enabled ? 1.0 : 0.3);
        // After unhovering, every case returns to no fill.
        testing::unhover(button.get());
        EXPECT_FALSE(button->isHovering());
        EXPECT_FALSE(filled(*button));
    }
}

// Disabling a hovered button takes its fill and red away at once.
TEST_F(ToolbarIconButtonTest, DisablingAHoveredButtonDropsItsFillAndRed) {
    auto button = make(true);
    testing::hover(button.get());
    ASSERT_EQ(button->symbolColor(), Palette::red());
    button->setEnabled(false);
    EXPECT_EQ(button->symbolColor(), Palette::primary());
    EXPECT_FALSE(filled(*button));
}

TEST_F(ToolbarIconButtonTest, TheWholeFrameTakesClicksAndADisabledButtonRunsNothing) {
    auto button = make(false);
    EXPECT_EQ(button->size(), QSize(28, 26));
    // (1, 1) and (27, 25) are the first and last pixels of the 28 by 26 frame, and both run the
    // action.
    QTest::mouseClick(button.get(), Qt::LeftButton, {}, QPoint(1, 1));
    QTest::mouseClick(button.get(), Qt::LeftButton, {}, QPoint(27, 25));
    EXPECT_EQ(runs, 2);
    button->setEnabled(false);
    QTest::mouseClick(button.get(), Qt::LeftButton, {}, QPoint(14, 13));
    EXPECT_EQ(runs, 2);
}

TEST_F(ToolbarIconButtonTest, AssistiveTechnologiesReadTheLabelOrElseTheHelp) {
    auto helpOnly = make(false);
    auto labelled = make(false, std::nullopt, QStringLiteral("Delete"));
    // The help is the tool tip either way; the accessible name is the label when one is given,
    // otherwise the help.
    for (auto* button : {helpOnly.get(), labelled.get()}) EXPECT_EQ(button->toolTip(), QStringLiteral("Delete screenshot"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(helpOnly.get())->text(QAccessible::Name), QStringLiteral("Delete screenshot"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(labelled.get())->text(QAccessible::Name), QStringLiteral("Delete"));
    // A help text that changes later is read too, while no label is given.
    helpOnly->setHelp(QStringLiteral("Hide recognized text"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(helpOnly.get())->text(QAccessible::Name), QStringLiteral("Hide recognized text"));
}

}  // namespace
}  // namespace quillory
