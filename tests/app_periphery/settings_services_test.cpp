/*
 * Drives AppModel through ModelFixture to check several areas: how excluding the app in front and
 * adding picked apps change the excluded list, the status text, the saved setting and the
 * generation counter; how the appearance mode, the desktop scheme and a demo run's fixed scheme
 * decide colorScheme(); how mcpCommand() finds the server beside the program and quotes its path
 * for a shell; and the library, storage and display texts. Each test builds a fixture and calls
 * start() to get the model. It then changes the fixture's fake screen, settings or colour scheme,
 * and calls settle() after actions whose effects it reads. Table-driven tests make a new fixture
 * per row, so no state carries between rows.
 */
#include "app/model/app_model.h"
#include "support/app/model_fixture.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>

#include <fstream>

using namespace quillory;
using quillory::testing::ModelFixture;

namespace {

// Only the app's id, name and ours flag are set; every other field stays as a default-constructed
// ScreenWindow has it, so each row varies just what it names.
ScreenWindow windowOf(const std::string& id, const std::string& name, bool ours = false) {
    ScreenWindow window;
    window.app.id = id;
    window.app.name = name;
    window.app.ours = ours;
    return window;
}

}  // namespace

// Each row sets the front window and, optionally, an app seen in front earlier. It then checks the
// status, the in-memory and saved lists, and whether generation rose by one. When the front window
// is the program's own, has an empty id, or is absent, the last other app is excluded instead.
// With no such app nothing changes and the status asks the user to switch. An app with an empty
// name is reported by its id.
TEST(Exclusions, TheAppInFrontOrElseTheLastOtherOne) {
    struct Case {
        const char* what;
        std::optional<ScreenWindow> front;
        std::optional<ScreenApp> lastOther;
        QString status;
        std::optional<QString> added;
    };
    // Shown in front before the row's own window in rows that list it, so the model has a previous
    // other app to fall back on.
    ScreenApp firefox{"firefox", "Firefox", 0, false};
    const Case cases[] = {
        {"another app in front", windowOf("org.gnome.Calculator", "Calculator"), firefox,
         "Excluded Calculator \u2014 no new screenshots of it", "org.gnome.Calculator"},
        {"an app without a name", windowOf("xterm", ""), std::nullopt, "Excluded xterm \u2014 no new screenshots of it", "xterm"},
        {"Quillory in front", windowOf("quillory", "Quillory", true), firefox,
         "Excluded Firefox \u2014 no new screenshots of it", "firefox"},
        {"a window without an id", windowOf("", "Untitled"), firefox, "Excluded Firefox \u2014 no new screenshots of it",
         "firefox"},
        {"nothing in front", std::nullopt, firefox, "Excluded Firefox \u2014 no new screenshots of it", "firefox"},
        {"no other app seen", windowOf("quillory", "Quillory", true), std::nullopt,
         "Switch to the app you want excluded, then try again", std::nullopt},
    };
    for (const auto& c : cases) {
        ModelFixture fixture;
        AppModel& model = fixture.start();
        // Putting the earlier app in front and then replacing it is how a row gives the model a
        // last other app; rows with nullopt skip this.
        if (c.lastOther) fixture.screen->setFront(windowOf(c.lastOther->id, c.lastOther->name));
        fixture.screen->setFront(c.front);
        fixture.settle();
        // The list is not assumed empty after start(), so expectations are built as the starting
        // list plus the added id.
        const QStringList before = model.excludedBundles();
        const auto generation = model.generation();

        model.excludeFrontmostApp();
        fixture.settle();
        EXPECT_EQ(model.status(), c.status) << c.what;
        const QStringList expected = c.added ? before + QStringList{*c.added} : before;
        EXPECT_EQ(model.excludedBundles(), expected) << c.what;
        // Reading an absent key yields an empty list, so rows that add nothing expect an empty
        // saved value: nothing may be written to settings then, even if the starting list has
        // entries.
        EXPECT_EQ(fixture.settings->values["excludedBundles"].toStringList(), c.added ? expected : QStringList())
            << c.what;
        // Generation rises by exactly one per real addition and stays put when the exclusion is
        // refused.
        EXPECT_EQ(model.generation(), generation + (c.added ? 1 : 0)) << c.what;
    }
}

