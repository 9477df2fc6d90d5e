// A workspace window over the sample history, shown and settled, for the tests of its pieces.
#pragma once

#include "app/model/app_model.h"
#include "app/views/workspace_view.h"
#include "support/app/demo_model.h"
#include "support/view_harness.h"

#include <memory>

namespace quillory::testing {

class WorkspaceTest : public ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        view_ = std::make_unique<WorkspaceView>(demo_.model());
        view_->show();
        demo_.settle();
    }

    AppModel& model() { return demo_.model(); }
    WorkspaceView& view() { return *view_; }

    DemoModel demo_;
    std::unique_ptr<WorkspaceView> view_;
};

}  // namespace quillory::testing
