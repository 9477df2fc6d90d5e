/*
 * Checks that Fade snaps straight between 0 and 1 while Motion is reduced, and otherwise moves
 * through its child QVariantAnimation, which the tests drive by setting its current time by hand.
 * Each test starts with motion reduced, and TearDown restores that, so a test that turns motion on
 * leaves no trace for the next one.
 */
#include "app/look/fade.h"

#include "app/look/motion.h"
#include "support/view_harness.h"

#include <QVariantAnimation>
#include <QWidget>

namespace quillory {
namespace {

class FadeTest : public testing::ViewTest {
protected:
    void TearDown() override { Motion::setReduced(true); }

    QWidget widget;
    Fade* fade = new Fade(&widget);
    QVariantAnimation* animation() const { return fade->findChild<QVariantAnimation*>(); }
};

TEST_F(FadeTest, ChangesAtOnceWhileMotionIsReduced) {
    ASSERT_TRUE(Motion::reduced());
    fade->setOn(true);
    EXPECT_TRUE(fade->isOn());
    EXPECT_EQ(fade->value(), 1);
    fade->setOn(false);
    EXPECT_EQ(fade->value(), 0);
}

TEST_F(FadeTest, TurnsBackFromWhereItStands) {
    Motion::setReduced(false);
    fade->setOn(true);
    // With motion allowed, turning on only starts the animation: the value stays 0 until time
    // advances.
    EXPECT_EQ(fade->value(), 0);
    ASSERT_EQ(animation()->duration(), Fade::milliseconds);
    animation()->setCurrentTime(Fade::milliseconds / 2);
    const qreal halfway = fade->value();
    EXPECT_GT(halfway, 0);
    EXPECT_LT(halfway, 1);

    fade->setOn(false);
    EXPECT_FALSE(fade->isOn());
    // Reversing halfway keeps the current value instead of jumping, and the fade then runs back
    // down to 0 by the full duration.
    EXPECT_EQ(fade->value(), halfway);
    animation()->setCurrentTime(Fade::milliseconds);
    EXPECT_EQ(fade->value(), 0);
}

TEST_F(FadeTest, AJumpCutsTheFadeShort) {
    Motion::setReduced(false);
    fade->setOn(true);
    animation()->setCurrentTime(Fade::milliseconds / 2);
    fade->jump(false);
    EXPECT_EQ(fade->value(), 0);
    EXPECT_EQ(animation()->state(), QAbstractAnimation::Stopped);
    // Off already: turning off again starts nothing.
    fade->setOn(false);
    EXPECT_EQ(animation()->state(), QAbstractAnimation::Stopped);
}

}  // namespace
}  // namespace quillory
