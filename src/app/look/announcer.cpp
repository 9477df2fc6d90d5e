/*
 * Gives the announcer an accessible object in the Notification role, named by the last message
 * said, through a factory installed on first construction. say() stores the message, hides and
 * shows the one-pixel widget again, and sends a NameChanged event, so a screen reader speaks the
 * new name.
 */
#include "app/look/announcer.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace quillory {
namespace {

class AccessibleAnnouncer : public QAccessibleWidget {
public:
    explicit AccessibleAnnouncer(Announcer* announcer) : QAccessibleWidget(announcer, QAccessible::Notification) {}

    QString text(QAccessible::Text kind) const override {
        // The accessible name is the message itself, read back through said().
        if (kind == QAccessible::Name) return static_cast<Announcer*>(widget())->said();
        return QAccessibleWidget::text(kind);
    }
};

QAccessibleInterface* accessibleFor(const QString& className, QObject* object) {
    // For any other class the factory returns null, so Qt builds that object some other way.
    if (className == QLatin1String(Announcer::staticMetaObject.className()))
        if (auto* announcer = qobject_cast<Announcer*>(object)) return new AccessibleAnnouncer(announcer);
    return nullptr;
}

}  // namespace

Announcer::Announcer(QWidget* parent) : QWidget(parent) {
    static const bool installed = [] {
        QAccessible::installFactory(accessibleFor);
        return true;
    }();
    Q_UNUSED(installed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    // A pixel in the corner, never painted.
    setGeometry(0, 0, 1, 1);
    hide();
}

void Announcer::say(const QString& message) {
    if (message == said_) return;
    said_ = message;
    // An empty message only hides the widget: there is nothing to speak.
    if (message.isEmpty()) {
        hide();
        return;
    }
    // Shown again under its new name: heard as a new notification.
    hide();
    show();
    if (QAccessible::isActive()) {
        QAccessibleEvent named(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&named);
    }
}

}  // namespace quillory
