// The Recording section: the cost note, the stepped sliders that show a setting without
// writing it, the rows that follow "Only save when the screen changes", and the displays.
#include "app/look/surfaces.h"
#include "app/look/switch.h"
#include "app/model/app_model.h"
#include "app/settings/display_list.h"
#include "app/settings/recording_section.h"
#include "app/settings/setting_slider.h"
#include "settings_fixture.h"
#include "support/app/model_fixture.h"

#include <QAccessible>
#include <QComboBox>

#include <cmath>

namespace quillory {
namespace {

using testing::ModelFixture;

// The tail of the cost note while only changed screens are saved. It begins at " GB." so that
// noteFor can put the counted sentence in front of it.
const QString skippingEnd =
    QStringLiteral(" GB. Most checks find a screen that has not moved and stop there, so a real day is a fraction of "
                   "that. Quillory pauses when your computer sleeps, the screen locks or your session becomes "
                   "inactive, and never captures itself.");
// The tail used while every check is saved. It has the same leading " GB." as the other tail, so
// both fit noteFor and both lose exactly that prefix under mid(4).
const QString savingEnd =
    QStringLiteral(" GB. Every check is being saved, because saving only on change is turned off. Quillory pauses "
                   "when your computer sleeps, the screen locks or your session becomes inactive, and never captures "
                   "itself.");

// Builds the full expected note. The figures go in as given text, so an expected value carries its
// thousands separator exactly as written, for example "2,880".
QString noteFor(const char* screenshots, const char* gigabytes, const QString& end) {
    return QStringLiteral("Still images, without audio. Over an eight-hour day that is at most %1 screenshots and %2")
               .arg(QLatin1String(screenshots), QLatin1String(gigabytes)) +
           end;
}

// An eight-hour day is 28,800 seconds. At 30 s that gives 960 shots, which at 0.4 MB each is 384
// MB, or 0.375 GB, shown as 0.4. At 43 s it gives 669.8 shots, rounded to 670, which is 268 MB, or
// about 0.26 GB, shown as 0.3.
TEST(CheckingNote, CountsAnEightHourDay) {
    struct Case {
        double interval;
        const char* screenshots;
        const char* gigabytes;
    };
    // 0.4 MB a screenshot, 1024 MB a GB. At 1, 5 and 45 seconds the gigabytes lie exactly
    // halfway between two tenths (11.25, 2.25, 0.25): the even tenth is shown.
    const Case cases[] = {
        {30, "960", "0.4"},       {10, "2,880", "1.1"}, {600, "48", "0.0"},
        {1, "28,800", "11.2"},    {5, "5,760", "2.2"},  {45, "640", "0.2"},
        {0.5, "28,800", "11.2"},  // below a second counts as a second
        {std::nan(""), "28,800", "11.2"},
        {43, "670", "0.3"},       // 669.8 screenshots round to 670
    };
    // Every case here is in skipping mode. Streaming the interval names the failing case, which
    // matters because NaN and 0.5 both expect the one-second counts.
    for (const Case& c : cases)
        EXPECT_EQ(RecordingSection::checkingNote(c.interval, true), noteFor(c.screenshots, c.gigabytes, skippingEnd))
            << c.interval;
    // The counts do not depend on the skip flag: 30 s gives 960 and 0.4 either way, and only the
    // closing sentences change.
    EXPECT_EQ(RecordingSection::checkingNote(30, false), noteFor("960", "0.4", savingEnd));
}

TEST(ChangeNote, ExplainsEachMode) {
    const QString anyChange =
        QStringLiteral("A cursor blinking or the clock ticking counts. Nothing that appears on your screen is missed.");
    EXPECT_EQ(RecordingSection::changeNote(QStringLiteral("any")), anyChange);
    // "sometimes" has no wording of its own and gets the any-change text, the same text the
    // section shows for a stored mode its picker lacks.
    EXPECT_EQ(RecordingSection::changeNote(QStringLiteral("sometimes")), anyChange);
    EXPECT_EQ(RecordingSection::changeNote(QStringLiteral("obvious")),
              QStringLiteral("Only a clear change to the screen. Small edits, including a corrected word, will not be saved."));
    // Only the opening words of the flicker note are pinned, so the rest of it can be reworded
    // without failing here.
    EXPECT_TRUE(RecordingSection::changeNote(QStringLiteral("flicker")).startsWith(QStringLiteral("Learns where a caret")));
}

class RecordingSectionTest : public testing::ViewTest {
protected:
    // Each test gets a fresh fixture. Settings values written before start() are what the model
    // reads when it starts.
    ModelFixture fixture_;
};

TEST_F(RecordingSectionTest, AStoredValueOffTheListShowsAtTheNearestStepWithoutBeingWrittenBack) {
    // 25 seconds and 12.5 minutes both lie off the sliders' step lists.
    fixture_.settings->values["interval"] = QStringLiteral("25");
    fixture_.settings->values["unchangedRefreshMinutes"] = QStringLiteral("12.5");
    AppModel& model = fixture_.start();
    // Counted after start(), so only writes caused by the section or the announcements would
    // change the count.
    const int writes = fixture_.settings->changes;
    RecordingSection section(model);
    // Every change the model announces shows the values again; none of them writes.
    Q_EMIT model.changed();
    Q_EMIT model.changed();

    EXPECT_EQ(section.intervalSlider()->value(), 6);  // the position of 20
    // The row and the slider's spoken text show the stored 25, not the 20 that the slider's
    // position stands for.
    EXPECT_EQ(section.intervalRow()->value(), QStringLiteral("25 seconds"));
    EXPECT_EQ(section.intervalSlider()->valueText(), QStringLiteral("25 seconds"));
    EXPECT_EQ(section.refreshSlider()->value(), 1);  // 10 minutes
    // The row reads "12 minutes" for 12.5, while the slider sits at the 10-minute step.
    EXPECT_EQ(section.refreshRow()->value(), QStringLiteral("12 minutes"));
    EXPECT_EQ(model.interval(), 25);
    EXPECT_EQ(model.unchangedRefreshMinutes(), 12.5);
    // The model still holds the off-list values and the write counter is unchanged, so showing
    // never normalised them.
    EXPECT_EQ(fixture_.settings->changes, writes);

    // The owner's move takes the list's entry.
    testing::moveSlider(section.intervalSlider(), 8);
    EXPECT_EQ(model.interval(), 45);
    EXPECT_EQ(fixture_.settings->values["interval"].toDouble(), 45);
    EXPECT_EQ(section.intervalRow()->value(), QStringLiteral("45 seconds"));
    // Position 4 of the refresh list is 60 minutes, which the row words as "1 hour".
    testing::moveSlider(section.refreshSlider(), 4);
    EXPECT_EQ(model.unchangedRefreshMinutes(), 60);
    EXPECT_EQ(section.refreshRow()->value(), QStringLiteral("1 hour"));
}

TEST_F(RecordingSectionTest, QualityReadsAsAPercentage) {
    fixture_.settings->values["imageQuality"] = QStringLiteral("0.78");
    AppModel& model = fixture_.start();
    RecordingSection section(model);
    EXPECT_EQ(section.qualityRow()->value(), QStringLiteral("78%"));
    EXPECT_EQ(section.qualitySlider()->valueText(), QStringLiteral("78 percent"));
    // The slider's accessible interface is read as a screen reader would see it.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(section.qualitySlider());
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Slider);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Image quality"));
    EXPECT_EQ(accessible->text(QAccessible::Value), QStringLiteral("78 percent"));
    // The bus reads the number shown, not the slider's position (780), and the words as the
    // description, since the value interface carries numbers only.
    EXPECT_EQ(accessible->text(QAccessible::Description), QStringLiteral("78 percent"));
    QAccessibleValueInterface* value = accessible->valueInterface();
    ASSERT_NE(value, nullptr);
    // The value interface speaks in percent, with a step of 1 and a maximum no higher than 100,
    // even though the slider's own range is in thousandths.
    EXPECT_DOUBLE_EQ(value->currentValue().toDouble(), 78);
    EXPECT_DOUBLE_EQ(value->minimumStepSize().toDouble(), 1);
    EXPECT_LE(value->maximumValue().toDouble(), 100);
    // Setting 65 through accessibility stores 0.65, so the value written is the percent divided by
    // 100.
    value->setCurrentValue(65);
    EXPECT_DOUBLE_EQ(model.imageQuality(), 0.65);

