// The Privacy section: the excluded applications' rows and their lookup, the address switch,
// the note on browsers that declined, and how the library is protected.
#include "app/look/label.h"
#include "app/look/surfaces.h"
#include "app/look/switch.h"
#include "app/look/symbols.h"
#include "app/model/app_model.h"
#include "app/settings/excluded_app_lookup.h"
#include "app/settings/excluded_app_row.h"
#include "app/settings/privacy_section.h"
#include "settings_fixture.h"
#include "support/app/model_fixture.h"
#include "support/event_loop.h"

#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QTextLayout>

#include <algorithm>
#include <atomic>
#include <fstream>

namespace quillory {
namespace {

using Found = ExcludedAppLookup::Found;
using testing::ModelFixture;

// Installed: two applications; every question is counted.
std::shared_ptr<ExcludedAppLookup> lookupCounting(std::atomic<int>& asked) {
    // asked is captured by reference, so the counter must outlive the lookup. Only these two ids
    // count as installed. Each is found with an empty icon and with its own id as the id.
    return std::make_shared<ExcludedAppLookup>([&asked](const QString& bundle) -> std::optional<Found> {
        ++asked;
        if (bundle == QLatin1String("org.keepassxc.KeePassXC")) return Found{QStringLiteral("KeePassXC"), QString(), bundle};
        if (bundle == QLatin1String("bitwarden")) return Found{QStringLiteral("bitwarden"), QString(), bundle};
        return std::nullopt;
    });
}

// known reports an id that was never asked as empty. It reports an id that was asked and found
// missing as an empty inner result.
TEST(ExcludedAppLookup, AsksOncePerIdAndKeepsMissesToo) {
    std::atomic<int> asked = 0;
    const auto lookup = lookupCounting(asked);
    // Before any find, known holds nothing, even for an installed id.
    EXPECT_EQ(lookup->known(QStringLiteral("bitwarden")), std::nullopt);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(lookup->find(QStringLiteral("org.keepassxc.KeePassXC")), Found({QStringLiteral("KeePassXC"), QString(), QStringLiteral("org.keepassxc.KeePassXC")}));
        EXPECT_EQ(lookup->find(QStringLiteral("com.example.Gone")), std::nullopt);
    }
    // Three rounds of two finds ask the function only twice: both the hit and the miss are kept
    // after the first ask.
    EXPECT_EQ(asked, 2);
    ASSERT_TRUE(lookup->known(QStringLiteral("com.example.Gone")));
    EXPECT_EQ(*lookup->known(QStringLiteral("com.example.Gone")), std::nullopt);
}

TEST(ExcludedAppLookup, TheDesktopsEntriesNameInstalledApplications) {
    testing::TempFolder folder;
    std::filesystem::create_directories(folder.path() / "applications");
    std::ofstream(folder.path() / "applications/org.example.Notes.desktop")
        << "[Desktop Entry]\nType=Application\nName=Notes\nIcon=accessories-text-editor\nExec=notes\n";
    // As Debian installs KeePassXC: its windows give the class "keepassxc".
    std::ofstream(folder.path() / "applications/org.keepassxc.KeePassXC.desktop")
        << "[Desktop Entry]\nType=Application\nName=KeePassXC\nIcon=keepassxc\nExec=keepassxc %f\n"
           "StartupWMClass=keepassxc\n";
    // XDG_DATA_HOME points to the temporary folder, and XDG_DATA_DIRS points to a folder that does
    // not exist. Only the two entries written above can be found.
    testing::ScopedEnvironment data("XDG_DATA_HOME", folder.path().string());
    testing::ScopedEnvironment dirs("XDG_DATA_DIRS", (folder.path() / "none").string());
    ExcludedAppLookup& lookup = *ExcludedAppLookup::shared();
    // Found holds the name, then the icon, then the desktop-file id.
    const Found notes{QStringLiteral("Notes"), QStringLiteral("accessories-text-editor"), QStringLiteral("org.example.Notes")};
    const Found keepass{QStringLiteral("KeePassXC"), QStringLiteral("keepassxc"), QStringLiteral("org.keepassxc.KeePassXC")};
    // Notes is found both by "notes" and by its full desktop-file id.
    EXPECT_EQ(lookup.find(QStringLiteral("notes")), notes);
    EXPECT_EQ(lookup.find(QStringLiteral("org.example.Notes")), notes);
    EXPECT_EQ(lookup.find(QStringLiteral("org.keepassxc.KeePassXC")), keepass);
    // KeePassXC is also found by its StartupWMClass, "keepassxc".
    EXPECT_EQ(lookup.find(QStringLiteral("keepassxc")), keepass);
    EXPECT_EQ(lookup.find(QStringLiteral("org.example.Missing")), std::nullopt);
}

class PrivacySectionTest : public testing::ViewTest {
protected:
    // The excluded list is written into the settings before the model starts. The old section is
    // destroyed before a new one is built, and the helper waits until every row's lookup has
    // answered.
    PrivacySection& section(const QStringList& excluded) {
        fixture_.settings->values["excludedBundles"] = excluded;
        section_.reset();
        section_ = std::make_unique<PrivacySection>(fixture_.start(), lookupCounting(asked_));
        answered();
        return *section_;
    }

