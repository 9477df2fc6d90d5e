#include "platform/wayland/lock_state.h"

#include <QDBusConnectionInterface>

namespace quillory::wayland {

namespace {
const QString screenSaver = QStringLiteral("org.freedesktop.ScreenSaver");
}

WaylandLockState::WaylandLockState(SessionSignals& source, QDBusConnection sessionBus) : signals_(source) {
    const auto readSession = [this] { logindSession_ = signals_.isReady() && !signals_.sessionPath().isEmpty(); };
    readSession();
    QObject::connect(&signals_, &SessionSignals::ready, &context_, readSession);
    if (!sessionBus.isConnected()) return;
    saverWatcher_ = std::make_unique<QDBusServiceWatcher>(
        screenSaver, sessionBus, QDBusServiceWatcher::WatchForRegistration | QDBusServiceWatcher::WatchForUnregistration);
    QObject::connect(saverWatcher_.get(), &QDBusServiceWatcher::serviceRegistered, saverWatcher_.get(),
                     [this] { saverRunning_ = true; });
    QObject::connect(saverWatcher_.get(), &QDBusServiceWatcher::serviceUnregistered, saverWatcher_.get(),
                     [this] { saverRunning_ = false; });
    if (QDBusConnectionInterface* bus = sessionBus.interface()) saverRunning_ = bus->isServiceRegistered(screenSaver);
}

WaylandLockState::~WaylandLockState() = default;

}  // namespace quillory::wayland
