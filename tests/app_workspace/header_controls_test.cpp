// The lens picker with its sliding pill and the header button look.
#include "app/look/motion.h"
#include "app/look/palette.h"
#include "app/model/app_model.h"
#include "app/views/workspace/top_bar/header_button.h"
#include "app/views/workspace/top_bar/lens_picker.h"
#include "app/views/workspace/top_bar/top_bar.h"
#include "app/views/workspace/workspace_view.h"
#include "workspace_fixture.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QVariantAnimation>
#include <QtTest/QTest>

namespace quillory {
namespace {

class LensPickerTest : public testing::WorkspaceTest {
protected:
    // Some tests turn motion on, which is shared state; setting it back to reduced keeps later
    // tests seeing instant, unanimated changes.
    void TearDown() override { Motion::setReduced(true); }
};

class HeaderButtonTest : public testing::ViewTest {
protected:
    void TearDown() override { Motion::setReduced(true); }
};

TEST_F(LensPickerTest, ALensChosenOutsideThePickerMovesThePill) {
    LensPicker* picker = view().topBar()->lensPicker();
    // Precondition: the pill starts on moments.
    ASSERT_EQ(picker->pillRect(), picker->pillTarget(Lens::moments));

    // Motion reduced: the pill is on the new segment at once.
    model().setLens(Lens::ask);
    // With motion reduced the pill rectangle equals the target right after the model changes, and
    // the checked segment follows the model too.
    EXPECT_EQ(picker->pillRect(), picker->pillTarget(Lens::ask));
    EXPECT_TRUE(picker->segment(Lens::ask)->isChecked());
    EXPECT_FALSE(picker->segment(Lens::moments)->isChecked());

    // Otherwise it slides there, through the segments between.
    Motion::setReduced(false);
    model().setLens(Lens::moments);
    ASSERT_TRUE(picker->isSliding());
    // The slide is driven by hand through setCurrentTime, so the test never waits on the event
    // loop.
    auto* slide = picker->findChild<QVariantAnimation*>();
    slide->setCurrentTime(slide->duration() / 2);
    const QRectF halfway = picker->pillRect();
    // Half-way through, the pill's left edge lies strictly between the two targets, with the
    // moments target to the left of the ask target.
    EXPECT_LT(halfway.left(), picker->pillTarget(Lens::ask).left());
    EXPECT_GT(halfway.left(), picker->pillTarget(Lens::moments).left());
    // At the full duration the pill sits exactly on the target.
    slide->setCurrentTime(slide->duration());
    EXPECT_EQ(picker->pillRect(), picker->pillTarget(Lens::moments));
}

TEST_F(LensPickerTest, ASegmentClickSetsTheLensAndOnlyUnchosenSegmentsTakeTheHoverFill) {
    LensPicker* picker = view().topBar()->lensPicker();
    QTest::mouseClick(picker->segment(Lens::timeline), Qt::LeftButton);
    EXPECT_EQ(model().lens(), Lens::timeline);
    EXPECT_EQ(picker->pillRect(), picker->pillTarget(Lens::timeline));
    // Clicking the chosen segment keeps it chosen.
    QTest::mouseClick(picker->segment(Lens::timeline), Qt::LeftButton);
    EXPECT_EQ(model().lens(), Lens::timeline);
    EXPECT_TRUE(picker->segment(Lens::timeline)->isChecked());

    // Each segment is rendered hovered and then at rest at scale 1, and the two are compared at a
    // pixel 2 pixels from the top at the horizontal centre.
    for (const Lens::Case lens : Lens::allCases) {
        QAbstractButton* segment = picker->segment(lens);
        testing::hover(segment);
        const QImage painted = Snapshot::render(segment, 1);
        testing::unhover(segment);
        const QImage resting = Snapshot::render(segment, 1);
        // Above the label: only the hover fill can change it.
        const QPoint above(segment->width() / 2, 2);
        // The pixel must differ exactly when the segment is not the chosen one, timeline here.
        EXPECT_EQ(painted.pixelColor(above) != resting.pixelColor(above), lens != Lens::timeline) << int(lens);
    }
    // A segment's tooltip is its lens's help text.
    EXPECT_EQ(picker->segment(Lens::ask)->toolTip(), Lens(Lens::ask).help());
    EXPECT_EQ(picker->accessibleName(), QStringLiteral("How history is shown"));
}

// The segments are a radio group: read as radio buttons with their checked state, one Tab
// stop on the chosen lens, and the arrows choose the lens beside.
TEST_F(LensPickerTest, TheSegmentsAreARadioGroupTheArrowsMoveThrough) {
    LensPicker* picker = view().topBar()->lensPicker();
    view().show();
    QApplication::setActiveWindow(&view());
    // The window must be active before key events reach the segments and focus can follow them.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view()));
    QAccessibleInterface* group = QAccessible::queryAccessibleInterface(picker);
    EXPECT_EQ(group->role(), QAccessible::Grouping);
    const struct {
        Qt::Key key;
        Lens::Case lens;
    } steps[] = {
        {Qt::Key_Right, Lens::timeline}, {Qt::Key_Right, Lens::ask}, {Qt::Key_Right, Lens::moments},
        {Qt::Key_Left, Lens::ask},       {Qt::Key_Up, Lens::timeline},
    };
    picker->segment(Lens::moments)->setFocus(Qt::TabFocusReason);
    for (const auto& step : steps) {
        // Keys go to whatever widget has focus, since focus moves with the chosen segment.
        QTest::keyClick(QApplication::focusWidget(), step.key);
        EXPECT_EQ(model().lens(), Lens(step.lens));
        EXPECT_TRUE(picker->segment(step.lens)->hasFocus());
        for (const Lens::Case lens : Lens::allCases) {
            QAbstractButton* segment = picker->segment(lens);
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(segment);
            EXPECT_EQ(accessible->role(), QAccessible::RadioButton);
            EXPECT_EQ(accessible->state().checked, lens == step.lens) << int(lens);
            // Only the checked segment keeps Qt::TabFocus, giving the group a single Tab stop that
            // moves with each step.
            EXPECT_EQ(bool(segment->focusPolicy() & Qt::TabFocus), lens == step.lens) << int(lens);
        }
    }
    // Pressed over the bus like a click.
    QAccessibleInterface* moments = QAccessible::queryAccessibleInterface(picker->segment(Lens::moments));
    // The segment must expose an action interface; its press action chooses the lens as a click
    // does.
    ASSERT_NE(moments->actionInterface(), nullptr);
    moments->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(model().lens(), Lens::moments);
}

// A header button whose content is its title.
class TitledButton : public HeaderButton {
public:
    using HeaderButton::HeaderButton;

protected:
    // A fixed content width of 40; the expected size hint of 64x30 means HeaderButton adds 24
    // around it.
    int contentWidth() const override { return 40; }
    // Paints nothing, so only the fill and label colours are under test.
    void paintContent(QPainter&, const QRectF&, const QColor&) override {}
};

TEST_F(HeaderButtonTest, FillsByProminenceStateAndPointer) {
    struct Case {
        const char* name;
        bool prominent;
        bool enabled;
        bool hovered;
        bool pressed;
        QColor fill;
        QColor label;
    };
    const QColor accent = Palette::accent();
    // Prominent buttons take the accent, brightened by 0.04 when hovered and by -0.08 when
    // pressed; disabled wins over hover and press, giving the panel fill with the secondary label;
    // quiet buttons go from panel to hover to raised.
    const Case cases[] = {
        {"prominent at rest", true, true, false, false, accent, Qt::white},
        {"prominent hovered", true, true, true, false, HeaderButton::brightened(accent, 0.04), Qt::white},
        {"prominent pressed under the pointer", true, true, true, true, HeaderButton::brightened(accent, -0.08), Qt::white},
        {"prominent disabled, hovered and pressed", true, false, true, true, Palette::panel(), Palette::secondary()},
        {"quiet at rest", false, true, false, false, Palette::panel(), Palette::primary()},
        {"quiet hovered", false, true, true, false, Palette::hover(), Palette::primary()},
        {"quiet pressed", false, true, true, true, Palette::raised(), Palette::primary()},
        {"quiet disabled", false, false, true, false, Palette::panel(), Palette::secondary()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TitledButton button;
        button.setProminent(c.prominent);
        button.setEnabled(c.enabled);
        // The pointer is placed over the button only when the row asks; setDown stands for a press
        // without a mouse.
        if (c.hovered) testing::hover(&button);
        button.setDown(c.pressed);
        // Colours are compared by their HexArgb names, so alpha counts and failures print readable
        // values.
        EXPECT_EQ(button.fillColor().name(QColor::HexArgb), c.fill.name(QColor::HexArgb));
        EXPECT_EQ(button.labelColor().name(QColor::HexArgb), c.label.name(QColor::HexArgb));
        // The size hint stays the same whatever the state.
        EXPECT_EQ(button.sizeHint(), QSize(64, 30));
    }
}

TEST_F(HeaderButtonTest, HoverFadesUnlessMotionIsReduced) {
    Motion::setReduced(false);
    TitledButton button;
    testing::hover(&button);
    // With motion on, hovering starts a fade, so right afterwards the fill is still the resting
    // panel colour.
    EXPECT_EQ(button.fillColor(), Palette::panel());
    auto* fade = button.findChild<QVariantAnimation*>();
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(fade->duration(), 120);
    // Jumping the 120 ms fade to its end must bring the fill exactly to the hover colour.
    fade->setCurrentTime(fade->duration());
    EXPECT_EQ(button.fillColor().name(QColor::HexArgb), Palette::hover().name(QColor::HexArgb));
}

}  // namespace
}  // namespace quillory
