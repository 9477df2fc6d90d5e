// Choosing an application to exclude: what the picker offers (running applications first,
// then the installed ones, each once) and what taking one does.
#include "app/model/app_model.h"
#include "app/settings/application_choices.h"
#include "app/settings/application_picker.h"
#include "app/settings/exclude_application.h"
#include "platform/desktop/desktop_entries.h"
#include "settings_fixture.h"
#include "support/app/model_fixture.h"
#include "support/event_loop.h"
#include "support/qt_print.h"
#include "support/scratch.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <fstream>

namespace quillory {
namespace {

using testing::TempFolder;

// Writes a minimal desktop entry with Type and Exec, followed by the given keys. Missing folders
// are created first.
void put(const std::filesystem::path& file, const std::string& keys) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << "[Desktop Entry]\nType=Application\nExec=x\n" << keys;
}

// Installed: Notes, Calculator (hidden from menus), Zebra Paint and Files.
DesktopEntries entriesIn(const TempFolder& folder) {
    // Every entry goes into this one applications folder, which is the folder scanned.
    const auto apps = folder.path() / "applications";
    put(apps / "org.example.Notes.desktop", "Name=Notes\nIcon=notes\n");
    put(apps / "org.example.Calculator.desktop", "Name=Calculator\nNoDisplay=true\n");
    put(apps / "zebra.desktop", "Name=zebra paint\n");
    put(apps / "org.gnome.Nautilus.desktop", "Name=Files\nStartupWMClass=org.gnome.Nautilus\n");
    return DesktopEntries::scan({apps}, {});
}

// Builds a window whose app has the given id and name. ours marks Quillory's own windows.
ScreenWindow window(const char* id, const char* name, WindowKind kind = WindowKind::normal, bool ours = false) {
    ScreenWindow w;
    w.app = ScreenApp{id, name, 0, ours};
    w.kind = kind;
    return w;
}

// Running applications are listed first, then installed ones that are not running. In this list
// each group comes out in name order. The running calculator takes its entry's id and letter case
// even though menus hide that entry. The xterm dialog adds no second row. Quillory's own window,
// the nameless window and the tooltip give no row.
TEST(ApplicationChoices, RunningApplicationsFirstThenTheInstalledOnesEachOnce) {
    TempFolder folder;
    const std::vector<ScreenWindow> windows = {
        window("org.example.calculator", "Calculator"),  // an entry menus hide, found letter case aside
        window("xterm", "XTerm"),                         // no entry
        window("xterm", "XTerm", WindowKind::dialog),     // the same application again
        window("org.example.Notes", "Notes"),
        window("quillory", "Quillory", WindowKind::normal, true),  // Quillory's own
        window("", "", WindowKind::normal),                        // names no application
        window("tooltips", "Tips", WindowKind::tooltip),           // not an application window
    };
    // The third argument is the exclusion list, so Notes is marked excluded.
    const auto choices = ApplicationChoices::gather(entriesIn(folder), windows, {QStringLiteral("org.example.Notes")});
    QStringList seen;
    for (const ApplicationChoice& c : choices)
        seen << QStringLiteral("%1|%2|%3%4").arg(c.id, c.name, c.running ? "running" : "", c.excluded ? "excluded" : "");
    EXPECT_EQ(seen, QStringList({
                        "org.example.Calculator|Calculator|running",
                        "org.example.Notes|Notes|runningexcluded",
                        "xterm|XTerm|running",
                        "org.gnome.Nautilus|Files|",
                        "zebra|zebra paint|",
                    }));
    // Notes takes its icon from its desktop entry.
    EXPECT_EQ(choices[1].icon, QStringLiteral("notes"));
}

// An application is listed as excluded whenever the capture step would skip its windows: the
// exclusions may name it in another letter case, or by another name its windows give.
TEST(ApplicationChoices, ExcludedByAnyNameInAnyLetterCase) {
    // Each exclusion is matched against entry ids, window class names, window ids and the extra
    // names a window gives, ignoring letter case.
    TempFolder folder;
    const auto apps = folder.path() / "applications";
    put(apps / "org.keepassxc.KeePassXC.desktop", "Name=KeePassXC\nStartupWMClass=keepassxc\n");
    put(apps / "org.example.Notes.desktop", "Name=Notes\n");
    const DesktopEntries installed = DesktopEntries::scan({apps}, {});
    ScreenWindow secrets = window("org.gnome.world.secrets", "Secrets");  // no entry: its id lower-cased
    ScreenWindow seahorse = window("seahorse", "Passwords and Keys");
    seahorse.app.names = {"org.gnome.seahorse.Application", "Seahorse"};
    ScreenWindow notes = window("org.example.Notes", "Notes");
    notes.app.names = {"notes-beta"};  // a class of its own, not excluded under either name
    struct Case {
        const char* exclusion;
        const char* excluded;  // the id listed as excluded, or none
    };
    const Case cases[] = {
        {"org.gnome.World.Secrets", "org.gnome.world.secrets"},  // the default, in its own case
        {"org.gnome.seahorse.Application", "seahorse"},          // the GTK id its window gives
        {"KEEPASSXC", "org.keepassxc.KeePassXC"},                // the entry's window class, not running
        {"org.keepassxc.keepassxc", "org.keepassxc.KeePassXC"},  // the entry's id in another case
        {"notes", nullptr},                                      // a name no window or entry gives
    };
    // Each exclusion is gathered alone, so at most one id may come out excluded.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exclusion);
        const auto choices =
            ApplicationChoices::gather(installed, {secrets, seahorse, notes}, {QString::fromUtf8(c.exclusion)});
        QStringList excluded;
        for (const ApplicationChoice& choice : choices)
            if (choice.excluded) excluded << choice.id;
        EXPECT_EQ(excluded, c.excluded ? QStringList{QString::fromUtf8(c.excluded)} : QStringList{});
    }
}