    // Waits for every row's lookup.
    void answered() {
        // Rows are answered through the event loop, so it is spun until every row reports an
        // answer; a timeout fails the assertion.
        ASSERT_TRUE(testing::spinUntil([this] {
            const auto& rows = section_->excludedRows();
            return std::all_of(rows.begin(), rows.end(), [](ExcludedAppRow* row) { return row->isAnswered(); });
        }));
    }

    // The kinds of the excluded panel's rows, top to bottom: "app", "divider", "add".
    QStringList structure() {
        QStringList kinds;
        QWidget* card = section_->excludedPanel()->card();
        for (QWidget* child : card->findChildren<QWidget*>()) {
            // Widgets hidden within the card are skipped, so rows that are present but hidden do
            // not count.
            if (!child->isVisibleTo(card)) continue;
            if (qobject_cast<ExcludedAppRow*>(child)) kinds << QStringLiteral("app");
            if (qobject_cast<RowDivider*>(child)) kinds << QStringLiteral("divider");
            if (qobject_cast<Row*>(child)) kinds << QStringLiteral("add");
        }
        return kinds;
    }

    ModelFixture fixture_;
    // One counter is shared by every section this fixture builds, including the demo section built
    // in the address switch test.
    std::atomic<int> asked_ = 0;
    std::unique_ptr<PrivacySection> section_;
};

TEST_F(PrivacySectionTest, RowsAreSeparatedAndTheAddRowComesLast) {
    struct Case {
        QStringList excluded;
        QStringList structure;
    };
    // With no apps, the card holds only the add row. Otherwise each app row is followed by a
    // divider, and the add row comes last.
    const Case cases[] = {
        {{}, {"add"}},
        {{"bitwarden"}, {"app", "divider", "add"}},
        {{"bitwarden", "org.keepassxc.KeePassXC"}, {"app", "divider", "app", "divider", "add"}},
    };
    for (const Case& c : cases) {
        section(c.excluded);
        section_->show();
        EXPECT_EQ(structure(), c.structure) << c.excluded.join(',').toStdString();
    }
}

TEST_F(PrivacySectionTest, ARowShowsTheNameAndIdOrSaysTheApplicationIsNotInstalled) {
    // The three ids are: installed under a different name, installed under a name equal to its id,
    // and not installed.
    section({QStringLiteral("org.keepassxc.KeePassXC"), QStringLiteral("bitwarden"), QStringLiteral("com.example.Gone")});
    section_->show();
    const auto& rows = section_->excludedRows();
    ASSERT_EQ(rows.size(), 3u);

    EXPECT_EQ(rows[0]->nameLabel()->text(), QStringLiteral("KeePassXC"));
    // Colors are compared by the address of their Palette role.
    EXPECT_EQ(rows[0]->nameLabel()->color(), &Palette::primary);
    EXPECT_TRUE(rows[0]->bundleLabel()->isVisible());
    EXPECT_EQ(rows[0]->bundleLabel()->text(), QStringLiteral("org.keepassxc.KeePassXC"));
    EXPECT_FALSE(rows[0]->notInstalledLabel()->isVisible());
    EXPECT_EQ(rows[0]->removeButton()->toolTip(), QStringLiteral("Stop excluding KeePassXC"));

    // A name equal to the id: one line.
    EXPECT_FALSE(rows[1]->bundleLabel()->isVisible());
    EXPECT_FALSE(rows[1]->notInstalledLabel()->isVisible());

    EXPECT_EQ(rows[2]->nameLabel()->accessibleName(), QStringLiteral("com.example.Gone"));
    // A missing app's name carries zero-width spaces, so it can wrap after its dots, while its
    // accessible name is the plain id.
    EXPECT_EQ(rows[2]->nameLabel()->text().remove(QChar(0x200B)), QStringLiteral("com.example.Gone")) << "wraps after its dots";
    EXPECT_EQ(rows[2]->nameLabel()->color(), &Palette::secondary);
    EXPECT_TRUE(rows[2]->notInstalledLabel()->isVisible());
    EXPECT_FALSE(rows[2]->iconView()->hasIcon());
    EXPECT_EQ(rows[2]->removeButton()->accessibleName(), QStringLiteral("Stop excluding com.example.Gone"));
}

// The default exclusions name KeePassXC twice, by its desktop-file id and by its window
// class: where it is installed, it is one row that stands for both.
TEST_F(PrivacySectionTest, IdsThatNameOneInstalledApplicationAreOneRow) {
    // The lookup maps two ids to the same Found, whose id is org.keepassxc.KeePassXC.
    const auto lookup = std::make_shared<ExcludedAppLookup>([](const QString& bundle) -> std::optional<Found> {
        const Found keepass{QStringLiteral("KeePassXC"), QString(), QStringLiteral("org.keepassxc.KeePassXC")};
        if (bundle == QLatin1String("org.keepassxc.KeePassXC") || bundle == QLatin1String("keepassxc")) return keepass;
        if (bundle == QLatin1String("bitwarden")) return Found{QStringLiteral("Bitwarden"), QString(), bundle};
        return std::nullopt;
    });
    const QStringList excluded = {QStringLiteral("keepassxc"), QStringLiteral("com.example.Gone"),
                                  QStringLiteral("org.keepassxc.KeePassXC"), QStringLiteral("bitwarden")};
    fixture_.settings->values["excludedBundles"] = excluded;
    section_ = std::make_unique<PrivacySection>(fixture_.start(), lookup);
    answered();
    section_->show();
    // Four ids give three visible app rows, because the second KeePassXC id is folded into the
    // first row.
    EXPECT_EQ(structure(), QStringList({"app", "divider", "app", "divider", "app", "divider", "add"}));

    const auto& rows = section_->excludedRows();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_TRUE(rows[0]->isVisible());
    EXPECT_EQ(rows[0]->nameLabel()->text(), QStringLiteral("KeePassXC"));
    // The merged row lists both ids, in the order they appear in the excluded list.
    EXPECT_EQ(rows[0]->bundleLabel()->text(), QStringLiteral("keepassxc, org.keepassxc.KeePassXC"));
    EXPECT_FALSE(rows[0]->notInstalledLabel()->isVisible());
    EXPECT_TRUE(rows[1]->notInstalledLabel()->isVisible());
    EXPECT_FALSE(rows[2]->isVisible()) << "KeePassXC is shown once";
    EXPECT_EQ(rows[3]->nameLabel()->text(), QStringLiteral("Bitwarden"));
    EXPECT_EQ(rows[3]->bundleLabel()->text(), QStringLiteral("bitwarden"));

    AppModel& model = section_->model();
    // Removing the merged row removes both of its ids and keeps the other ids in their order.
    rows[0]->removeButton()->click();
    EXPECT_EQ(model.excludedBundles(), QStringList({QStringLiteral("com.example.Gone"), QStringLiteral("bitwarden")}));
}

TEST_F(PrivacySectionTest, RemovingAnApplicationRemovesEveryEntryOfItAndKeepsTheOrder) {
    AppModel* model = nullptr;
    // a.one appears twice, and row 2 is its second entry. Its click removes both entries and
    // writes the result back to the settings.
    section({QStringLiteral("a.one"), QStringLiteral("b.two"), QStringLiteral("a.one"), QStringLiteral("c.three")});
    model = &section_->model();
    section_->excludedRows()[2]->removeButton()->click();
    EXPECT_EQ(model->excludedBundles(), QStringList({QStringLiteral("b.two"), QStringLiteral("c.three")}));
    EXPECT_EQ(fixture_.settings->values["excludedBundles"].toStringList(), model->excludedBundles());
    // The section follows (the removed rows go once the click has returned).
    QCoreApplication::processEvents();
    ASSERT_EQ(section_->excludedRows().size(), 2u);
    EXPECT_EQ(section_->excludedRows()[0]->bundle(), QStringLiteral("b.two"));
}

TEST_F(PrivacySectionTest, RowsThatComeBackAreNotLookedUpAgain) {
    section({QStringLiteral("org.keepassxc.KeePassXC"), QStringLiteral("com.example.Gone")});
    // Two ids have led to two questions so far.
    EXPECT_EQ(asked_, 2);
    AppModel& model = section_->model();
    // The list is shrunk and then grown again with a duplicate. Lookups are cached by id, so no
    // new question is asked, and the repeated missing id still shows as not installed.
    model.setExcludedBundles({QStringLiteral("com.example.Gone")});
    model.setExcludedBundles({QStringLiteral("com.example.Gone"), QStringLiteral("org.keepassxc.KeePassXC"),
                              QStringLiteral("com.example.Gone")});
    answered();
    EXPECT_EQ(asked_, 2);
    EXPECT_EQ(section_->excludedRows()[1]->name(), QStringLiteral("KeePassXC"));
    EXPECT_TRUE(section_->excludedRows()[2]->notInstalledLabel()->isVisibleTo(section_.get()));
}

TEST_F(PrivacySectionTest, TheRemoveButtonTurnsRedUnderThePointer) {
    section({QStringLiteral("bitwarden")});
    RemoveButton* remove = section_->excludedRows()[0]->removeButton();
    EXPECT_FALSE(remove->isHovering());
    // The hover helpers move the pointer over the button and away from it, and the button's hover
    // state follows.
    testing::hover(remove);
    EXPECT_TRUE(remove->isHovering());
    testing::unhover(remove);
    EXPECT_FALSE(remove->isHovering());
}

TEST_F(PrivacySectionTest, TheAddressSwitchIsBoundAndFixedInDemoMode) {
    section({});
    AppModel& model = section_->model();
    EXPECT_TRUE(section_->addressSwitch()->isEnabled());
    const bool saves = model.savesAddresses();
    // Clicking the switch flips the model's savesAddresses setting.
    section_->addressSwitch()->click();
    EXPECT_EQ(model.savesAddresses(), !saves);

    // In demo mode the same switch is disabled.
    PrivacySection demo(fixture_.start({QStringLiteral("--demo")}), lookupCounting(asked_));
    EXPECT_FALSE(demo.addressSwitch()->isEnabled());
}

// The option as the notes show it: whole, with word joiners after its hyphens.
QString shownFlag() {
    // A word joiner (U+2060) follows each of the flag's four hyphens, which lengthens it from 30
    // to 34 characters.
    return QStringLiteral("--force-renderer-accessibility").replace(QLatin1Char('-'), QStringLiteral("-\u2060"));
}

TEST(RefusedNote, NamesTheBrowsersAsTheLocaleListsThem) {
    const QString end = QStringLiteral(" declined. Turn on the desktop's accessibility support, or start Chromium "
                                       "browsers with --force-renderer-accessibility, then reopen Quillory.");
    EXPECT_EQ(PrivacySection::refusedNote({QStringLiteral("Chromium")}), QStringLiteral("Chromium") + end);
    // Two browsers are joined with "and".
    EXPECT_EQ(PrivacySection::refusedNote({QStringLiteral("Chromium"), QStringLiteral("Brave")}),
              QStringLiteral("Chromium and Brave") + end);
}

// However narrow the window, a line never ends inside the option a person must type whole.
TEST_F(PrivacySectionTest, TheChromiumOptionIsNeverBrokenAcrossLines) {
    section({});
    int notes = 0;
    for (const QLabel* label : section_->findChildren<QLabel*>()) {
        const QString text = label->text();
        const qsizetype flag = text.indexOf(shownFlag());
        if (flag < 0) continue;
        ++notes;
        for (const int width : {120, 200, 320, 480}) {
            SCOPED_TRACE(width);
            QTextLayout layout(text, label->font());
            layout.beginLayout();
            // setLineWidth is what places the text on each line. createLine returns an invalid
            // line once all the text is placed.
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(width);
                const qsizetype end = line.textStart() + line.textLength();
                EXPECT_FALSE(end > flag && end < flag + shownFlag().size()) << text.toStdString();
            }
            layout.endLayout();
        }
    }
    // Exactly three labels must contain the flag.
    EXPECT_EQ(notes, 3) << "the two notes on password fields and the refused browsers' note";
}

