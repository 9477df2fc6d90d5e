// A workspace window over the sample history, shown and settled, for the tests of its pieces.
#pragma once

#include "app/model/app_model.h"
#include "app/views/workspace/workspace_view.h"
#include "core/store/history_store.h"
#include "support/app/demo_model.h"
#include "support/app/model_fixture.h"
#include "support/view_harness.h"

#include <array>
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

// The owner's library with one screenshot in it, planted before the model opens it.
inline void plantOneScreenshot(const ModelFixture& fixture) {
    HistoryStore store(fixture.library());
    Memory memory;
    memory.id = "B0A3D2C1-0000-4000-8000-000000000001";
    memory.timestamp = 1772697600;
    memory.appName = "Files";
    memory.bundleID = "org.gnome.Nautilus";
    memory.text = "quarterly report";
    memory.filename = memory.id + ".jpg";
    const std::array<std::uint8_t, 4> jpeg{0xFF, 0xD8, 0xFF, 0xD9};
    store.save(memory, jpeg);
}

}  // namespace quillory::testing