    // Position 884 stores 0.884 exactly, while the row and the spoken text round to a whole
    // percent: 88.4 becomes 88.
    testing::moveSlider(section.qualitySlider(), 884);
    EXPECT_DOUBLE_EQ(model.imageQuality(), 0.884);
    EXPECT_EQ(section.qualityRow()->value(), QStringLiteral("88%"));
    EXPECT_EQ(section.qualitySlider()->valueText(), QStringLiteral("88 percent"));
}

TEST_F(RecordingSectionTest, SavingEveryCheckHidesTheChangeRowsAndSaysSo) {
    AppModel& model = fixture_.start();
    RecordingSection section(model);
    // isVisible() is true only once the section itself is shown. Without this call, every row
    // would read as hidden.
    section.show();
    // The fixture's model starts out skipping unchanged screens.
    ASSERT_TRUE(model.skipsUnchangedScreens());
    EXPECT_TRUE(section.changeRow()->isVisible());
    EXPECT_TRUE(section.refreshRow()->isVisible());
    // mid(4) drops " GB.", so only the sentences after the figure are compared and the gigabyte
    // number does not matter here.
    EXPECT_TRUE(section.checkingPanel()->noteLabel()->text().endsWith(skippingEnd.mid(4)));

    // Turning the switch off hides both change rows and swaps the note to the saving tail.
    section.changesSwitch()->click();
    EXPECT_FALSE(model.skipsUnchangedScreens());
    EXPECT_FALSE(section.changeRow()->isVisible());
    EXPECT_FALSE(section.refreshRow()->isVisible());
    EXPECT_TRUE(section.checkingPanel()->noteLabel()->text().endsWith(savingEnd.mid(4)));

    // Turning it back on shows the change row again.
    section.changesSwitch()->click();
    EXPECT_TRUE(section.changeRow()->isVisible());
}

TEST_F(RecordingSectionTest, ThePickerChoosesTheChangeModeAndItsNoteFollows) {
    AppModel& model = fixture_.start();
    RecordingSection section(model);
    QComboBox* picker = section.changePicker();
    ASSERT_EQ(picker->count(), 3);
    EXPECT_EQ(picker->itemText(0), QStringLiteral("Any change"));
    EXPECT_EQ(picker->itemText(1), QStringLiteral("Ignore what moves on its own"));
    EXPECT_EQ(picker->itemText(2), QStringLiteral("Only obvious changes"));
    // With no stored mode the picker starts at index 1, the "flicker" mode.
    EXPECT_EQ(picker->currentIndex(), 1);  // "flicker"

    // Emitting activated imitates the owner's pick. A programmatic setCurrentIndex would not emit
    // this signal.
    Q_EMIT picker->activated(2);
    EXPECT_EQ(model.changeMode(), QStringLiteral("obvious"));
    // The row's subtitle follows the newly chosen mode.
    EXPECT_EQ(section.changeRow()->subtitleLabel()->text(), RecordingSection::changeNote(QStringLiteral("obvious")));
}

TEST_F(RecordingSectionTest, AModeThePickerDoesNotKnowShowsNoChoiceAndTheNoteOfAnyChange) {
    fixture_.settings->values["changeMode"] = QStringLiteral("sometimes");
    RecordingSection section(fixture_.start());
    // A stored mode that is not among the picker's three entries selects nothing (-1), and the
    // subtitle falls back to the any-change note.
    EXPECT_EQ(section.changePicker()->currentIndex(), -1);
    EXPECT_EQ(section.changeRow()->subtitleLabel()->text(), RecordingSection::changeNote(QStringLiteral("any")));
}

TEST_F(RecordingSectionTest, TheAppSwitchSwitchFollowsTheModel) {
    AppModel& model = fixture_.start();
    RecordingSection section(model);
    const bool at = model.capturesOnAppSwitch();
    // Checked both ways: a click writes to the model, and a change made in the model moves the
    // switch.
    EXPECT_EQ(section.appSwitchSwitch()->isChecked(), at);
    section.appSwitchSwitch()->click();
    EXPECT_EQ(model.capturesOnAppSwitch(), !at);
    model.setCapturesOnAppSwitch(at);
    EXPECT_EQ(section.appSwitchSwitch()->isChecked(), at);
}

// Each display is 1920 by 1080 at y 0, so x values of 0, 1920 and 3840 place three displays side
// by side.
ScreenDisplay display(std::uint32_t id, const char* name, double x, bool primary = false) {
    return ScreenDisplay{id, name, ScreenRect{x, 0, 1920, 1080}, primary};
}

// A front window 600 tall at y 100, 800 wide unless a width is given.
ScreenWindow windowAt(double x, double width = 800) {
    ScreenWindow window;
    window.frame = ScreenRect{x, 100, width, 600};
    return window;
}

TEST(DisplayList, TheDisplayHoldingTheFrontWindowIsCaptured) {
    const QStringList connectors = {QStringLiteral("eDP-1"), QStringLiteral("HDMI-1"), QStringLiteral("DP-2")};
    const std::vector<ScreenDisplay> displays = {display(1, "eDP-1", 0, true), display(2, "HDMI-1", 1920),
                                                 display(3, "DP-2", 3840)};
    struct Case {
        const char* what;
        std::vector<ScreenDisplay> displays;
        std::optional<ScreenWindow> front;
        int captured;
    };
    const Case cases[] = {
        {"on the second display", displays, windowAt(2000), 1},
        {"on the third", displays, windowAt(4000), 2},
        {"mostly on the second", displays, windowAt(1800, 800), 1},
        {"no front window", displays, std::nullopt, 0},
        {"on no display", displays, windowAt(9000), 0},
        // Names the desktop does not share with the screen: by the display's place.
        {"unnamed displays", {display(1, "A", 0), display(2, "B", 1920), display(3, "C", 3840)}, windowAt(4000), 2},
        {"no displays read", {}, windowAt(2000), 0},
    };
    // The result is a position in the connector list, which falls back to 0 when no display can be
    // chosen.
    for (const Case& c : cases) EXPECT_EQ(DisplayList::capturedPosition(connectors, c.displays, c.front), c.captured) << c.what;
}

TEST(DisplayList, MarksOneDisplayCapturedAndWarnsOfTheOthers) {
    DisplayList list;
    // Three names with index 1 captured. Each name gets a Note, with a divider between neighbours,
    // so 3 names give 2 dividers.
    list.setDisplays({QStringLiteral("eDP-1"), QStringLiteral("HDMI-1"), QStringLiteral("DP-2")}, 1);
    const QList<Note*> notes = list.findChildren<Note*>();
    ASSERT_EQ(notes.size(), 3);
    EXPECT_EQ(list.findChildren<RowDivider*>().size(), 2);
    EXPECT_EQ(notes[0]->trailingLabel()->text(), QStringLiteral("Not captured"));
    EXPECT_EQ(notes[1]->trailingLabel()->text(), QStringLiteral("Captured"));
    EXPECT_EQ(notes[1]->textLabel()->text(), QStringLiteral("HDMI-1"));
    EXPECT_EQ(notes[2]->trailingLabel()->text(), QStringLiteral("Not captured"));
}

TEST_F(RecordingSectionTest, OneDisplayHasNoNoteAndIsCaptured) {
    AppModel& model = fixture_.start();
    RecordingSection section(model);
    // The fixture's model reports a single display.
    ASSERT_EQ(model.displayNames().size(), 1);
    // The check holds whether the panel has no note label at all or has one hidden within the
    // section.
    EXPECT_FALSE(section.displaysPanel()->noteLabel() && section.displaysPanel()->noteLabel()->isVisibleTo(&section));
    EXPECT_EQ(section.displayList()->names(), model.displayNames());
    EXPECT_EQ(section.displayList()->captured(), 0);
}

}  // namespace
}  // namespace quillory