// The joiners are for the drawing only: a screen reader reads, and copies, the option as it
// is typed.
TEST_F(PrivacySectionTest, TheChromiumOptionIsReadAloudAsItIsTyped) {
    section({});
    int notes = 0;
    for (QLabel* label : section_->findChildren<QLabel*>()) {
        // No label's accessible name may contain a joiner. For the flag's labels, the accessible
        // name must equal the label's text with the joiners removed.
        const QString name = QAccessible::queryAccessibleInterface(label)->text(QAccessible::Name);
        EXPECT_FALSE(name.contains(QChar(0x2060))) << name.toStdString();
        if (!label->text().contains(shownFlag())) continue;
        ++notes;
        EXPECT_EQ(name, QString(label->text()).remove(QChar(0x2060)));
        EXPECT_TRUE(name.contains(QStringLiteral("--force-renderer-accessibility"))) << name.toStdString();
    }
    EXPECT_EQ(notes, 3);
}

TEST_F(PrivacySectionTest, WithoutRefusalsTheBrowserNoteIsHidden) {
    section({});
    section_->show();
    ASSERT_TRUE(section_->model().refusedBrowsers().isEmpty());
    EXPECT_FALSE(section_->refusedBrowsersNote()->isVisible());
}

TEST(ProtectionNote, SaysHowTheLibraryIsKept) {
    struct Case {
        const char* what;
        bool demo;
        bool keyringRefuses;
        const char* text;
        const char* symbol;
        ColorRole tone;
    };
    const Case cases[] = {
        {"a key", false, false,
         "Screenshots are encrypted with a key in this computer's keyring. A copy or a backup gives up no pictures.",
         "lock", Palette::live},
        {"the sample library", true, false,
         "This sample library is not encrypted. Quillory encrypts the screenshots it records.", "lock.open",
         Palette::secondary},
        {"no key", false, true, "Screenshots are being saved unencrypted: this computer's keyring would not hold a key.",
         "lock.open", Palette::warning},
    };
    // The three cases are: the keyring holds a key, the demo library, and a keyring that fails
    // (failure = 1). Each checks the note's text, its symbol, its primary text color and the tone
    // of its trailing label.
    for (const Case& c : cases) {
        ModelFixture fixture;
        if (c.keyringRefuses) fixture.keys->failure = 1;
        AppModel& model = fixture.start(c.demo ? QStringList{QStringLiteral("--demo")} : QStringList{});
        // The lookup answers nothing, since no excluded apps matter to this note.
        PrivacySection section(model, std::make_shared<ExcludedAppLookup>([](const QString&) { return std::nullopt; }));
        EXPECT_EQ(section.keyNote()->textLabel()->text(), QLatin1String(c.text)) << c.what;
        EXPECT_EQ(section.keyNote()->symbolView()->name(), QLatin1String(c.symbol)) << c.what;
        EXPECT_EQ(section.keyNote()->textLabel()->color(), &Palette::primary) << c.what;
        EXPECT_EQ(section.keyNote()->trailingLabel()->color(), c.tone) << c.what;
    }
}

}  // namespace
}  // namespace quillory
