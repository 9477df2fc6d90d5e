#include "platform/accessibility/desktop_accessibility.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <system_error>
#include <utility>

namespace quillory::accessibility {
namespace {

const QString launcher = QStringLiteral("org.a11y.Bus");
const QString launcherPath = QStringLiteral("/org/a11y/bus");
const QString properties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString status = QStringLiteral("org.a11y.Status");
const QString enabledProperty = QStringLiteral("IsEnabled");
const QString screenReaderProperty = QStringLiteral("ScreenReaderEnabled");
// The give-back at the end waits no longer than this for the launcher.
constexpr int lastCallTimeout = 1000;
// Turning the support on again after another party turned it off: the first wait, the
// longest, and how long it must stay on before the next time is answered at once again.
constexpr std::chrono::milliseconds firstWait{1000};
constexpr std::chrono::milliseconds longestWait{60000};
constexpr std::chrono::milliseconds calm{60000};

QDBusMessage setEnabledCall(bool enabled) {
    QDBusMessage set = QDBusMessage::createMethodCall(launcher, launcherPath, properties, QStringLiteral("Set"));
    set << status << enabledProperty << QVariant::fromValue(QDBusVariant(enabled));
    return set;
}

void unmark(const std::filesystem::path& marker) {
    if (marker.empty()) return;
    std::error_code error;
    std::filesystem::remove(marker, error);
}

std::optional<bool> flag(const QVariantMap& values, const QString& name) {
    const auto value = values.constFind(name);
    if (value == values.cend() || value->typeId() != QMetaType::Bool) return std::nullopt;
    return value->toBool();
}

}  // namespace

StatusAccessibility::StatusAccessibility(QDBusConnection session, std::filesystem::path marker, StartTimer startTimer)
    : session_(std::move(session)), marker_(std::move(marker)),
      startTimer_(startTimer ? std::move(startTimer) : qtTimers(this)) {}

StatusAccessibility::~StatusAccessibility() {
    stopTimers();
    // Left on for the next session, with the marker that says whose it is.
    if (kept_) return;
    if (!turnedOn_ && !givingBack_) return;
    const QDBusMessage reply = session_.call(setEnabledCall(false), QDBus::Block, lastCallTimeout);
    if (reply.type() == QDBusMessage::ReplyMessage) mark(false);
}

std::function<void()> StatusAccessibility::givingBackAtOnce(std::function<bool()> kept) const {
    return [owed = owed_, kept = std::move(kept), session = session_, marker = marker_] {
        if (!owed->load() || (kept && kept())) return;
        const QDBusMessage reply = session.call(setEnabledCall(false), QDBus::Block, lastCallTimeout);
        if (reply.type() == QDBusMessage::ReplyMessage) unmark(marker);
    };
}

void StatusAccessibility::owe() { owed_->store(turnedOn_ || givingBack_); }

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

void StatusAccessibility::giveBackLeftover() {
    std::error_code error;
    if (marker_.empty() || !std::filesystem::exists(std::filesystem::symlink_status(marker_, error))) return;
    leftover_ = true;
    read();
}

void StatusAccessibility::turnOn() { holdFor(true, kept_); }

void StatusAccessibility::giveBack() { holdFor(false, kept_); }

void StatusAccessibility::keepBetweenSessions(bool kept) { holdFor(recording_, kept); }

void StatusAccessibility::holdFor(bool recording, bool kept) {
    const bool wasHeld = held();
    recording_ = recording;
    kept_ = kept;
    // Held already, or nothing to give back (and a give-back of what an earlier run left may be
    // under way).
    if (held() == wasHeld) return;
    if (held()) {
        hold();
    } else {
        letGo();
    }
}

void StatusAccessibility::hold() {
    known_ = false;
    if (!watching_) {
        watching_ = session_.connect(launcher, launcherPath, properties, QStringLiteral("PropertiesChanged"), this,
                                     SLOT(changed(QString, QVariantMap, QStringList)));
    }
    read();
}

void StatusAccessibility::letGo() {
    known_ = false;
    ++turn_;
    stopTimers();
    nextWait_ = std::chrono::milliseconds{0};
    if (turnedOn_) release();
}

void StatusAccessibility::read() {
    const std::uint64_t turn = ++turn_;
    QDBusMessage getAll = QDBusMessage::createMethodCall(launcher, launcherPath, properties, QStringLiteral("GetAll"));
    getAll << status;
    auto* watcher = new QDBusPendingCallWatcher(session_.asyncCall(getAll), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, turn] {
        watcher->deleteLater();
        const QDBusPendingReply<QVariantMap> reply = *watcher;
        if (turn == turn_ && reply.isValid()) found(reply.value());
    });
}