// A second exclusion of the same app reports it and leaves the list and generation alone. The
// match ignores letter case and also tries the app's other names.
TEST(Exclusions, AnAppExcludedAlreadyIsSaidSoAndLeftAsItIs) {
    ModelFixture fixture;
    AppModel& model = fixture.start();
    fixture.screen->setFront(windowOf("firefox", "Firefox"));
    model.excludeFrontmostApp();
    fixture.settle();
    const QStringList once = model.excludedBundles();
    const auto generation = model.generation();

    model.excludeFrontmostApp();
    fixture.settle();
    EXPECT_EQ(model.status(), "Firefox is already excluded");
    EXPECT_EQ(model.excludedBundles(), once);
    EXPECT_EQ(model.generation(), generation);

    // setExcludedBundles replaces the whole list; generation is read after it so only
    // excludeFrontmostApp's effect is compared.
    model.setExcludedBundles({"FireFox"});
    const auto renamed = model.generation();
    model.excludeFrontmostApp();
    fixture.settle();
    EXPECT_EQ(model.status(), "Firefox is already excluded") << "in other letters";
    EXPECT_EQ(model.excludedBundles(), QStringList{"FireFox"});
    EXPECT_EQ(model.generation(), renamed);

    ScreenWindow vault = windowOf("org.example.vault", "Vault");
    // Neither the id nor the name matches VAULT-BIN in any case; only the second alternate name
    // does once letter case is ignored.
    vault.app.names = {"org.example.Vault", "vault-bin"};
    fixture.screen->setFront(vault);
    model.setExcludedBundles({"VAULT-BIN"});
    model.excludeFrontmostApp();
    fixture.settle();
    EXPECT_EQ(model.status(), "Vault is already excluded") << "by another name of its window";
    EXPECT_EQ(model.excludedBundles(), QStringList{"VAULT-BIN"});
}

// addExcludedApp adds a new id once. Repeats of it in any letter case, an entry already on the
// starting list, and an empty string are all ignored, and none of these changes the generation or
// the status text.
TEST(Exclusions, AnAppPickedByTheOwnerIsAddedOnce) {
    ModelFixture fixture;
    AppModel& model = fixture.start();
    const QStringList before = model.excludedBundles();
    const QString status = model.status();
    model.addExcludedApp("org.example.Notes");
    EXPECT_EQ(model.excludedBundles(), before + QStringList{"org.example.Notes"});
    const auto generation = model.generation();
    // before.first() requires start() to leave at least one exclusion on the list, or this test
    // fails before checking anything.
    for (const QString& again : {QStringLiteral("org.example.Notes"), QStringLiteral("ORG.EXAMPLE.NOTES"), before.first(),
                                 before.first().toUpper(), QString()})
        model.addExcludedApp(again);
    EXPECT_EQ(model.excludedBundles(), before + QStringList{"org.example.Notes"});
    EXPECT_EQ(model.generation(), generation);
    EXPECT_EQ(model.status(), status) << "nothing is said";
}

// A fixed light or dark mode holds both at start and after the desktop flips. System mirrors the
// desktop and follows the flip. A mode written with other letters, Dark, behaves like system, not
// like dark.
TEST(Appearance, TheModeChoosesTheColoursAndSystemFollowsTheDesktop) {
    struct Case {
        const char* mode;
        ColorScheme desktop;
        ColorScheme shown;
        ColorScheme afterDesktopTurns;
    };
    const Case cases[] = {
        {"light", ColorScheme::dark, ColorScheme::light, ColorScheme::light},
        {"dark", ColorScheme::light, ColorScheme::dark, ColorScheme::dark},
        {"system", ColorScheme::dark, ColorScheme::dark, ColorScheme::light},
        {"system", ColorScheme::light, ColorScheme::light, ColorScheme::dark},
        {"Dark", ColorScheme::light, ColorScheme::light, ColorScheme::dark},
    };
    for (const auto& c : cases) {
        ModelFixture fixture;
        fixture.settings->values["appearanceMode"] = QString(c.mode);
        fixture.colorScheme->current = c.desktop;
        AppModel& model = fixture.start();
        EXPECT_EQ(model.colorScheme(), c.shown) << c.mode;
        // The desktop flips to the opposite scheme through set(), which the model reacts to,
        // unlike writing current before start().
        fixture.colorScheme->set(c.desktop == ColorScheme::dark ? ColorScheme::light : ColorScheme::dark);
        EXPECT_EQ(model.colorScheme(), c.afterDesktopTurns) << c.mode;
    }
}

