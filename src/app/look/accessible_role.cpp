#include "app/look/accessible_role.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QWidget>

namespace quillory::AccessibleRole {
namespace {

constexpr const char* roleProperty = "quilloryAccessibleRole";

// A button in another role (a radio button, a page tab) keeps what a button offers: its
// checked state and its press action.
class AccessibleButtonInRole : public QAccessibleWidget {
public:
    AccessibleButtonInRole(QAbstractButton* button, QAccessible::Role role) : QAccessibleWidget(button, role) {}

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        if (button()->isCheckable()) {
            state.checkable = true;
            state.checked = button()->isChecked();
        }
        if (button()->isDown()) state.pressed = true;
        return state;
    }
    QStringList actionNames() const override {
        return button()->isEnabled() ? QStringList{pressAction()} : QStringList{};
    }
    void doAction(const QString& name) override {
        if (name == pressAction() && button()->isEnabled()) button()->click();
    }

private:
    QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }
};

QAccessibleInterface* accessibleFor(const QString&, QObject* object) {
    if (!object || !object->isWidgetType()) return nullptr;
    const QVariant role = object->property(roleProperty);
    if (!role.isValid()) return nullptr;
    const auto given = static_cast<QAccessible::Role>(role.toInt());
    if (auto* button = qobject_cast<QAbstractButton*>(object)) return new AccessibleButtonInRole(button, given);
    return new QAccessibleWidget(static_cast<QWidget*>(object), given);
}

}  // namespace

void set(QWidget* widget, QAccessible::Role role) {
    static const bool installed = [] {
        QAccessible::installFactory(accessibleFor);
        return true;
    }();
    Q_UNUSED(installed);
    widget->setProperty(roleProperty, static_cast<int>(role));
    // Naming a widget makes Qt build its accessible object, which then keeps the role it was
    // built with: one built before this is dropped, and the next reader gets the role given.
    QAccessibleInterface* built = QAccessible::queryAccessibleInterface(widget);
    if (built && built->role() != role) QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(built));
}

}  // namespace quillory::AccessibleRole
