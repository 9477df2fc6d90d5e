#include "app/model/login_item.h"

namespace quillory {

namespace LoginItem {

State state(LoginItemBackend::Status status) {
    switch (status) {
    case LoginItemBackend::Status::enabled: return State::on;
    case LoginItemBackend::Status::notRegistered: return State::off;
    case LoginItemBackend::Status::requiresApproval: return State::needsApproval;
    case LoginItemBackend::Status::notFound: return State::unavailable;
    }
    return State::unavailable;
}

std::optional<QString> set(bool, LoginItemBackend&) { return std::nullopt; }

}  // namespace LoginItem

LoginItemBackend::Status AutostartLoginItem::status() { return Status::notRegistered; }

void AutostartLoginItem::registerItem() {}

void AutostartLoginItem::unregisterItem() {}

}  // namespace quillory