// The spy must count two colorSchemeChanged signals: light when the mode is set, and dark when
// system is chosen again. The two desktop flips in between, under a fixed mode, emit nothing. The
// chosen mode is also saved.
TEST(Appearance, ChangingTheModeAppliesItAtOnce) {
    ModelFixture fixture;
    fixture.colorScheme->current = ColorScheme::dark;
    AppModel& model = fixture.start();
    QSignalSpy changes(&model, &AppModel::colorSchemeChanged);
    model.setAppearanceMode("light");
    EXPECT_EQ(model.colorScheme(), ColorScheme::light);
    fixture.colorScheme->set(ColorScheme::light);
    fixture.colorScheme->set(ColorScheme::dark);
    EXPECT_EQ(model.colorScheme(), ColorScheme::light) << "a fixed mode ignores the desktop";
    model.setAppearanceMode("system");
    EXPECT_EQ(model.colorScheme(), ColorScheme::dark);
    EXPECT_EQ(changes.size(), 2);
    EXPECT_EQ(fixture.settings->values["appearanceMode"], "system");
}

// A demo run follows the desktop and ignores the appearance menu. After fixAppearance(dark),
// neither desktop flips nor a later menu choice move it off dark.
TEST(Appearance, ADemoRunFollowsTheDesktopUntilASnapshotFixesIt) {
    ModelFixture fixture;
    fixture.colorScheme->current = ColorScheme::dark;
    AppModel& model = fixture.start({"--demo"});
    EXPECT_EQ(model.colorScheme(), ColorScheme::dark);
    model.setAppearanceMode("light");
    EXPECT_EQ(model.colorScheme(), ColorScheme::dark) << "the menu does not change a demo run";
    fixture.colorScheme->set(ColorScheme::light);
    EXPECT_EQ(model.colorScheme(), ColorScheme::light);

    model.fixAppearance(ColorScheme::dark);
    fixture.colorScheme->set(ColorScheme::dark);
    fixture.colorScheme->set(ColorScheme::light);
    model.setAppearanceMode("light");
    EXPECT_EQ(model.colorScheme(), ColorScheme::dark);
}

