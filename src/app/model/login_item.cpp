#include "app/model/login_item.h"

#include <QCoreApplication>

#include <stdexcept>

namespace quillory {

namespace LoginItem {

namespace {

using Status = LoginItemBackend::Status;

QString tr(const char* text) { return QCoreApplication::translate("LoginItem", text); }

}  // namespace

State state(Status status) {
    switch (status) {
    case Status::enabled: return State::on;
    case Status::notRegistered: return State::off;
    case Status::requiresApproval: return State::needsApproval;
    case Status::notFound: return State::unavailable;
    }
    return State::unavailable;
}

std::optional<QString> set(bool on, LoginItemBackend& backend) {
    const Status status = backend.status();
    try {
        if (on) {
            // An enabled item is registered again only when a second look finds it waiting
            // for approval.
            if (status == Status::enabled && backend.status() != Status::requiresApproval) return std::nullopt;
            backend.registerItem();
        } else {
            if (status != Status::enabled) return std::nullopt;
            const Status now = backend.status();
            if (now == Status::notRegistered || now == Status::notFound) return std::nullopt;
            backend.unregisterItem();
        }
    } catch (const std::exception& error) {
        return tr("Your computer would not change the login item: ") + QString::fromStdString(error.what());
    }
    if (backend.status() == Status::requiresApproval)
        return tr("Allow Quillory in Settings \u2192 General \u2192 Login Items, then it will open at login.");
    return std::nullopt;
}

}  // namespace LoginItem

}  // namespace quillory
