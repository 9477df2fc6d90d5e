// Opening at login: the item's state as the desktop reports it, and the owner's wish, kept in
// "opensAtLogin" with the program file it was recorded for in "opensAtLoginPath". While the item
// is on, the desktop's accessibility support is kept on between sessions. The desktop's tools
// and the owner change the item without telling: it is read again whenever the application
// becomes active, the owner opens one of its windows, opens it again or opens its tray menu,
// and as it quits.
#include "app/model/app_model.h"

#include "app/model/setting_value.h"

namespace quillory {

namespace {

const QString wishKey = QStringLiteral("opensAtLogin");
const QString pathKey = QStringLiteral("opensAtLoginPath");

}  // namespace

QString AppModel::thisCopyPath() const { return QString::fromStdString(services_.executable.string()); }

void AppModel::refreshLoginItem() {
    if (isDemo_) return;
    const LoginItemBackend::Status status = services_.loginItems->status();
    const LoginItem::State state = LoginItem::state(status);
    if (state == loginItemState_) return;
    // The owner removed the item outside the application.
    if (status == LoginItemBackend::Status::notRegistered && loginItemState_ == LoginItem::State::on)
        writeSetting(wishKey, false);
    publish(loginItemState_, state, &AppModel::loginItemStateChanged);
    // Opening at login, Quillory belongs to every session: the applications of the next one,
    // and those opened while nothing records, start with the desktop's accessibility support
    // on, which Debian's Qt reads only as it starts.
    services_.desktopAccessibility->keepBetweenSessions(loginItemState_ == LoginItem::State::on);
}

void AppModel::setOpensAtLogin(bool opens) {
    // A demo run, and so every snapshot run, leaves the owner's login item alone.
    if (isDemo_) return;
    if (const auto message = LoginItem::set(opens, *services_.loginItems)) setErrorMessage(*message);
    refreshLoginItem();
    const bool taken = opens ? loginItemState_ == LoginItem::State::on || loginItemState_ == LoginItem::State::needsApproval
                             : loginItemState_ != LoginItem::State::on;
    if (!taken) return;
    writeSetting(wishKey, opens);
    writeSetting(pathKey, thisCopyPath());
}

void AppModel::keepLoginItemWithThisCopy() {
    if (isDemo_) return;
    const QString path = thisCopyPath();
    const auto wish = services_.settings->value(wishKey);
    const bool wished = wish && SettingValue::boolean(*wish).value_or(false);
    const LoginItemBackend::Status status = services_.loginItems->status();
    if (!wished) {
        // Switched on outside the application.
        if (status == LoginItemBackend::Status::enabled) {
            writeSetting(wishKey, true);
            writeSetting(pathKey, path);
        }
        return;
    }
    const auto recorded = services_.settings->value(pathKey);
    if (recorded && SettingValue::string(*recorded) == path) {
        if (status == LoginItemBackend::Status::notRegistered) writeSetting(wishKey, false);
        return;
    }
    // This copy was moved, or is another copy: the item follows it.
    if (status != LoginItemBackend::Status::enabled) LoginItem::set(true, *services_.loginItems);
    writeSetting(pathKey, path);
}

}  // namespace quillory
