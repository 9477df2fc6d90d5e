// The General section: the login switch that shows what the desktop reports, the note that
// follows "Start recording when Quillory opens", and whether the session can be recorded.
#include "app/look/surfaces.h"
#include "app/look/switch.h"
#include "app/model/app_model.h"
#include "app/settings/general_section.h"
#include "app/settings/preferences_view.h"
#include "settings_fixture.h"
#include "support/app/model_fixture.h"

#include "app/look/symbols.h"

namespace quillory {
namespace {

using testing::ModelFixture;

// Each test owns a ModelFixture whose login items, settings and screen it sets and inspects;
// start() builds the model from them.
class GeneralSectionTest : public testing::ViewTest {
protected:
    ModelFixture fixture_;
};

TEST_F(GeneralSectionTest, TheLoginSwitchShowsTheStateReadBackNotTheClick) {
    AppModel& model = fixture_.start();
    GeneralSection section(model);
    EXPECT_FALSE(section.loginSwitch()->isChecked());

    // The switch was off, so the click registers the login item; the switch then shows the state
    // the model reads back, here on.
    section.loginSwitch()->click();
    EXPECT_EQ(fixture_.loginItems->registrations, 1);
    EXPECT_EQ(model.loginItemState(), LoginItem::State::on);
    EXPECT_TRUE(section.loginSwitch()->isChecked());
    // Showing the model again never turns the item on or off.
    for (int i = 0; i < 3; ++i) Q_EMIT model.changed();
    // Changing another setting announces a change too; neither it nor the three signals above may
    // register or unregister again, which would move the counts checked next.
    model.setResumesAfterAway(!model.resumesAfterAway());
    EXPECT_EQ(fixture_.loginItems->registrations, 1);
    EXPECT_EQ(fixture_.loginItems->unregistrations, 0);

    // The desktop refuses: the switch goes back to what it reports, and the model says why.
    fixture_.loginItems->refusal = "the autostart folder is read-only";
    // The switch is on, so this click unregisters; the backend refuses, so the unregistration
    // count rises but the reported state, and the switch, stay on.
    section.loginSwitch()->click();
    EXPECT_EQ(fixture_.loginItems->unregistrations, 1);
    EXPECT_TRUE(section.loginSwitch()->isChecked());
    // ASSERT instead of EXPECT, because the next line dereferences the optional message.
    ASSERT_TRUE(model.errorMessage());
    EXPECT_TRUE(model.errorMessage()->contains(QStringLiteral("read-only")));
}

TEST_F(GeneralSectionTest, AnUnavailableLoginItemShowsOffAndAsksAgain) {
    // The backend reports notFound before the model starts, so refreshLoginItem reads it as
    // unavailable. The switch then shows off, and a click still tries to register.
    fixture_.loginItems->current = LoginItemBackend::Status::notFound;
    AppModel& model = fixture_.start();
    model.refreshLoginItem();
    GeneralSection section(model);
    EXPECT_EQ(model.loginItemState(), LoginItem::State::unavailable);
    EXPECT_FALSE(section.loginSwitch()->isChecked());
    section.loginSwitch()->click();
    EXPECT_EQ(fixture_.loginItems->registrations, 1);
}

TEST_F(GeneralSectionTest, TheNoteFollowsRecordingAtLaunch) {
    AppModel& model = fixture_.start();
    GeneralSection section(model);
    const QString ready = QStringLiteral("Quillory waits in the background. Recording still starts only when you start it.");
    const QString records = QStringLiteral("Quillory starts recording as soon as it opens, when screen recording is "
                                           "allowed. Quitting while it records asks first.");
    // Every expected note below depends on starting from not recording at launch, so the test
    // stops here if the fixture's settings say otherwise.
    ASSERT_FALSE(model.recordsAtLaunch());
    EXPECT_EQ(section.launchPanel()->noteLabel()->text(), ready);
    section.recordsAtLaunchSwitch()->click();
    EXPECT_TRUE(model.recordsAtLaunch());
    EXPECT_EQ(section.launchPanel()->noteLabel()->text(), records);
    // The click reaches the fixture's settings store under recordsAtLaunch, not only the model.
    EXPECT_EQ(fixture_.settings->values["recordsAtLaunch"].toBool(), true);
    section.recordsAtLaunchSwitch()->click();
    EXPECT_EQ(section.launchPanel()->noteLabel()->text(), ready);

    // The value is read first, so the check holds whichever way the fixture starts.
    const bool resumes = model.resumesAfterAway();
    section.resumesAfterAwaySwitch()->click();
    EXPECT_EQ(model.resumesAfterAway(), !resumes);
}

TEST_F(GeneralSectionTest, ThePermissionReadsAsAllowedOrGivesTheScreenLayersReason) {
    AppModel& model = fixture_.start();
    GeneralSection section(model);
    EXPECT_EQ(section.permissionStatus()->textLabel()->text(), QStringLiteral("Screen recording is allowed"));
    EXPECT_EQ(section.permissionStatus()->symbolView()->name(), QStringLiteral("checkmark.circle"));

    const std::string wayland = "Screen recording is not possible in this Wayland session: Quillory records X11 "
                                "displays only. Log in with an X11 (Xorg) session, then reopen Quillory.";
    // The screen now reports the Wayland reason; the section picks it up at the model's change
    // below.
    fixture_.screen->setUnavailable(wayland);
    // The model announces a change whenever the application comes back to the front.
    model.announceChange();
    EXPECT_EQ(section.permissionStatus()->textLabel()->text(), QString::fromStdString(wayland));
    EXPECT_EQ(section.permissionStatus()->symbolView()->name(), QStringLiteral("exclamationmark.triangle"));
}

TEST_F(GeneralSectionTest, ADesktopNoBackendServesIsNamedWithWhyRecordingIsOffAndWhatItNeeds) {
    ModelServices services = fixture_.services();
    // GNOME on Wayland with no backend and two lacks. The screen is given the same off reason, so
    // the permission status and the model's description agree.
    services.desktop = DesktopFound::describe(
        {SessionKind::wayland, "GNOME", nullptr, {WaylandLack::windowList, WaylandLack::screenshots}});
    fixture_.screen->setUnavailable(services.desktop.offReason->toStdString());
    AppModel& model = fixture_.start(std::move(services));
    GeneralSection section(model);
    EXPECT_EQ(section.desktopFound()->textLabel()->text(), QStringLiteral("Desktop found: GNOME on Wayland"));
    EXPECT_TRUE(section.permissionStatus()->textLabel()->text().startsWith(
        QStringLiteral("Recording is off: on this desktop Quillory cannot tell which application is in front")));
    // The expected start is taken from the model's own needs text, so the test does not repeat
    // that wording.
    EXPECT_TRUE(section.permissionPanel()->noteLabel()->text().startsWith(model.services().desktop.needs));
}

// Where the desktop cannot place Quillory's windows, the Permission panel says in one sentence
// that an open one stops recording.
TEST_F(GeneralSectionTest, ADesktopThatCannotPlaceOurWindowsSaysAnOpenOneStopsRecording) {
    ModelServices services = fixture_.services();
    const ScreenBackend wlroots{"wlroots", SessionKind::wayland, {}, {}, {}};
    // A wlroots backend on labwc with no lacks, described with OwnWindows::shown, is the case that
    // brings in the sentence about an open window.
    services.desktop = DesktopFound::describe({SessionKind::wayland, "labwc", &wlroots, {}}, OwnWindows::shown);
    AppModel& model = fixture_.start(std::move(services));
    GeneralSection section(model);
    EXPECT_TRUE(section.permissionPanel()->noteLabel()->text().contains(
        QStringLiteral("nothing is recorded while a Quillory window is open; close or minimise it to record.")));
    // The settings window (of one size) at this section, for a person to look at.
    PreferencesView view(model);
    view.setSection(PreferencesView::Section::general);
    // Lets queued events run so the chosen section is in place before the snapshot.
    QCoreApplication::processEvents();
    testing::snapshot(&view, QStringLiteral("settings_general_own_windows"));
}

TEST_F(GeneralSectionTest, InDemoModeTheSwitchesShowTheModelButCannotChange) {
    // Started with --demo, the three switches are disabled but still show the model's values, so a
    // demo run cannot change the owner's settings from here.
    AppModel& model = fixture_.start({QStringLiteral("--demo")});
    GeneralSection section(model);
    for (Switch* each : {section.loginSwitch(), section.recordsAtLaunchSwitch(), section.resumesAfterAwaySwitch()})
        EXPECT_FALSE(each->isEnabled());
    EXPECT_EQ(section.resumesAfterAwaySwitch()->isChecked(), model.resumesAfterAway());
    EXPECT_EQ(section.recordsAtLaunchSwitch()->isChecked(), model.recordsAtLaunch());
}

}  // namespace
}  // namespace quillory