void StatusAccessibility::found(const QVariantMap& values) {
    if (held()) known_ = true;
    if (flag(values, screenReaderProperty) == true) {
        leftover_ = false;
        forScreenReader();
    }
    const std::optional<bool> enabled = flag(values, enabledProperty);
    if (!enabled) return;
    const bool left = std::exchange(leftover_, false);
    if (held()) {
        if (!*enabled) take();
        // On still as an earlier run left it: this run's to give back, under the same marker.
        else if (left) turnedOn_ = true;
        owe();
        return;
    }
    if (!left) return;
    if (*enabled) {
        release();
    } else {
        mark(false);
    }
}

void StatusAccessibility::changed(const QString& interface, const QVariantMap& values, const QStringList&) {
    if (interface != status) return;
    // Also after recording, while a give-back is still owed.
    if (flag(values, screenReaderProperty) == true && (turnedOn_ || givingBack_)) forScreenReader();
    if (!held() || !known_) return;
    // Turned off by another party while held: the applications would leave the bus.
    if (flag(values, enabledProperty) == false) takeAgain();
}

void StatusAccessibility::takeAgain() {
    if (stopWait_) return;
    if (stopCalm_) stopCalm_();
    const std::chrono::milliseconds wait = nextWait_;
    nextWait_ = wait.count() == 0 ? firstWait : std::min(wait * 2, longestWait);
    const auto again = [this] {
        stopWait_ = nullptr;
        if (!held()) return;
        take();
        stopCalm_ = startTimer_(calm, [this] {
            stopCalm_ = nullptr;
            nextWait_ = std::chrono::milliseconds{0};
        });
    };
    if (wait.count() == 0) return again();
    stopWait_ = startTimer_(wait, again);
}

void StatusAccessibility::stopTimers() {
    if (stopWait_) std::exchange(stopWait_, nullptr)();
    if (stopCalm_) std::exchange(stopCalm_, nullptr)();
}

// A screen reader needs the support on, whoever turned it on: it is no longer ours to give back.
void StatusAccessibility::forScreenReader() {
    turnedOn_ = false;
    givingBack_ = false;
    owe();
    mark(false);
}

void StatusAccessibility::take() {
    turnedOn_ = true;
    owe();
    mark(true);
    session_.asyncCall(setEnabledCall(true));
}

// The marker goes only once the launcher confirmed: a give-back that did not reach it (the
// session bus went first at log-out) is done again by the next start.
void StatusAccessibility::release() {
    turnedOn_ = false;
    givingBack_ = true;
    owe();
    auto* watcher = new QDBusPendingCallWatcher(session_.asyncCall(setEnabledCall(false)), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        if (watcher->isError()) return;
        givingBack_ = false;
        owe();
        // Taken again meanwhile: the marker is the new turn's.
        if (!turnedOn_) mark(false);
    });
}

// Best effort: without the marker only a run that ends abnormally leaves the support on.
void StatusAccessibility::mark(bool turnedOn) {
    if (marker_.empty()) return;
    if (!turnedOn) {
        unmark(marker_);
        return;
    }
    std::error_code error;
    std::filesystem::create_directories(marker_.parent_path(), error);
    const int file = ::open(marker_.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (file >= 0) ::close(file);
}

}  // namespace quillory::accessibility
