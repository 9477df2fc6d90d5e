// The viewer pane over the sample history, shown offscreen with its picture decoded, and a
// recorder of the addresses the desktop is asked to open.
#pragma once

#include "app/model/app_model.h"
#include "app/views/workspace/viewer/viewer_pane.h"
#include "app/views/workspace/workspace_state.h"
#include "app_pictures/picture_files.h"
#include "support/app/demo_model.h"
#include "support/view_harness.h"

#include <QDesktopServices>
#include <QObject>
#include <QUrl>

#include <memory>
#include <vector>

namespace quillory::testing {

class ViewerTest : public ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        pane_ = std::make_unique<ViewerPane>(demo_.model(), state_);
        pane_->resize(900, 560);
        pane_->show();
        demo_.settle();
        settlePictures();
    }

    AppModel& model() { return demo_.model(); }
    ViewerPane& pane() { return *pane_; }

    DemoModel demo_;
    WorkspaceState state_;
    std::unique_ptr<ViewerPane> pane_;
};

// Takes the place of the desktop's handler of a scheme while it lives.
class OpenedAddresses : public QObject {
    Q_OBJECT

public:
    explicit OpenedAddresses(const QStringList& schemes) : schemes_(schemes) {
        for (const QString& scheme : schemes_) QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    ~OpenedAddresses() override {
        for (const QString& scheme : schemes_) QDesktopServices::unsetUrlHandler(scheme);
    }

    std::vector<QUrl> opened;

public Q_SLOTS:
    void open(const QUrl& address) { opened.push_back(address); }

private:
    QStringList schemes_;
};

}  // namespace quillory::testing
