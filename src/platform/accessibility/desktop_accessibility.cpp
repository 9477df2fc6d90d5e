#include "platform/accessibility/desktop_accessibility.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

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

StatusAccessibility::StatusAccessibility(QDBusConnection session, std::filesystem::path marker)
    : session_(std::move(session)), marker_(std::move(marker)) {
    std::error_code error;
    if (marker_.empty() || !std::filesystem::exists(std::filesystem::symlink_status(marker_, error))) return;
    // Sent before any later reading of the support on this connection, so a recording that
    // starts at once finds it off and takes it as its own again.
    setEnabled(false, false);
    mark(false);
}

StatusAccessibility::~StatusAccessibility() {
    if (!turnedOn_) return;
    setEnabled(false, true);
    mark(false);
}

std::filesystem::path StatusAccessibility::standardMarker() {
    std::filesystem::path state;
    if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg && *xdg == '/') {
        state = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home == '/') {
        state = std::filesystem::path(home) / ".local" / "state";
    } else {
        return {};
    }
    return state / "Quillory" / "accessibility-turned-on";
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
        mark(true);
        setEnabled(true, false);
    });
}

void StatusAccessibility::giveBack() {
    wanted_ = false;
    ++turn_;
    if (!turnedOn_) return;
    turnedOn_ = false;
    setEnabled(false, false);
    mark(false);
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

// Best effort: without the marker only a run that ends abnormally leaves the support on.
void StatusAccessibility::mark(bool turnedOn) {
    if (marker_.empty()) return;
    std::error_code error;
    if (!turnedOn) {
        std::filesystem::remove(marker_, error);
        return;
    }
    std::filesystem::create_directories(marker_.parent_path(), error);
    const int file = ::open(marker_.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (file >= 0) ::close(file);
}

}  // namespace quillory::accessibility
