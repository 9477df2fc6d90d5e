#include "support/app/demo_model.h"

namespace quillory::testing {

DemoModel::DemoModel(const QStringList& arguments) {
    start(QStringList{QStringLiteral("--demo")} + arguments);
    // As the workspace window does when it opens: it is counted and the list is read.
    model().workspaceAppeared();
    settle();
}

DemoModel::~DemoModel() {
    model().workspaceDisappeared();
    settle();
}

}  // namespace quillory::testing
