/*
 * Tests the login item through scripted and recorded backends and through the desktop's real
 * autostart entry. LoginItem::set is checked for when it registers or unregisters and what message
 * it returns. The model's tests check the stored wish and copy path in settings, a removal noticed
 * on activation, re-pointing a moved copy at launch, and a demo run touching nothing. The
 * autostart tests work against files in a config folder owned by the test.
 */
#include "app/model/app_model.h"
#include "app/model/login_item.h"
#include "platform/xdg/xdg_autostart.h"
#include "support/app/model_fixture.h"

#include <gtest/gtest.h>

#include <QGuiApplication>

#include <deque>
#include <fstream>
#include <sstream>
#include <stdexcept>

using namespace quillory;
using quillory::testing::ModelFixture;
using quillory::testing::ScopedEnvironment;
using Status = LoginItemBackend::Status;
using State = LoginItem::State;

namespace {

// The message expected whenever the desktop reports that the item waits for approval.
const QString approval =
    QStringLiteral("Allow Quillory in Settings \u2192 General \u2192 Login Items, then it will open at login.");

// Answers the statuses it was given, one per look (the last one from then on), and counts
// what it is asked to do.
class ScriptedLoginItems final : public LoginItemBackend {
public:
    // looks must not be empty, because status() reads its front on every call.
    explicit ScriptedLoginItems(std::deque<Status> looks) : looks_(std::move(looks)) {}
    Status status() const override {
        const Status status = looks_.front();
        // The last status is kept for every later look. For example, {notRegistered, enabled}
        // answers notRegistered once and enabled from then on.
        if (looks_.size() > 1) looks_.pop_front();
        return status;
    }
    void registerItem() override {
        ++registrations;
        // The call is counted before the throw, so a refused registration still counts as one.
        if (refusal) throw std::runtime_error(refusal);
    }
    void unregisterItem() override {
        ++unregistrations;
        if (refusal) throw std::runtime_error(refusal);
    }

    const char* refusal = nullptr;
    int registrations = 0;
    int unregistrations = 0;

private:
    // Mutable because status() is const yet uses up the scripted looks.
    mutable std::deque<Status> looks_;
};

// Returns nullopt when the key was never written, which tells it apart from a stored false.
std::optional<bool> storedWish(const ModelFixture& fixture) {
    const auto found = fixture.settings->values.find("opensAtLogin");
    if (found == fixture.settings->values.end()) return std::nullopt;
    return found->second.toBool();
}

std::optional<QString> storedPath(const ModelFixture& fixture) {
    const auto found = fixture.settings->values.find("opensAtLoginPath");
    if (found == fixture.settings->values.end()) return std::nullopt;
    return found->second.toString();
}

// This copy's executable path as text, in the form the model stores under opensAtLoginPath.
QString thisCopy(const ModelFixture& fixture) { return QString::fromStdString(fixture.executable().string()); }

}  // namespace

