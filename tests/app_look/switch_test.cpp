/*
 * Checks that a Switch toggles on a mouse click and on the space bar, emits toggled once per
 * change, and ignores clicks once it is disabled.
 */
#include "app/look/switch.h"

#include "app/look/motion.h"
#include "support/view_harness.h"

#include <QSignalSpy>
#include <QTest>

namespace quillory {
namespace {

class SwitchTest : public testing::ViewTest {};

TEST_F(SwitchTest, ClicksAndTheSpaceBarToggleIt) {
    // Asserted first, because every check below reads the state immediately after its event.
    ASSERT_TRUE(Motion::reduced());
    Switch toggle;
    toggle.setAttribute(Qt::WA_DontShowOnScreen);
    toggle.show();
    QSignalSpy toggled(&toggle, &QAbstractButton::toggled);
    QTest::mouseClick(&toggle, Qt::LeftButton);
    EXPECT_TRUE(toggle.isChecked());
    // The space bar only reaches the switch once it has keyboard focus.
    toggle.setFocus();
    QTest::keyClick(&toggle, Qt::Key_Space);
    EXPECT_FALSE(toggle.isChecked());
    ASSERT_EQ(toggled.size(), 2);
    // The first emission, from the click, carries true.
    EXPECT_TRUE(toggled.at(0).at(0).toBool());
    toggle.setEnabled(false);
    QTest::mouseClick(&toggle, Qt::LeftButton);
    EXPECT_FALSE(toggle.isChecked());
}

}  // namespace
}  // namespace quillory
