// While Quillory opens at login the desktop's accessibility support is kept on between sessions,
// so that the applications of the next one start on the accessibility bus; turning opening at
// login off, here or outside the application, lets it go.
#include "app/model/app_model.h"
#include "support/app/model_fixture.h"

#include <gtest/gtest.h>

#include <QGuiApplication>

#include <functional>

using namespace quillory;
using quillory::testing::ModelFixture;
using Status = LoginItemBackend::Status;

TEST(LoginItemAccessibility, TheSupportIsKeptBetweenSessionsExactlyWhileTheItemIsOn) {
    struct Case {
        const char* what;
        Status atLaunch;
        QStringList arguments;
        std::function<void(ModelFixture&, AppModel&)> then;
        bool kept;
    };
    const auto nothing = [](ModelFixture&, AppModel&) {};
    const Case cases[] = {
        {"on at launch", Status::enabled, {}, nothing, true},
        {"off at launch", Status::notRegistered, {}, nothing, false},
        {"turned on", Status::notRegistered, {}, [](ModelFixture&, AppModel& model) { model.setOpensAtLogin(true); }, true},
        {"turned on, refused", Status::notRegistered, {},
         [](ModelFixture& fixture, AppModel& model) {
             fixture.loginItems->refusal = "denied";
             model.setOpensAtLogin(true);
         },
         false},
        {"turned off", Status::enabled, {}, [](ModelFixture&, AppModel& model) { model.setOpensAtLogin(false); }, false},
        {"removed outside",
         Status::enabled,
         {},
         [](ModelFixture& fixture, AppModel&) {
             fixture.loginItems->current = Status::notRegistered;
             Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
             fixture.settle();
         },
         false},
        {"a demo", Status::enabled, {QStringLiteral("--demo")}, nothing, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ModelFixture fixture;
        fixture.loginItems->current = c.atLaunch;
        AppModel& model = fixture.start(c.arguments);
        model.finishedLaunching(false);
        c.then(fixture, model);
        EXPECT_EQ(fixture.desktopAccessibility->kept, c.kept);
    }
}