TEST(LoginItemSet, AsksTheDesktopOnlyWhenItsStatusCallsForIt) {
    struct Case {
        const char* what;
        bool on;
        std::deque<Status> looks;
        const char* refusal;
        int registrations;
        int unregistrations;
        std::optional<QString> message;
    };
    const QString failed = QStringLiteral("Your computer would not change the login item: no room");
    // The refusal text is appended to the failure message, so no room yields failed. Turning off
    // with enabled, enabled, notRegistered unregisters once, while enabled, notRegistered finds
    // the item gone and unregisters nothing.
    const Case cases[] = {
        {"on from off", true, {Status::notRegistered, Status::enabled}, nullptr, 1, 0, std::nullopt},
        {"on while on", true, {Status::enabled}, nullptr, 0, 0, std::nullopt},
        {"on while on, then waiting for approval", true, {Status::enabled, Status::requiresApproval}, nullptr, 1, 0, approval},
        {"on while waiting for approval", true, {Status::requiresApproval}, nullptr, 1, 0, approval},
        {"on while not found", true, {Status::notFound, Status::enabled}, nullptr, 1, 0, std::nullopt},
        {"on, refused", true, {Status::notRegistered}, "no room", 1, 0, failed},
        {"off from on", false, {Status::enabled, Status::enabled, Status::notRegistered}, nullptr, 0, 1, std::nullopt},
        {"off, gone at the second look", false, {Status::enabled, Status::notRegistered}, nullptr, 0, 0, std::nullopt},
        {"off, not found at the second look", false, {Status::enabled, Status::notFound}, nullptr, 0, 0, std::nullopt},
        {"off while waiting for approval", false, {Status::requiresApproval}, nullptr, 0, 0, std::nullopt},
        {"off while off", false, {Status::notRegistered}, nullptr, 0, 0, std::nullopt},
        {"off while not found", false, {Status::notFound}, nullptr, 0, 0, std::nullopt},
        {"off, refused", false, {Status::enabled}, "no room", 0, 1, failed},
    };
    for (const auto& c : cases) {
        ScriptedLoginItems backend(c.looks);
        backend.refusal = c.refusal;
        // set returns nullopt on success and the text to show otherwise.
        EXPECT_EQ(LoginItem::set(c.on, backend), c.message) << c.what;
        EXPECT_EQ(backend.registrations, c.registrations) << c.what;
        EXPECT_EQ(backend.unregistrations, c.unregistrations) << c.what;
    }
}

TEST(LoginItem, SwitchingRecordsTheWishOnlyWhenTheDesktopTookIt) {
    struct Case {
        const char* what;
        Status before;
        bool approval;
        std::optional<std::string> refusal;
        bool on;
        State state;
        std::optional<QString> error;
        std::optional<bool> wish;
    };
    // A refusal leaves the state as it was and stores no wish. A needed approval still stores the
    // wish as on.
    const Case cases[] = {
        {"on", Status::notRegistered, false, std::nullopt, true, State::on, std::nullopt, true},
        {"on while on", Status::enabled, false, std::nullopt, true, State::on, std::nullopt, true},
        {"on, approval needed", Status::notRegistered, true, std::nullopt, true, State::needsApproval, approval, true},
        {"on, refused", Status::notRegistered, false, "denied", true, State::off,
         QStringLiteral("Your computer would not change the login item: denied"), std::nullopt},
        {"off", Status::enabled, false, std::nullopt, false, State::off, std::nullopt, false},
        {"off while waiting for approval", Status::requiresApproval, false, std::nullopt, false, State::needsApproval,
         std::nullopt, false},
        {"off while not found", Status::notFound, false, std::nullopt, false, State::unavailable, std::nullopt, false},
        {"off, refused", Status::enabled, false, "denied", false, State::on,
         QStringLiteral("Your computer would not change the login item: denied"), std::nullopt},
    };
    for (const auto& c : cases) {
        ModelFixture fixture;
        fixture.loginItems->current = c.before;
        AppModel& model = fixture.start();
        // Approval and refusal are set after start, so only the switch meets them, not the launch.
        fixture.loginItems->approval = c.approval;
        fixture.loginItems->refusal = c.refusal;
        model.setOpensAtLogin(c.on);
        EXPECT_EQ(model.loginItemState(), c.state) << c.what;
        EXPECT_EQ(model.errorMessage(), c.error) << c.what;
        EXPECT_EQ(storedWish(fixture), c.wish) << c.what;
        // c.wish is tested for presence, so a stored wish of false still expects this copy's path.
        EXPECT_EQ(storedPath(fixture), c.wish ? std::optional(thisCopy(fixture)) : std::nullopt) << c.what;
    }
}

