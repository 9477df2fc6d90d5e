/*
 * Builds the fixture's AppModel over the fakes it holds and drives it in tests. services() gathers
 * those fakes into one ModelServices, start() and begin() replace the held model, and settle() and
 * advance() pump the event loop and the fake clock until the model's four worker queues are empty.
 * The runtime and temporary environment variables are set for the fixture's whole life, so every
 * model made afterwards sees them.
 */
#include "support/app/model_fixture.h"

#include "core/store/image_vault.h"
#include "support/event_loop.h"

namespace quillory::testing {

// runtime() and temporary() read folder, which is declared before these members and so already
// exists here.
ModelFixture::ModelFixture()
    : runtimeDirectory_("XDG_RUNTIME_DIR", runtime().string()), temporaryDirectory_("TMPDIR", temporary().string()) {
    std::filesystem::create_directory(runtime());
    std::filesystem::create_directory(temporary());
}

// Resetting in the body ends the model before any member is destroyed, including the fakes and
// folders it was given.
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
    // The one FakeSession serves both as the session and as the sleep delay.
    services.sleepDelay = session;
    services.keys = keys;
    services.recognizer = recognizer;
    services.loginItems = loginItems;
    services.pageAddresses = pageAddresses;
    services.passwordFields = passwordFields;
    services.desktopAccessibility = desktopAccessibility;
    services.colorScheme = colorScheme;
    services.executable = executable();
    services.relauncher = relauncher;
    services.ollama = ollama;
    // The program's name comes first, as in argv: start({"a"}) gives {"quillory", "a"}.
    services.arguments = QStringList{QStringLiteral("quillory")} + arguments;
    services.library = library();
    return services;
}

AppModel& ModelFixture::start(const QStringList& arguments) { return start(services(arguments)); }

AppModel& ModelFixture::start(ModelServices services) {
    begin(std::move(services));
    settle();
    return *model_;
}

AppModel& ModelFixture::begin(ModelServices services) {
    // The old model is destroyed before the new one is made, so two models never hold the library
    // or the fakes at once.
    model_.reset();
    model_ = std::make_unique<AppModel>(std::move(services));
    return *model_;
}

void ModelFixture::settle() {
    if (model_) settle(*model_);
}

void ModelFixture::settle(AppModel& model) {
    // The model is settled only when all four pending counts are zero. advance(0) in each round
    // fires timers that are already due without moving time.
    runUntilIdle(
        [&model] {
            return model.storeWorker().pending() > 0 || model.background().pending() > 0 ||
                   model.checkWaits().pending() > 0 || model.meaning().pending() > 0;
        },
        [this] { clock->advance(0); });
}

void ModelFixture::advance(double seconds) {
    // For example, at uptime 10 with timers due at 10.05 and 10.2, advance(0.18) gives a target of
    // 10.18. The loop steps to 10.05 and settles, stops at 10.2 because it is past the target,
    // then lands on 10.18 and settles.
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

std::vector<Memory> ModelFixture::rows() { return model().store()->fetch("", std::nullopt, std::nullopt, 1000, true); }

QImage ModelFixture::picture(const Memory& memory) {
    const auto jpeg = ImageVault::picture(model().store()->images() / memory.filename, model().vault());
    // A picture the vault cannot return gives a null QImage.
    if (!jpeg) return {};
    return QImage::fromData(jpeg->data(), int(jpeg->size()), "JPEG");
}

}  // namespace quillory::testing
