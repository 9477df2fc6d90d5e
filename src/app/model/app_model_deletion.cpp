// Deletion and retention: the selected screenshot, the whole history, and screenshots older
// than the retention period.
#include "app/model/app_model.h"

namespace quillory {

QCoro::Task<> AppModel::deleteSelected() { co_return; }

QCoro::Task<> AppModel::deleteAll() { co_return; }

QCoro::Task<> AppModel::applyRetention(bool) { co_return; }

}  // namespace quillory