TEST(LoginItem, AnItemRemovedOutsideIsNoticedWhenTheApplicationBecomesActive) {
    ModelFixture fixture;
    fixture.loginItems->current = Status::enabled;
    fixture.settings->values["opensAtLogin"] = true;
    AppModel& model = fixture.start();
    EXPECT_EQ(model.loginItemState(), State::on);

    fixture.loginItems->current = Status::notRegistered;
    int announcements = 0;
    QObject::connect(&model, &AppModel::changed, [&] { ++announcements; });
    // Activation makes the model look at the desktop's status again.
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    fixture.settle();
    EXPECT_EQ(model.loginItemState(), State::off);
    EXPECT_EQ(storedWish(fixture), false);
    EXPECT_GE(announcements, 2) << "the state, then the announcement for every observer";

    // Gone while it was not on: the wish is left alone.
    fixture.loginItems->current = Status::notFound;
    model.refreshLoginItem();
    // The wish is set after the notFound look, so the look that follows starts from an item that
    // was not on.
    fixture.settings->values["opensAtLogin"] = true;
    fixture.loginItems->current = Status::notRegistered;
    model.refreshLoginItem();
    EXPECT_EQ(model.loginItemState(), State::off);
    EXPECT_EQ(storedWish(fixture), true);
}

TEST(LoginItem, EachLaunchKeepsTheItemWithThisCopy) {
    struct Case {
        const char* what;
        std::optional<bool> wish;
        std::optional<QString> path;  // "this" stands for this copy's path
        Status status;
        std::optional<std::string> refusal;
        int registrations;
        std::optional<bool> wishAfter;
        std::optional<QString> pathAfter;
    };
    // Stands for this copy's path, and mine() turns it into the real one.
    const QString self = QStringLiteral("this");
    const QString old = QStringLiteral("/opt/old/quillory");
    // A moved copy whose item is missing is registered again, and the path is rewritten to this
    // copy. The same path with the item missing counts as removed outside and turns the wish off.
    // A refused re-registration still records this copy.
    const Case cases[] = {
        {"switched on outside", std::nullopt, std::nullopt, Status::enabled, std::nullopt, 0, true, self},
        {"never wished", std::nullopt, std::nullopt, Status::notRegistered, std::nullopt, 0, std::nullopt, std::nullopt},
        {"wished off", false, old, Status::notRegistered, std::nullopt, 0, false, old},
        {"removed outside", true, self, Status::notRegistered, std::nullopt, 0, false, self},
        {"kept", true, self, Status::enabled, std::nullopt, 0, true, self},
        {"waiting for approval", true, self, Status::requiresApproval, std::nullopt, 0, true, self},
        {"a moved copy", true, old, Status::notRegistered, std::nullopt, 1, true, self},
        {"a moved copy still enabled", true, old, Status::enabled, std::nullopt, 0, true, self},
        {"no copy recorded", true, std::nullopt, Status::notRegistered, std::nullopt, 1, true, self},
        {"a moved copy, refused", true, old, Status::notRegistered, "denied", 1, true, self},
    };
    for (const auto& c : cases) {
        ModelFixture fixture;
        const auto mine = [&](const std::optional<QString>& path) {
            return path == self ? std::optional(thisCopy(fixture)) : path;
        };
        if (c.wish) fixture.settings->values["opensAtLogin"] = *c.wish;
        if (const auto path = mine(c.path)) fixture.settings->values["opensAtLoginPath"] = *path;
        fixture.loginItems->current = c.status;
        fixture.loginItems->refusal = c.refusal;
        AppModel& model = fixture.start();
        model.keepLoginItemWithThisCopy();
        EXPECT_EQ(fixture.loginItems->registrations, c.registrations) << c.what;
        EXPECT_EQ(storedWish(fixture), c.wishAfter) << c.what;
        EXPECT_EQ(storedPath(fixture), mine(c.pathAfter)) << c.what;
        // Even the refused case leaves no error for the user at launch.
        EXPECT_EQ(model.errorMessage(), std::nullopt) << c.what;
    }
}

