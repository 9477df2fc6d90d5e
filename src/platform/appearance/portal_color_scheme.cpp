#include "platform/appearance/portal_color_scheme.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QGuiApplication>

namespace quillory {

namespace {

constexpr const char* service = "org.freedesktop.portal.Desktop";
constexpr const char* path = "/org/freedesktop/portal/desktop";
constexpr const char* interface = "org.freedesktop.portal.Settings";
constexpr const char* group = "org.freedesktop.appearance";
constexpr const char* key = "color-scheme";

// ReadOne answers the value itself; the older Read wraps it in one more variant.
std::optional<uint> preferenceIn(QVariant value) {
    while (value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    bool ok = false;
    const uint preference = value.toUInt(&ok);
    return ok ? std::optional(preference) : std::nullopt;
}

}  // namespace

PortalColorScheme::PortalColorScheme(QDBusConnection bus, ColorScheme fallback, QObject* parent)
    : ColorSchemeSource(parent), bus_(std::move(bus)), fallback_(fallback) {
    if (!bus_.isConnected()) {
        answered_ = true;
        return;
    }
    // Taken as a whole message: a slot with a QDBusVariant parameter is refused until that
    // type happens to have been registered.
    bus_.connect(service, path, interface, "SettingChanged", this, SLOT(onSettingChanged(QDBusMessage)));
    read("ReadOne");
}

std::unique_ptr<PortalColorScheme> PortalColorScheme::onSessionBus() {
    return std::make_unique<PortalColorScheme>(QDBusConnection::sessionBus(), schemeOf(QGuiApplication::palette()));
}

ColorScheme PortalColorScheme::schemeOf(const QPalette& palette) {
    return palette.color(QPalette::Window).lightness() < 128 ? ColorScheme::dark : ColorScheme::light;
}

ColorScheme PortalColorScheme::scheme() const {
    if (preference_ == 1u) return ColorScheme::dark;
    if (preference_ == 2u) return ColorScheme::light;
    return fallback_;
}

void PortalColorScheme::read(const char* method) {
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
    call.setArguments({QString(group), QString(key)});
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    const bool readOne = qstrcmp(method, "ReadOne") == 0;
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, readOne](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        const QDBusMessage reply = finished->reply();
        // Portals before version 2 have only Read.
        if (readOne && reply.type() == QDBusMessage::ErrorMessage &&
            reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod")) {
            read("Read");
            return;
        }
        // A change heard meanwhile is newer than this answer.
        if (!heardChange_ && reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            take(preferenceIn(reply.arguments().first()));
        if (!answered_) {
            answered_ = true;
            Q_EMIT answered();
        }
    });
}

void PortalColorScheme::onSettingChanged(const QDBusMessage& message) {
    const QVariantList arguments = message.arguments();
    if (arguments.size() < 3 || arguments[0].toString() != QLatin1String(group) ||
        arguments[1].toString() != QLatin1String(key))
        return;
    heardChange_ = true;
    take(preferenceIn(arguments[2]));
}

void PortalColorScheme::take(std::optional<uint> preference) {
    const ColorScheme before = scheme();
    preference_ = preference;
    if (scheme() != before) Q_EMIT schemeChanged(scheme());
}

}  // namespace quillory