// mcpCommand() gives nothing while quillory-mcp beside the executable is missing, a folder, or
// lacks the execute bit. Once executable, the command ends with its path in single quotes.
TEST(McpCommand, NamesTheServerBesideThisProgramQuotedForAShell) {
    ModelFixture fixture;
    AppModel& model = fixture.start();
    const auto folder = fixture.executable().parent_path();
    const auto server = folder / "quillory-mcp";
    EXPECT_EQ(model.mcpCommand(), std::nullopt) << "not there";

    std::filesystem::create_directories(server);
    EXPECT_EQ(model.mcpCommand(), std::nullopt) << "a folder";
    std::filesystem::remove(server);

    std::ofstream(server) << "#!/bin/sh\n";
    // Owner read and write only, so the file exists but has no execute permission.
    std::filesystem::permissions(server, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(model.mcpCommand(), std::nullopt) << "not executable";

    std::filesystem::permissions(server, std::filesystem::perms::owner_all);
    EXPECT_EQ(model.mcpCommand(), "claude mcp add quillory -- '" + QString::fromStdString(server.string()) + "'");
}

// The server sits in a folder whose name holds single quotes, a semicolon, a touch command, $HOME
// and backticks; a real /bin/sh then expands the quoted part of the command.
TEST(McpCommand, AQuoteInThePathCannotBreakOutOfTheCommand) {
    ModelFixture fixture;
    const auto hostile = fixture.folder.path() / "it's a 'trap'; touch pwned; echo '$HOME `id`";
    std::filesystem::create_directories(hostile);
    std::ofstream(hostile / "quillory-mcp") << "#!/bin/sh\n";
    std::filesystem::permissions(hostile / "quillory-mcp", std::filesystem::perms::owner_all);
    ModelServices services = fixture.services();
    // The executable path is swapped before the model is built so it looks beside the odd folder;
    // the model is built by hand, which is why settle(model) is called instead of start().
    services.executable = hostile / "quillory";
    AppModel model(std::move(services));
    fixture.settle(model);

    const auto command = model.mcpCommand();
    ASSERT_TRUE(command);
    const QString prefix = "claude mcp add quillory -- ";
    ASSERT_TRUE(command->startsWith(prefix)) << command->toStdString();
    // A shell given the pasted words hands the program exactly the path, and runs nothing else.
    QProcess shell;
    shell.setWorkingDirectory(QString::fromStdString(fixture.folder.path().string()));
    // printf prints each argument it receives on its own line, so a single output line equal to
    // the path shows the quoting produced one word with nothing expanded.
    shell.start("/bin/sh", {"-c", "printf '%s\\n' " + command->mid(prefix.size())});
    ASSERT_TRUE(shell.waitForFinished());
    EXPECT_EQ(QString::fromUtf8(shell.readAllStandardOutput()), QString::fromStdString((hostile / "quillory-mcp").string()) + "\n");
    // The shell runs in the fixture folder, so a touch that escaped the quotes would have created
    // pwned here.
    EXPECT_FALSE(std::filesystem::exists(fixture.folder.path() / "pwned"));
}

// A normal start names the folder Library and shows 0 KB. A demo run names it Quillory. A library
// that fails to open keeps the same texts. The display lists hold one entry per Qt screen, with
// the primary screen's connector first and a non-empty first name.
TEST(SmallTexts, LibraryFolderStorageAndDisplays) {
    {
        ModelFixture fixture;
        AppModel& model = fixture.start();
        ASSERT_TRUE(model.store());
        EXPECT_EQ(model.libraryFolder(), "Library");
        EXPECT_EQ(model.storageLabel(), "0 KB");
    }
    {
        ModelFixture fixture;
        EXPECT_EQ(fixture.start({"--demo"}).libraryFolder(), "Quillory");
    }
    {
        // A library that cannot be opened is still named.
        ModelFixture fixture;
        // A plain file at the library path makes opening the store fail.
        std::ofstream(fixture.library()) << "not a folder";
        AppModel& model = fixture.start();
        EXPECT_FALSE(model.store());
        EXPECT_EQ(model.libraryFolder(), "Library");
        EXPECT_EQ(model.storageLabel(), "0 KB");
    }
    ModelFixture fixture;
    AppModel& model = fixture.start();
    const QStringList names = model.displayNames();
    ASSERT_EQ(names.size(), QGuiApplication::screens().size());
    ASSERT_EQ(model.displayConnectors().size(), names.size());
    EXPECT_EQ(model.displayConnectors().first(), QGuiApplication::primaryScreen()->name());
    EXPECT_FALSE(names.first().isEmpty());
}

// displayName trims spaces around the monitor's model text. Without one, eDP and LVDS connectors
// read as built-in, and other connectors show as they are. With neither, the name is a one-based
// number from the position, so position 2 gives Display 3.
TEST(DisplayNames, NameTheMonitorAsTheOwnerKnowsIt) {
    struct Case {
        const char* model;
        const char* connector;
        int position;
        const char* name;
    };
    const Case cases[] = {
        {"DELL U2720Q", "DP-2", 1, "DELL U2720Q"},
        {"  LG HDR 4K ", "HDMI-1", 1, "LG HDR 4K"},
        {"", "eDP-1", 0, "Built-in display"},
        {"", "LVDS1", 0, "Built-in display"},
        {"", "HDMI-1", 1, "HDMI-1"},
        {"", "", 2, "Display 3"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AppModel::displayName(QString::fromLatin1(c.model), QString::fromLatin1(c.connector), c.position),
                  QString::fromLatin1(c.name))
            << c.connector;
}