TEST(LoginItem, ADemoRunLeavesTheOwnersItemAlone) {
    ModelFixture fixture;
    fixture.loginItems->current = Status::enabled;
    AppModel& model = fixture.start({"--demo"});
    EXPECT_EQ(model.loginItemState(), State::off) << "not read in demo mode";
    fixture.loginItems->current = Status::notRegistered;
    model.setOpensAtLogin(true);
    model.keepLoginItemWithThisCopy();
    model.setOpensAtLogin(false);
    EXPECT_EQ(fixture.loginItems->registrations, 0);
    EXPECT_EQ(fixture.loginItems->unregistrations, 0);
    // A changes count of zero shows the demo wrote nothing to settings.
    EXPECT_EQ(fixture.settings->changes, 0);
}

// The model over the desktop's own autostart entry, in a config folder of the test's.
class AutostartLoginItemTest : public ::testing::Test {
protected:
    // fixture_ is declared before config_, so its folder exists when XDG_CONFIG_HOME is pointed
    // into it. The variable is restored when config_ goes away.
    AutostartLoginItemTest() : config_("XDG_CONFIG_HOME", (fixture_.folder.path() / "config").string()) {
        std::filesystem::create_directories(fixture_.executable().parent_path());
        // A real file at the executable's path, for the autostart backend to point its entry at.
        std::ofstream(fixture_.executable()) << "#!/bin/sh\n";
    }

    std::unique_ptr<AppModel> model(const QStringList& arguments = {}) {
        ModelServices services = fixture_.services(arguments);
        // The fixture's login items are replaced by the real autostart backend on this copy's
        // executable.
        services.loginItems = std::make_shared<XdgAutostart>(fixture_.executable());
        auto made = std::make_unique<AppModel>(std::move(services));
        fixture_.settle(*made);
        return made;
    }

    std::filesystem::path entry() const { return fixture_.folder.path() / "config/autostart/quillory.desktop"; }
    std::string entryText() const {
        std::ifstream in(entry());
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    ModelFixture fixture_;
    ScopedEnvironment config_;
};

TEST_F(AutostartLoginItemTest, TheSwitchWritesAndRemovesTheEntry) {
    const auto model = this->model();
    model->setOpensAtLogin(true);
    EXPECT_EQ(model->loginItemState(), State::on);
    // The entry runs this copy through env with a thread limit and the login flag, and the line
    // ends there.
    EXPECT_NE(entryText().find("Exec=env OMP_THREAD_LIMIT=1 " + fixture_.executable().string() + " --launched-at-login\n"),
              std::string::npos);
    model->setOpensAtLogin(false);
    EXPECT_EQ(model->loginItemState(), State::off);
    EXPECT_FALSE(std::filesystem::exists(entry()));
    EXPECT_EQ(storedWish(fixture_), false);
}

TEST_F(AutostartLoginItemTest, AnEntryLeftByAMovedCopyIsPointedAtThisOne) {
    std::filesystem::create_directories(entry().parent_path());
    std::ofstream(entry()) << "[Desktop Entry]\nType=Application\nExec=/opt/old/quillory --launched-at-login\n";
    fixture_.settings->values["opensAtLogin"] = true;
    fixture_.settings->values["opensAtLoginPath"] = QStringLiteral("/opt/old/quillory");
    const auto model = this->model();
    // An entry whose Exec names another path does not count as this copy's item.
    EXPECT_EQ(model->loginItemState(), State::off) << "the old copy's entry does not open this one";

    model->keepLoginItemWithThisCopy();
    // The state is read again after re-pointing, since keeping the item is not itself shown in the
    // state.
    model->refreshLoginItem();
    EXPECT_EQ(model->loginItemState(), State::on);
    // No trace of the old copy's path is left in the rewritten entry.
    EXPECT_EQ(entryText().find("/opt/old"), std::string::npos);
    EXPECT_EQ(storedPath(fixture_), thisCopy(fixture_));
}

TEST_F(AutostartLoginItemTest, ADemoRunWritesNoEntry) {
    const auto model = this->model({"--demo"});
    model->setOpensAtLogin(true);
    EXPECT_FALSE(std::filesystem::exists(entry()));
}
