// Demo mode's library: filling it, and removing the folders of demo processes that ended.
#include "app/model/app_model.h"

namespace quillory {

QCoro::Task<> AppModel::seedDemo() { co_return; }

void AppModel::tidyDemoLibraries(const std::filesystem::path&) {}

}  // namespace quillory
