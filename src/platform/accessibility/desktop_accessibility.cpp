#include "platform/accessibility/desktop_accessibility.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>

namespace quillory::accessibility {
namespace {

const QString launcher = QStringLiteral("org.a11y.Bus");
const QString launcherPath = QStringLiteral("/org/a11y/bus");
const QString properties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString status = QStringLiteral("org.a11y.Status");
const QString enabledProperty = QStringLiteral("IsEnabled");
// The give-back at the end waits no longer than this for the launcher.
constexpr int lastCallTimeout = 1000;

}  // namespace

StatusAccessibility::StatusAccessibility(QDBusConnection session) : session_(std::move(session)) {}

StatusAccessibility::~StatusAccessibility() {
    if (turnedOn_) setEnabled(false, true);
}

void StatusAccessibility::turnOn() {
    if (wanted_) return;
    wanted_ = true;
    const std::uint64_t turn = ++turn_;
    QDBusMessage get = QDBusMessage::createMethodCall(launcher, launcherPath, properties, QStringLiteral("Get"));
    get << status << enabledProperty;
    auto* watcher = new QDBusPendingCallWatcher(session_.asyncCall(get), &context_);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &context_, [this, watcher, turn] {
        watcher->deleteLater();
        const QDBusMessage reply = watcher->reply();
        if (turn != turn_ || !wanted_ || reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return;
        const QVariant value = qvariant_cast<QDBusVariant>(reply.arguments().at(0)).variant();
        if (value.typeId() != QMetaType::Bool || value.toBool()) return;
        turnedOn_ = true;
        setEnabled(true, false);
    });
}

void StatusAccessibility::giveBack() {
    wanted_ = false;
    ++turn_;
    if (!turnedOn_) return;
    turnedOn_ = false;
    setEnabled(false, false);
}

void StatusAccessibility::setEnabled(bool enabled, bool wait) {
    QDBusMessage set = QDBusMessage::createMethodCall(launcher, launcherPath, properties, QStringLiteral("Set"));
    set << status << enabledProperty << QVariant::fromValue(QDBusVariant(enabled));
    if (wait) {
        session_.call(set, QDBus::Block, lastCallTimeout);
    } else {
        session_.asyncCall(set);
    }
}

}  // namespace quillory::accessibility
