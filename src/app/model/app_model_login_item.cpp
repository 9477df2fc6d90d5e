// Opening at login: the item's state as the desktop reports it, and the owner's wish.
#include "app/model/app_model.h"

namespace quillory {

void AppModel::refreshLoginItem() {}

void AppModel::setOpensAtLogin(bool) {}

void AppModel::keepLoginItemWithThisCopy() {}

}  // namespace quillory
