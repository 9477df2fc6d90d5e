// A drawn widget in the role it is given, whenever it is given: a title named before it became a
// heading reads as a heading, a button in another role keeps its checked state.
#include "app/look/accessible_role.h"
#include "support/view_harness.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QWidget>

#include <memory>

namespace quillory {
namespace {

class AccessibleRoleTest : public testing::ViewTest {};

class PlainButton : public QAbstractButton {
protected:
    void paintEvent(QPaintEvent*) override {}
};

TEST_F(AccessibleRoleTest, TheRoleHoldsWhetherTheWidgetWasNamedBeforeOrAfter) {
    for (const bool namedFirst : {true, false}) {
        SCOPED_TRACE(namedFirst ? "named first" : "role first");
        QWidget title;
        if (namedFirst) title.setAccessibleName(QStringLiteral("Today"));
        AccessibleRole::set(&title, QAccessible::Heading);
        if (!namedFirst) title.setAccessibleName(QStringLiteral("Today"));
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(&title);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->role(), QAccessible::Heading);
        EXPECT_EQ(read->text(QAccessible::Name), QStringLiteral("Today"));

        PlainButton choice;
        choice.setCheckable(true);
        if (namedFirst) choice.setAccessibleName(QStringLiteral("Timeline"));
        AccessibleRole::set(&choice, QAccessible::RadioButton);
        choice.setChecked(true);
        read = QAccessible::queryAccessibleInterface(&choice);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->role(), QAccessible::RadioButton);
        EXPECT_TRUE(read->state().checked);
    }
}

}  // namespace
}  // namespace quillory
