/*
 * Checks what the tray shows and does: TrayMenu's items in each recording state, its disabled
 * leading lines saying why recording cannot start, its breaking of long text into short lines, and
 * its actions reaching the model and the three callbacks. It also covers TimedPause's order of
 * stopping, storing and showing, the symbol and tooltip TrayItem picks from the model's state, and
 * a picture of the symbols on light and dark panels. The helpers read a menu as its owner sees it:
 * items lists the visible top-level entries with their drawn titles, find searches submenus too,
 * and Menu starts a model with a TrayMenu whose callbacks count.
 */
#include "app/model/app_model.h"
#include "app/shell/application_commands.h"
#include "app/shell/timed_pause.h"
#include "app/shell/tray_item.h"
#include "app/shell/tray_menu.h"
#include "app_model_recording/recording_probe.h"
#include "core/time/local_calendar.h"
#include "support/app/library_trouble.h"
#include "support/app/model_fixture.h"
#include "support/scratch.h"
#include "support/view_harness.h"

#include "shell_support.h"

#include <gtest/gtest.h>

#include <functional>

#include <QAction>
#include <QDir>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>

namespace quillory {
namespace {

using testing::ModelFixture;

// A visible item as the owner reads it: its title (a divider is "—") and whether it works.
struct Item {
    QString title;
    bool enabled = true;
    // Defaulted equality compares title and enabled, so a table of expected items checks both at
    // once.
    bool operator==(const Item&) const = default;
};

// Lets googletest print an Item in a failed comparison.
void PrintTo(const Item& item, std::ostream* out) {
    *out << '"' << item.title.toStdString() << '"' << (item.enabled ? "" : " (disabled)");
}

// Only the menu's own visible actions are listed; a submenu shows as its single title and is read
// through its own menu.
std::vector<Item> items(const QMenu& menu) {
    std::vector<Item> shown;
    for (QAction* action : menu.actions()) {
        if (!action->isVisible()) continue;
        // As the menu draws it: "&&" is an ampersand, a single "&" marks a mnemonic.
        QString title = action->text();
        // The placeholder saves doubled ampersands while single ones go: "disk full && more" reads
        // "disk full & more", and "&Open" reads "Open".
        title.replace(QLatin1String("&&"), QLatin1String("\x01")).remove(QLatin1Char('&')).replace(QLatin1Char('\x01'), QLatin1Char('&'));
        shown.push_back({action->isSeparator() ? QStringLiteral("—") : title, action->isEnabled()});
    }
    return shown;
}

// Depth first through submenus, comparing the raw text with any ampersands; a submenu is searched
// even when its own action is hidden, and the first match wins.
QAction* find(const QMenu& menu, const QString& title) {
    for (QAction* action : menu.actions()) {
        if (action->isVisible() && action->text() == title) return action;
        if (QMenu* submenu = action->menu()) {
            if (QAction* inner = find(*submenu, title)) return inner;
        }
    }
    return nullptr;
}

// Built in order: fixture, then model from fixture.start, then the counters, and tray last so its
// callbacks capture a fully built Menu.
struct Menu {
    explicit Menu(const QStringList& arguments = {}) : model(fixture.start(arguments)) {}

    void record() {
        model.toggleRecording();
        fixture.settle();
        ASSERT_TRUE(model.isRecording());
    }
    // Settles after the trigger so the model's reaction is in place for the next check.
    void choose(const QString& title) {
        QAction* action = find(*tray.menu(), title);
        ASSERT_NE(action, nullptr) << title.toStdString();
        action->trigger();
        fixture.settle();
    }