// The second row, Notes, is the one already excluded. The others can be chosen.
class ApplicationPickerTest : public testing::ViewTest {
protected:
    testing::ModelFixture fixture_;
    std::vector<ApplicationChoice> choices_ = {
        {"xterm", "XTerm", "", true, false},
        {"org.example.Notes", "Notes", "", false, true},
        {"org.gnome.Nautilus", "Files", "", false, false},
        {"zebra", "Zebra Paint", "", false, false},
    };
};

// The Exclude button stays disabled until a row that can be chosen is current.
TEST_F(ApplicationPickerTest, TakingAnApplicationExcludesIt) {
    AppModel& model = fixture_.start();
    ApplicationPicker* picker = ExcludeApplication::pick(nullptr, model);
    EXPECT_EQ(picker->windowTitle(), QStringLiteral("Exclude an application"));
    EXPECT_TRUE(picker->isVisible());
    picker->setChoices(choices_);
    EXPECT_FALSE(picker->excludeButton()->isEnabled());
    // Already excluded: shown, not chosen.
    EXPECT_EQ(picker->list()->item(1)->flags(), Qt::NoItemFlags);

    // Row 2 is Files, whose id is org.gnome.Nautilus.
    picker->list()->setCurrentRow(2);
    ASSERT_TRUE(picker->excludeButton()->isEnabled());
    QPointer<ApplicationPicker> open(picker);
    // Taking an application appends its id to the model's exclusions. The picker then deletes
    // itself once deferred deletions are processed.
    picker->excludeButton()->click();
    EXPECT_EQ(model.excludedBundles().last(), QStringLiteral("org.gnome.Nautilus"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(open.isNull());
}

// Rejecting leaves the exclusions unchanged, even with a row selected.
TEST_F(ApplicationPickerTest, CancellingChangesNothing) {
    AppModel& model = fixture_.start();
    const QStringList before = model.excludedBundles();
    ApplicationPicker* picker = ExcludeApplication::pick(nullptr, model);
    picker->setChoices(choices_);
    picker->list()->setCurrentRow(0);
    picker->reject();
    EXPECT_EQ(model.excludedBundles(), before);
}

// The text is matched against both name and id, ignoring case. "gnome" is found only in the id
// org.gnome.Nautilus, and "PAINT" matches "Zebra Paint".
TEST_F(ApplicationPickerTest, TheSearchFieldKeepsTheApplicationsWhoseNameOrIdMatches) {
    ApplicationPicker picker(fixture_.start());
    picker.setChoices(choices_);
    const auto shown = [&] {
        QStringList ids;
        for (int row = 0; row < picker.list()->count(); ++row)
            if (!picker.list()->item(row)->isHidden()) ids << picker.list()->item(row)->text();
        return ids;
    };
    picker.searchField()->setText(QStringLiteral("gnome"));
    EXPECT_EQ(shown(), QStringList{"Files"});
    picker.searchField()->setText(QStringLiteral("PAINT"));
    EXPECT_EQ(shown(), QStringList{"Zebra Paint"});
    picker.searchField()->setText(QStringLiteral("nothing like it"));
    EXPECT_EQ(shown(), QStringList{});
    // With no match, the empty text quotes the search. Clearing the search brings back all four
    // rows and an empty text.
    EXPECT_EQ(picker.emptyText(), QStringLiteral("No applications match \u201cnothing like it\u201d."));
    picker.searchField()->clear();
    EXPECT_EQ(shown().size(), 4);
    EXPECT_EQ(picker.emptyText(), QString());
}

// XDG_DATA_HOME points at the folder and XDG_DATA_DIRS at a path that does not exist, so Notes is
// the only installed entry. The running xterm comes from the fixture's screen.
TEST_F(ApplicationPickerTest, GathersTheInstalledAndRunningApplicationsByItself) {
    TempFolder folder;
    put(folder.path() / "applications/org.example.Notes.desktop", "Name=Notes\n");
    testing::ScopedEnvironment data("XDG_DATA_HOME", folder.path().string());
    testing::ScopedEnvironment dirs("XDG_DATA_DIRS", (folder.path() / "none").string());
    AppModel& model = fixture_.start();
    fixture_.screen->addWindow(window("xterm", "XTerm"));
    ApplicationPicker picker(model);
    // Until gathering finishes, the list is empty and says it is looking. spinUntil runs the event
    // loop until the choices arrive.
    EXPECT_EQ(picker.emptyText(), QStringLiteral("Looking for applications\u2026"));
    ASSERT_TRUE(testing::spinUntil([&] { return !picker.choices().empty(); }));
    ASSERT_EQ(picker.choices().size(), 2u);
    // Running xterm comes first, then the installed Notes.
    EXPECT_EQ(picker.choices()[0].id, QStringLiteral("xterm"));
    EXPECT_TRUE(picker.choices()[0].running);
    EXPECT_EQ(picker.choices()[1].name, QStringLiteral("Notes"));
}

// Records how the picker looks with Files selected.
TEST_F(ApplicationPickerTest, Looks) {
    ApplicationPicker picker(fixture_.start());
    picker.setChoices(choices_);
    picker.list()->setCurrentRow(2);
    testing::snapshot(&picker, QStringLiteral("application_picker"));
}

}  // namespace
}  // namespace quillory
