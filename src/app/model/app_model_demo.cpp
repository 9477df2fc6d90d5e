// Demo mode's library: filling it, and removing the folders of demo processes that ended.
#include "app/model/app_model.h"

#include "app/model/demo_libraries.h"

#include <QCoreApplication>

#include <system_error>

namespace quillory {

QCoro::Task<> AppModel::seedDemo() { co_return; }

void AppModel::tidyDemoLibraries(const std::filesystem::path& own) {
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [own] {
        std::error_code ignored;
        std::filesystem::remove_all(own, ignored);
    });
    const auto parent = own.parent_path();
    background_.post([parent, own] { DemoLibraries::tidy(parent, own); });
}

}  // namespace quillory