    ModelFixture fixture;
    AppModel& model;
    int opened = 0;
    int settingsOpened = 0;
    int quits = 0;
    // The callbacks go in the order open, settings, quit, which the actions test reads through the
    // three counters.
    TrayMenu tray{model, {[this] { ++opened; }, [this] { ++settingsOpened; }, [this] { ++quits; }}};
};

const Item exclude{"Exclude the App in Front"};
const Item open{"Open Quillory"};
const Item settings{"Settings…"};
const Item divider{"—"};
const Item quit{"Quit Quillory"};

TEST(TrayMenu, ItsItemsFollowTheRecordingState) {
    {
        SCOPED_TRACE("off");
        Menu menu;
        // Off: the status line and Capture Now are disabled, and Pause For is absent.
        EXPECT_EQ(items(*menu.tray.menu()),
                  (std::vector<Item>{{"Recording is off", false}, {"Start Recording"}, {"Capture Now", false}, exclude, open,
                                     settings, divider, quit}));
    }
    {
        SCOPED_TRACE("recording");
        Menu menu;
        menu.record();
        const std::vector<Item> shown = items(*menu.tray.menu());
        // The status line plus eight items; the status text varies, so it is checked against
        // model.status.
        ASSERT_EQ(shown.size(), 9u);
        EXPECT_EQ(shown[0].enabled, false) << "the status line";
        EXPECT_EQ(shown[0].title, menu.model.status());
        EXPECT_EQ(std::vector<Item>(shown.begin() + 1, shown.end()),
                  (std::vector<Item>{{"Pause Recording"}, {"Pause For"}, {"Capture Now"}, exclude, open, settings, divider, quit}));
        const QMenu* pauseFor = find(*menu.tray.menu(), "Pause For")->menu();
        ASSERT_NE(pauseFor, nullptr);
        EXPECT_EQ(items(*pauseFor), (std::vector<Item>{{"15 minutes"}, {"1 hour"}, {"until morning"}}));
    }
    {
        SCOPED_TRACE("a timed pause");
        Menu menu;
        menu.record();
        // Found inside the Pause For submenu by find's submenu search.
        menu.choose("1 hour");
        const std::vector<Item> shown = items(*menu.tray.menu());
        ASSERT_FALSE(shown.empty());
        EXPECT_TRUE(shown[0].title.startsWith("Paused until ")) << shown[0].title.toStdString();
        EXPECT_EQ(std::vector<Item>(shown.begin() + 1, shown.end()),
                  (std::vector<Item>{{"Resume Recording"}, {"Cancel Timed Pause"}, {"Capture Now", false}, exclude, open,
                                     settings, divider, quit}));
    }
    {
        SCOPED_TRACE("demo mode with an error");
        Menu menu({"--demo"});
        // The single ampersand must come back as written, so the menu's text has to carry it
        // doubled; in demo mode Start Recording is disabled.
        menu.model.setErrorMessage(QStringLiteral("Could not delete history: disk full & more"));
        menu.fixture.settle();
        EXPECT_EQ(items(*menu.tray.menu()),
                  (std::vector<Item>{{menu.model.status(), false},
                                     {"Could not delete history: disk full & more", false},
                                     {"Start Recording", false},
                                     {"Capture Now", false},
                                     exclude,
                                     open,
                                     settings,
                                     divider,
                                     quit}));
    }
    {
        SCOPED_TRACE("an empty error still takes its line");
        Menu menu;
        menu.model.setErrorMessage(QString());
        EXPECT_EQ(items(*menu.tray.menu()).at(1), (Item{"", false}));
    }
}

// The texts of the disabled lines that lead the menu, up to its first other item.
QStringList leadingLines(const QMenu& menu) {
    // Stops at the first enabled item or at a disabled one ending in " Recording", so a disabled
    // Start Recording is not read as part of the reason.
    QStringList lines;
    for (const Item& item : items(menu)) {
        if (item.enabled || item.title.endsWith(QStringLiteral(" Recording"))) break;
        lines << item.title;
    }
    return lines;
}

// A text as the owner reads it off several lines: its words, one space between each.
QString read(const QString& text) { return text.simplified(); }

// Where recording cannot start, neither the tray nor the History menu offers it, and the tray
// says why on its first lines, whole, with what the owner can do about it (a tray cuts a long
// line off, so they are short), and in its tooltip briefly, as the window's sidebar does.
TEST(TrayMenu, WhereRecordingCannotStartItIsNotOfferedAndTheFirstLineSaysWhy) {
    for (const testing::CannotRecord& state : testing::statesWhereRecordingCannotStart()) {
        SCOPED_TRACE(state.name);
        ModelFixture fixture;
        AppModel& model = testing::startIn(fixture, state);
        TrayMenu menu(model, {});
        TrayItem item(model, menu);
        ApplicationCommands commands(model, {}, {});
        fixture.settle();

        const QStringList lines = leadingLines(*menu.menu());
        ASSERT_FALSE(lines.isEmpty());
        // Each line fits TrayMenu::lineWidth.
        for (const QString& line : lines) EXPECT_LE(line.size(), TrayMenu::lineWidth) << line.toStdString();
        const QString told = lines.join(QLatin1Char(' '));
        // The brief reason, with its last character dropped, must appear in the joined lines.
        QString brief = state.reason;
        brief.chop(1);
        EXPECT_TRUE(told.contains(brief)) << told.toStdString();
        // The whole reason comes from the history trouble when there is one, else from the screen;
        // collapsed to single spaces by read, it must end the joined lines.
        const std::optional<QString> whole =
            model.historyTrouble() ? model.whyHistoryIsUnavailable() : model.screenUnavailableReason();
        ASSERT_TRUE(whole.has_value());
        EXPECT_TRUE(told.endsWith(read(*whole))) << "the whole reason the window shows: " << told.toStdString();
        if (!state.instruction.isEmpty()) {
            // The instruction appears once, not repeated by both the brief and the whole reason.
            EXPECT_EQ(told.count(state.instruction), 1) << told.toStdString();
        }
        QAction* start = find(*menu.menu(), "Start Recording");
        ASSERT_NE(start, nullptr);
        EXPECT_FALSE(start->isEnabled());
        EXPECT_EQ(item.icon().toolTip(), QStringLiteral("Quillory\n") + state.reason);
        // The History menu's command keeps its start title but is disabled too.
        EXPECT_EQ(commands.recording()->text(), QStringLiteral("Start Recording"));
        EXPECT_FALSE(commands.recording()->isEnabled());
        menu.menu()->adjustSize();
        testing::snapshot(menu.menu(), QStringLiteral("tray_menu_cannot_record_%1")
                                           .arg(QString::fromLatin1(state.name).replace(QLatin1Char(' '), QLatin1Char('_'))));
    }
}

// A long text as the lines of a tray menu: broken between words, a word longer than a line
// after its slashes, each paragraph on lines of its own; nothing is lost and no line is longer
// than the width.
TEST(TrayMenu, ALongTextTakesShortLinesBrokenBetweenWords) {
    struct Case {
        const char* what;
        QString text;
        QStringList lines;
    };
    // Width 30 throughout: "History is unavailable. Put a" is 29 characters and " plain" would
    // make 35; the path breaks after the slash ending its first line at 27 characters; the 36
    // letters with no slash are cut after 30; an empty text gives one empty line.
    const Case cases[] = {
        {"short", "Recording is off", {"Recording is off"}},
        {"empty", "", {""}},
        {"words", "History is unavailable. Put a plain copy of the file in its place.",
         {"History is unavailable. Put a", "plain copy of the file in its", "place."}},
        {"a path", "See /home/ann/.local/share/Quillory/history.sqlite now",
         {"See /home/ann/.local/share/", "Quillory/history.sqlite now"}},
        {"a word with no slash", "abcdefghijklmnopqrstuvwxyzabcdefghij end", {"abcdefghijklmnopqrstuvwxyzabcd", "efghij end"}},
        {"paragraphs", "Recording is off.\nMissing: its screenshots.", {"Recording is off.", "Missing: its screenshots."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TrayMenu::lines(c.text, 30), c.lines);
    }
}

TEST(TrayMenu, ItsActionsReachTheModelAndTheApplication) {
    Menu menu;
    menu.record();
    // A 15 minute pause stops recording; Resume restarts it at once and clears the end.
    menu.choose("15 minutes");
    ASSERT_TRUE(menu.model.pausedUntil().has_value());
    menu.choose("Resume Recording");
    EXPECT_TRUE(menu.model.isRecording()) << "resumed at once";
    EXPECT_EQ(menu.model.pausedUntil(), std::nullopt);

    // Until morning, then cancelled: recording stays off and the end is cleared in the model and
    // in the settings.
    menu.choose("until morning");
    menu.choose("Cancel Timed Pause");
    EXPECT_FALSE(menu.model.isRecording());
    EXPECT_EQ(menu.model.pausedUntil(), std::nullopt);
    EXPECT_EQ(menu.model.status(), "Recording is off");
    EXPECT_FALSE(menu.fixture.settings->values.contains("pausedUntil"));

    menu.choose("Open Quillory");
    menu.choose("Settings…");
    menu.choose("Quit Quillory");
    // Each of the three actions reached its callback exactly once.
    EXPECT_EQ(menu.opened, 1);
    EXPECT_EQ(menu.settingsOpened, 1);
    EXPECT_EQ(menu.quits, 1);
}

// Stopping removes a stored end, so the end is stored after the stop; the pause it shows is
// the stored one.
TEST(TimedPause, StopsThenStoresItsEndThenShowsThePause) {
    // Ends count from the fixture's start time: 15 minutes is 900 seconds and one hour 3600; until
    // morning ends at 08:00 the next day, 23 hours after the 09:00 start.
    const double now = testing::utc(2026, 3, 5, 8);  // 09:00 in Berlin
    struct Case {
        PauseLength length;
        double end;
    };
    const Case cases[] = {
        {PauseLength::fifteenMinutes, now + 15 * 60},
        {PauseLength::oneHour, now + 3600},
        {PauseLength::untilMorning, testing::utc(2026, 3, 6, 7)},  // 08:00 the next morning
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(TimedPause::title(c.length).toStdString());
        ModelFixture fixture;
        AppModel& model = fixture.start();
        ASSERT_EQ(fixture.clock->now(), now);
        model.toggleRecording();
        fixture.settle();

        TimedPause::start(model, c.length);
        EXPECT_FALSE(model.isRecording());
        // Stored as a double under pausedUntil, equal to the model's end.
        EXPECT_EQ(fixture.settings->values["pausedUntil"].toDouble(), c.end);
        EXPECT_EQ(model.pausedUntil(), c.end);
        EXPECT_TRUE(model.status().startsWith("Paused until ")) << model.status().toStdString();

        if (c.length == PauseLength::fifteenMinutes) {
            // Advancing by exactly the length reaches the end, and recording resumes there.
            fixture.advance(c.end - now);
            EXPECT_TRUE(model.isRecording()) << "recording again at the end";
        }
    }
}

// With recording off there is nothing to pause: no end, no settings write, and the status stays
// off.
TEST(TimedPause, DoesNothingOnceRecordingHasStopped) {
    ModelFixture fixture;
    AppModel& model = fixture.start();
    const int changes = fixture.settings->changes;
    TimedPause::start(model, PauseLength::oneHour);
    EXPECT_EQ(model.pausedUntil(), std::nullopt);
    EXPECT_EQ(fixture.settings->changes, changes);
    EXPECT_EQ(model.status(), "Recording is off");
}

TEST(TraySymbol, LockBeforeRecordingBeforeStack) {
    struct Case {
        const char* what;
        bool recording;
        const QString status;
        const char* symbol;
    };
    // The lock wins only while recording; when off, the stack shows even with the skip still in
    // the status.
    const Case cases[] = {
        {"recording, a capture skipped for secure input", true, AppModel::secureInputSkipped(), "lock.circle"},
        {"recording", true, "Saved", "record.circle.fill"},
        {"off, the skip still in the status", false, AppModel::secureInputSkipped(), "rectangle.stack"},
        {"off", false, "Recording is off", "rectangle.stack"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ModelFixture fixture;
        AppModel& model = fixture.start();
        testing::RecordingProbe capture(model);
        if (c.recording) model.toggleRecording();
        fixture.settle();
        capture.setStatus(c.status);
        EXPECT_EQ(TrayItem::symbolName(model), c.symbol);
    }
}

// With the window closed, the tray tells what the window's status line tells: why recording
// did not start, say. Its menu leads with the same line.
TEST(TrayToolTip, CarriesTheStatusUnlessRecordingIsSimplyOff) {
    // Only the first sentence of this refusal reaches the tooltip, after "Recording did not start:
    // ".
    const std::string refused = "The Quillory extension for GNOME Shell refused this program. It answers only the "
                                "Quillory installed with it: start that one.";
    struct Case {
        const char* what;
        std::function<void(ModelFixture&, AppModel&)> act;
        QString tip;
    };
    const std::vector<Case> cases = {
        {"off", [](ModelFixture&, AppModel&) {}, "Quillory"},
        {"recording", [](ModelFixture&, AppModel& model) { model.toggleRecording(); },
         "Quillory\nWaiting for your next screen"},
        {"started from the tray, the desktop refusing",
         [&](ModelFixture& fixture, AppModel& model) {
             fixture.screen->setUnavailable(refused);
             model.toggleRecording();
         },
         "Quillory\nRecording did not start: The Quillory extension for GNOME Shell refused this program."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ModelFixture fixture;
        AppModel& model = fixture.start();
        testing::RecordingProbe capture(model);
        TrayMenu menu(model, {});
        TrayItem item(model, menu);
        c.act(fixture, model);
        fixture.settle();
        EXPECT_EQ(item.icon().toolTip(), c.tip);
        // The menu's disabled leading lines, joined, read as the model's status in each case.
        EXPECT_EQ(leadingLines(*menu.menu()).join(QLatin1Char(' ')), model.status());
    }
}

// The symbols as a tray shows them, on a light and a dark panel, at the sizes trays ask for:
// off, recording, and a capture skipped for secure input.
TEST(TraySymbol, APictureOfTheThreeOnEitherPanel) {
    const int sides[] = {16, 22, 32};
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        // Three states at three sizes each, 40 pixels apart after an 8 pixel margin: 368 wide; 48
        // high holds the largest side, 32.
        QImage picture(3 * 3 * 40 + 8, 48, QImage::Format_ARGB32);
        picture.fill(scheme == ColorScheme::dark ? QColor(0x24, 0x24, 0x24) : QColor(0xf0, 0xf0, 0xf0));
        QPainter painter(&picture);
        ModelFixture fixture;
        fixture.colorScheme->set(scheme);
        AppModel& model = fixture.start();
        testing::RecordingProbe capture(model);
        TrayMenu menu(model, {});
        TrayItem item(model, menu);
        int x = 8;
        // State 0 is off, 1 recording, 2 recording with a capture skipped for secure input.
        for (int state = 0; state < 3; ++state) {
            if (state == 1) model.toggleRecording();
            fixture.settle();
            if (state == 2) capture.setStatus(AppModel::secureInputSkipped());
            EXPECT_EQ(item.symbol(), (QStringList{"rectangle.stack", "record.circle.fill", "lock.circle"}[state]));
            for (const int side : sides) {
                const QPixmap drawn = item.icon().icon().pixmap(side, side);
                EXPECT_FALSE(drawn.isNull());
                // Centred vertically: a 16 pixel icon goes at 16, a 32 pixel one at 8.
                painter.drawPixmap(x, (picture.height() - side) / 2, drawn);
                x += 40;
            }
        }
        painter.end();
        const QString name = scheme == ColorScheme::dark ? "tray_symbols-dark.png" : "tray_symbols-light.png";
        QDir().mkpath(testing::snapshotFolder());
        EXPECT_TRUE(picture.save(testing::snapshotFolder() + "/" + name));
    }
}

}  // namespace
}  // namespace quillory
