#include "support/app/model_fixture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <chrono>
#include <thread>

namespace quillory::testing {

ModelFixture::ModelFixture() : runtimeDirectory_("XDG_RUNTIME_DIR", (folder.path() / "Runtime").string()) {
    std::filesystem::create_directory(runtime());
}

ModelFixture::~ModelFixture() { model_.reset(); }

ModelServices ModelFixture::services(const QStringList& arguments) const {
    ModelServices services;
    services.clock = clock;
    services.settings = settings;
    services.screen = screen;
    services.appSwitches = appSwitches;
    services.workspace = workspace;
    services.distributed = distributed;
    services.session = session;
    services.sleepDelay = session;
    services.keys = keys;
    services.recognizer = recognizer;
    services.loginItems = loginItems;
    services.pageAddresses = pageAddresses;
    services.colorScheme = colorScheme;
    services.executable = executable();
    services.relauncher = relauncher;
    services.ollama = ollama;
    services.arguments = QStringList{QStringLiteral("quillory")} + arguments;
    services.library = library();
    return services;
}

AppModel& ModelFixture::start(const QStringList& arguments) { return start(services(arguments)); }

AppModel& ModelFixture::start(ModelServices services) {
    model_.reset();
    model_ = std::make_unique<AppModel>(std::move(services));
    settle();
    return *model_;
}

void ModelFixture::settle() {
    if (model_) settle(*model_);
}

void ModelFixture::settle(AppModel& model) {
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + seconds(20);
    // Quiet twice in a row: a result delivered in one round may post more work.
    int quietRounds = 0;
    while (quietRounds < 2) {
        clock->advance(0);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (model.storeWorker().pending() == 0 && model.background().pending() == 0 && model.meaning().pending() == 0) {
            ++quietRounds;
        } else {
            quietRounds = 0;
            if (steady_clock::now() > deadline) {
                ADD_FAILURE() << "the model's work did not settle";
                return;
            }
            std::this_thread::sleep_for(milliseconds(1));
        }
    }
}

void ModelFixture::advance(double seconds) {
    const double target = clock->uptime() + seconds;
    for (;;) {
        const auto next = clock->nextDueAt();
        if (!next || *next > target) break;
        clock->advanceTo(*next);
        settle();
    }
    clock->advanceTo(target);
    settle();
}

}  // namespace quillory::testing
