// The settings: what a fresh model reads, what demo mode uses, stored values that do not read as
// their type, and what assigning each one stores and does.
#include "app/model/app_model.h"
#include "app/model/settings_file.h"
#include "support/app/model_fixture.h"
#include "support/qt_print.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <sys/stat.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <random>
#include <tuple>

namespace quillory {
namespace {

using testing::ModelFixture;

// The default exclusion list. QStringList equality compares element by element in order, so the
// model's default must hold these same identifiers in this same order.
const QStringList linuxPasswordManagers = {
    "org.keepassxc.KeePassXC", "keepassxc", "keepass2", "org.gnome.World.Secrets",
    "org.gnome.seahorse.Application", "seahorse", "com.bitwarden.desktop", "bitwarden", "1password",
};

// The values a fresh model and demo mode share.
void expectCommonDefaults(const AppModel& model) {
    EXPECT_EQ(model.interval(), 30);
    EXPECT_EQ(model.retentionDays(), 30);
    // EXPECT_EQ on a double is exact equality, so the default must be this very literal and not a
    // computed value that only rounds to it.
    EXPECT_EQ(model.imageQuality(), 0.78);
    EXPECT_TRUE(model.skipsUnchangedScreens());
    EXPECT_EQ(model.changeMode(), "flicker");
    EXPECT_EQ(model.appearanceMode(), "system");
    EXPECT_EQ(model.unchangedRefreshMinutes(), 15);
    EXPECT_FALSE(model.recordsAtLaunch());
    EXPECT_TRUE(model.resumesAfterAway());
    EXPECT_EQ(model.ollamaModel(), "");
    EXPECT_EQ(model.lens(), Lens::moments);
    EXPECT_EQ(model.excludedBundles(), linuxPasswordManagers);
}

// These six values differ from demo mode, which is why they are checked here and not in
// expectCommonDefaults.
TEST(Settings, AFreshModelHasTheDefaults) {
    ModelFixture fixture;
    const AppModel& model = fixture.start();
    expectCommonDefaults(model);
    EXPECT_TRUE(model.capturesOnAppSwitch());
    EXPECT_FALSE(model.hasSeenSearchHint());
    EXPECT_TRUE(model.savesAddresses());
    EXPECT_EQ(model.answerEngine(), "ollama");
    EXPECT_FALSE(model.searchesByMeaning());
    EXPECT_EQ(model.embeddingModel(), "");
    // The fake settings count their writes, so a model that saved its defaults back at start would
    // fail here.
    EXPECT_EQ(fixture.settings->changes, 0) << "reading writes nothing";
}

// Stored values are mostly text, as an INI file gives them back: "5" must read as the number 5 and
// "false" as the boolean false. A few are native types, and both kinds must be read.
TEST(Settings, StoredValuesAreRead) {
    ModelFixture fixture;
    auto& stored = fixture.settings->values;
    stored["interval"] = QStringLiteral("5");
    // Zero is a value the model accepts, so it is kept and not replaced by the default of 30.
    stored["retentionDays"] = QStringLiteral("0");
    stored["imageQuality"] = 0.5;
    stored["skipsUnchangedScreens"] = QStringLiteral("false");
    stored["changeMode"] = QStringLiteral("weird");
    stored["capturesOnAppSwitch"] = false;
    stored["hasSeenSearchHint"] = QStringLiteral("true");
    stored["answerEngine"] = QStringLiteral("apple");
    stored["searchesByMeaning"] = QStringLiteral("true");
    stored["embeddingModel"] = QStringLiteral("nomic-embed-text");
    stored["lens"] = QStringLiteral("timeline");
    // A single string under a list key reads as a list with one element.
    stored["excludedBundles"] = QStringLiteral("org.keepassxc.KeePassXC");
    const AppModel& model = fixture.start();
    EXPECT_EQ(model.interval(), 5);
    EXPECT_EQ(model.retentionDays(), 0);
    EXPECT_EQ(model.imageQuality(), 0.5);
    EXPECT_FALSE(model.skipsUnchangedScreens());
    EXPECT_EQ(model.changeMode(), "weird") << "values outside the choices are taken as they are";
    EXPECT_FALSE(model.capturesOnAppSwitch());
    EXPECT_TRUE(model.hasSeenSearchHint());
    EXPECT_EQ(model.answerEngine(), "apple");
    EXPECT_TRUE(model.searchesByMeaning());
    EXPECT_EQ(model.embeddingModel(), "nomic-embed-text");
    EXPECT_EQ(model.lens(), Lens::timeline);
    EXPECT_EQ(model.excludedBundles(), QStringList{"org.keepassxc.KeePassXC"});
}

// A stored value that does not read as its key's type counts as missing.
TEST(Settings, AValueThatDoesNotReadAsItsTypeGivesTheDefault) {
    using Read = QVariant (*)(const AppModel&);
    // Each reader wraps one getter in a QVariant so that every case below can be compared the same
    // way. The lambdas capture nothing, so they convert to the plain function pointer type Read.
    const std::map<QString, Read> readers = {
        {"interval", [](const AppModel& m) { return QVariant(m.interval()); }},
        {"retentionDays", [](const AppModel& m) { return QVariant(m.retentionDays()); }},
        {"imageQuality", [](const AppModel& m) { return QVariant(m.imageQuality()); }},
        {"unchangedRefreshMinutes", [](const AppModel& m) { return QVariant(m.unchangedRefreshMinutes()); }},
        {"resumesAfterAway", [](const AppModel& m) { return QVariant(m.resumesAfterAway()); }},
        {"recordsAtLaunch", [](const AppModel& m) { return QVariant(m.recordsAtLaunch()); }},
        {"changeMode", [](const AppModel& m) { return QVariant(m.changeMode()); }},
        {"lens", [](const AppModel& m) { return QVariant(m.lens().rawValue()); }},
        {"excludedBundles", [](const AppModel& m) { return QVariant(m.excludedBundles()); }},
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    // Each case is a key, a stored value and what the getter must then give, which is always that
    // key's default. For example, " 30" with its leading space and "30 s" are not numbers, "7.5"
    // is not a whole number of days, "TRUE" and "Timeline" differ from the accepted spellings only
    // in case, and the boolean true is not an interval.
    const std::tuple<QString, QVariant, QVariant> cases[] = {
        {"interval", "thirty", 30.0},
        {"interval", "30 s", 30.0},
        {"interval", " 30", 30.0},
        {"interval", "nan", 30.0},
        {"interval", "inf", 30.0},
        {"interval", "", 30.0},
        {"interval", nan, 30.0},
        {"interval", infinity, 30.0},
        {"interval", true, 30.0},
        {"retentionDays", "7.5", 30},
        {"retentionDays", "99999999999", 30},
        {"retentionDays", 7.0, 30},
        {"imageQuality", "high", 0.78},
        {"unchangedRefreshMinutes", "1e999", 15.0},
        {"resumesAfterAway", "no", true},
        {"resumesAfterAway", 0, true},
        {"recordsAtLaunch", "TRUE", false},
        {"changeMode", 3, "flicker"},
        {"changeMode", QStringList{"any", "flicker"}, "flicker"},
        {"lens", "Timeline", "moments"},
        {"lens", "", "moments"},
        {"excludedBundles", 5, linuxPasswordManagers},
    };
    // Each case gets a fresh fixture, so a value stored for one case cannot affect the next.
    for (const auto& [key, stored, expected] : cases) {
        // Failures inside the loop are labelled with the key and the stored text, which tells
        // apart the many interval cases.
        SCOPED_TRACE((key + " = " + stored.toString()).toStdString());
        ModelFixture fixture;
        fixture.settings->values[key] = stored;
        // std::map::at throws if a case names a key that has no reader, so every key in cases must
        // also appear in readers.
        EXPECT_EQ(readers.at(key)(fixture.start()), expected);
    }
}

// "0", "-5" and 0.25 are all below one second and each reads as 1. "+12.5" shows that a leading
// plus sign and a fraction are accepted, unlike the leading space rejected above.
TEST(Settings, AnIntervalBelowOneSecondActsAsOne) {
    for (const QVariant& stored : {QVariant(QStringLiteral("0")), QVariant(QStringLiteral("-5")), QVariant(0.25)}) {
        ModelFixture fixture;
        fixture.settings->values["interval"] = stored;
        EXPECT_EQ(fixture.start().interval(), 1) << stored.toString().toStdString();
    }
    ModelFixture fixture;
    fixture.settings->values["interval"] = QStringLiteral("+12.5");
    EXPECT_EQ(fixture.start().interval(), 12.5);
}

// Each row gives the launch options after --demo, then the answer engine, whether search goes by
// meaning, and the embedding model that must result. The stored interval of 5 and answer engine of
// "off" are ignored: the common defaults still give 30, and the first row gives "ollama".
TEST(Settings, InDemoModeComeFromTheDemoValuesAndTheLaunchOptions) {
    const std::tuple<QStringList, QString, bool, QString> cases[] = {
        {{}, "ollama", false, ""},
        {{"--snapshot-engine", "off", "--snapshot-meaning", "nomic-embed-text"}, "off", true, "nomic-embed-text"},
        // Given last, an option has no value.
        {{"--snapshot-engine", "apple", "--snapshot-meaning"}, "apple", false, ""},
    };
    for (const auto& [options, engine, searchesByMeaning, embeddingModel] : cases) {
        SCOPED_TRACE(options.join(' ').toStdString());
        ModelFixture fixture;
        fixture.settings->values["interval"] = QStringLiteral("5");
        fixture.settings->values["capturesOnAppSwitch"] = QStringLiteral("true");
        fixture.settings->values["answerEngine"] = QStringLiteral("off");
        // "--demo" is always put first, so the options in each row follow it.
        const AppModel& model = fixture.start(QStringList{"--demo"} + options);
        expectCommonDefaults(model);
        // These three are where demo mode differs from a fresh model: no capture on app switch,
        // the search hint counted as seen, and no saved addresses.
        EXPECT_FALSE(model.capturesOnAppSwitch());
        EXPECT_TRUE(model.hasSeenSearchHint());
        EXPECT_FALSE(model.savesAddresses());
        EXPECT_EQ(model.answerEngine(), engine);
        EXPECT_EQ(model.searchesByMeaning(), searchesByMeaning);
        EXPECT_EQ(model.embeddingModel(), embeddingModel);
    }
}

// Both passes assign every setting. The getters must show the new values in both passes, but only
// outside demo mode may anything reach the stored settings.
TEST(Settings, AreStoredBeforeTheirEffectAndNeverInDemoMode) {
    for (const bool demo : {false, true}) {
        ModelFixture fixture;
        AppModel& model = fixture.start(demo ? QStringList{"--demo"} : QStringList{});
        model.setRetentionDays(7);
        model.setImageQuality(0.6);
        model.setChangeMode("any");
        model.setUnchangedRefreshMinutes(60);
        model.setSavesAddresses(false);
        model.setRecordsAtLaunch(true);
        model.setResumesAfterAway(false);
        model.setAnswerEngine("off");
        model.setOllamaModel("llama3");
        model.setEmbeddingModel("nomic-embed-text");
        model.setSearchesByMeaning(true);
        model.setAppearanceMode("dark");
        model.setSkipsUnchangedScreens(false);
        model.setCapturesOnAppSwitch(false);
        model.setExcludedBundles({});
        model.setLens(Lens::ask);
        model.setHasSeenSearchHint(true);
        EXPECT_EQ(model.retentionDays(), 7);
        EXPECT_EQ(model.lens(), Lens::ask);
        EXPECT_TRUE(model.excludedBundles().isEmpty());
        if (demo) {
            // In demo mode not even one write may reach the settings, although the getters above
            // already show the new values.
            EXPECT_EQ(fixture.settings->changes, 0);
            continue;
        }
        const auto& stored = fixture.settings->values;
        EXPECT_EQ(stored.at("retentionDays"), 7);
        EXPECT_EQ(stored.at("imageQuality"), 0.6);
        EXPECT_EQ(stored.at("changeMode"), "any");
        // The minutes are stored as a double, 60.0, while the retention days are compared as the
        // integer 7.
        EXPECT_EQ(stored.at("unchangedRefreshMinutes"), 60.0);
        EXPECT_EQ(stored.at("savesAddresses"), false);
        EXPECT_EQ(stored.at("recordsAtLaunch"), true);
        EXPECT_EQ(stored.at("resumesAfterAway"), false);
        EXPECT_EQ(stored.at("answerEngine"), "off");
        EXPECT_EQ(stored.at("ollamaModel"), "llama3");
        EXPECT_EQ(stored.at("embeddingModel"), "nomic-embed-text");
        EXPECT_EQ(stored.at("searchesByMeaning"), true);
        EXPECT_EQ(stored.at("appearanceMode"), "dark");
        EXPECT_EQ(stored.at("skipsUnchangedScreens"), false);
        EXPECT_EQ(stored.at("capturesOnAppSwitch"), false);
        EXPECT_EQ(stored.at("excludedBundles"), QStringList());
        // The lens is stored as its raw text, the same form that the lens reader uses through
        // rawValue().
        EXPECT_EQ(stored.at("lens"), "ask");
        EXPECT_FALSE(stored.contains("hasSeenSearchHint")) << "the field alone stores nothing";
    }
}

// The generation count goes up by one for each assignment of the interval or the exclusions, even
// when the value is unchanged. setInterval(30) repeats the default and gives start + 1. Setting
// the exclusions to their own value gives start + 2. The retention and change mode leave the count
// at start + 2.
TEST(Settings, IntervalAndExclusionsBumpTheRecordingGenerationEvenWhenUnchanged) {
    for (const bool demo : {false, true}) {
        ModelFixture fixture;
        AppModel& model = fixture.start(demo ? QStringList{"--demo"} : QStringList{});
        const auto start = model.generation();
        model.setInterval(30);
        EXPECT_EQ(model.generation(), start + 1);
        model.setExcludedBundles(model.excludedBundles());
        EXPECT_EQ(model.generation(), start + 2);
        model.setRetentionDays(3);
        model.setChangeMode("obvious");
        EXPECT_EQ(model.generation(), start + 2);
    }
}

// Moments is already the lens, so assigning it again neither writes nor signals. Timeline then
// gives exactly one write and one lensChanged.
TEST(Settings, TheLensIsStoredOnlyWhenItChanges) {
    ModelFixture fixture;
    AppModel& model = fixture.start();
    QSignalSpy changes(&model, &AppModel::lensChanged);
    model.setLens(Lens::moments);
    EXPECT_EQ(fixture.settings->changes, 0);
    EXPECT_EQ(changes.count(), 0);
    model.setLens(Lens::timeline);
    EXPECT_EQ(fixture.settings->values.at("lens"), "timeline");
    EXPECT_EQ(changes.count(), 1);
}

// Assigning 90 twice gives one retentionDaysChanged and one changed. announceChange emits changed
// alone, without any field having changed, which brings the count to 2.
TEST(Settings, EachPublishedChangeIsAnnouncedOnItsSignalAndTheModelsOwn) {
    ModelFixture fixture;
    AppModel& model = fixture.start();
    QSignalSpy field(&model, &AppModel::retentionDaysChanged);
    QSignalSpy any(&model, &AppModel::changed);
    model.setRetentionDays(90);
    model.setRetentionDays(90);
    EXPECT_EQ(field.count(), 1) << "assigning the same value again is no change";
    EXPECT_EQ(any.count(), 1);
    model.announceChange();
    EXPECT_EQ(any.count(), 2);
}

// What QSettings gives back when the file is read afresh: text, a list, or "@Invalid()" for an
// empty list.
TEST(Settings, AreReadFromTheTextOfAnIniFile) {
    ModelFixture fixture;
    const auto path = fixture.folder.path() / "Quillory.conf";
    // The INI file contains several values that must fall back. "Timeline" gives the default lens
    // because of its capital letter, and "nan" gives the default quality of 0.78. "@Invalid()" is
    // an emptied list and must not be replaced by the default exclusions. The model name is
    // quoted: unquoted, QSettings would split it at the comma into a list.
    std::ofstream(path) << "[General]\n"
                           "interval=12.5\n"
                           "retentionDays=7\n"
                           "skipsUnchangedScreens=false\n"
                           "changeMode=obvious\n"
                           "lens=Timeline\n"
                           "imageQuality=nan\n"
                           "excludedBundles=@Invalid()\n"
                           "ollamaModel=\"llama3:8b, q4\"\n";
    // The fixture's services are copied and only their settings are swapped for this file. Because
    // the model is built here and not by fixture.start, fixture.settle(model) runs its start-up.
    ModelServices services = fixture.services();
    services.settings = std::make_shared<IniSettingsFile>(path);
    AppModel model(services);
    fixture.settle(model);
    EXPECT_EQ(model.interval(), 12.5);
    EXPECT_EQ(model.retentionDays(), 7);
    EXPECT_FALSE(model.skipsUnchangedScreens());
    EXPECT_EQ(model.changeMode(), "obvious");
    EXPECT_EQ(model.lens(), Lens::moments);
    EXPECT_EQ(model.imageQuality(), 0.78);
    EXPECT_TRUE(model.excludedBundles().isEmpty()) << "an emptied list stays empty";
    EXPECT_EQ(model.ollamaModel(), "llama3:8b, q4");
}

// Returns the permission bits, including setuid, setgid and sticky, or 0 when stat fails. A
// missing path therefore fails the comparisons below instead of crashing the test.
unsigned modeOf(const std::filesystem::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// They hold the excluded applications and the pause's end: owner-only whatever the umask.
TEST(Settings, FolderAndFileAreTheOwnersOnly) {
    ModelFixture fixture;
    // A umask of 022 alone would leave 0755 for the folder and 0644 for the file. The expected
    // 0700 and 0600 show that the settings file sets its own modes. The old umask is put back once
    // the file is written, so later tests are not affected.
    const mode_t before = ::umask(022);
    const auto path = fixture.folder.path() / "config" / "Quillory" / "Quillory.conf";
    {
        // Neither config nor Quillory exists yet, so the write must create both folders. The inner
        // block ends this object before the modes are checked and the file is read again.
        IniSettingsFile file(path);
        file.setValue(QStringLiteral("interval"), 12);
        EXPECT_EQ(file.failure(), std::nullopt);
    }
    ::umask(before);
    EXPECT_EQ(modeOf(path.parent_path()), 0700u);
    EXPECT_EQ(modeOf(path), 0600u);
    // An INI file stores text, so the integer 12 comes back as the string "12".
    EXPECT_EQ(IniSettingsFile(path).value(QStringLiteral("interval")), QVariant(QStringLiteral("12")));
}

// The window shows the change at once; when the file cannot keep it, the owner hears so.
TEST(Settings, AChangeThatCannotBeSavedIsReported) {
    ModelFixture fixture;
    // A file where the settings folder belongs: no write can succeed, also for root.
    std::ofstream(fixture.folder.path() / "config") << "not a folder";
    ModelServices services = fixture.services();
    // The settings path goes through "config", which is now a regular file, so no folder can be
    // made beneath it.
    services.settings = std::make_shared<IniSettingsFile>(fixture.folder.path() / "config" / "Quillory" / "Quillory.conf");
    AppModel model(services);
    fixture.settle(model);
    // A settings file that cannot be found at start is not reported. Only the failed save below
    // produces a message.
    EXPECT_EQ(model.errorMessage(), std::nullopt);
    model.setInterval(12);
    // The new interval takes effect in memory even though saving it fails.
    EXPECT_EQ(model.interval(), 12);
    ASSERT_TRUE(model.errorMessage().has_value());
    EXPECT_TRUE(model.errorMessage()->startsWith(QStringLiteral("Settings could not be saved: ")))
        << model.errorMessage()->toStdString();
}

// Only a regular file is read: a FIFO in its place would hold the start before any window.
// The start says that the settings could not be read, also once the launch has tidied its own
// keys; the owner's change then says that it was not kept.
TEST(Settings, AFifoInPlaceOfTheFileIsNotRead) {
    ModelFixture fixture;
    const auto path = fixture.folder.path() / "Quillory" / "Quillory.conf";
    std::filesystem::create_directories(path.parent_path());
    // The FIFO is made in place of the settings file. If anything opened it for reading, the open
    // would block without a writer, which is why it must not be read.
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    ModelServices services = fixture.services();
    services.settings = std::make_shared<IniSettingsFile>(path);
    AppModel model(services);
    fixture.settle(model);
    model.finishedLaunching(false);
    EXPECT_EQ(model.interval(), 30) << "the defaults";
    EXPECT_EQ(model.errorMessage(),
              QStringLiteral("Settings could not be read: %1 is not a regular file. Quillory uses its default "
                             "settings, and changes last until it quits.")
                  .arg(QString::fromStdString(path.string())));
    model.setInterval(12);
    EXPECT_EQ(model.interval(), 12);
    // The settings object keeps the assigned value in memory as the double 12.0 for the rest of
    // the run, although nothing reaches the FIFO.
    EXPECT_EQ(services.settings->value(QStringLiteral("interval")), QVariant(12.0)) << "kept for this run";
    ASSERT_TRUE(model.errorMessage().has_value());
    // The message now changes from "could not be read" to "could not be saved", while giving the
    // same reason.
    EXPECT_EQ(*model.errorMessage(),
              QStringLiteral("Settings could not be saved: %1 is not a regular file.").arg(QString::fromStdString(path.string())));
}

// Random bytes in place of the settings: a file larger than settings ever take is not read at
// all, a small one that does not parse is not read either. The owner learns at once that the
// settings could not be read (not that they could not be written), the defaults are used,
// changes last for the run, and the file is left as it was.
TEST(Settings, AFileThatIsNoSettingsIsNotReadAndTheOwnerIsTold) {
    // Each case gives a label, the number of noise bytes to write, and a reason template whose %1
    // becomes the file's path.
    struct Case {
        const char* name;
        std::size_t size;
        QString reason;
    };
    // The first case is one byte over IniSettingsFile::sizeLimit, so the size check alone must
    // reject it. The second case is small enough to reach the parser.
    const Case cases[] = {
        {"larger than settings take", IniSettingsFile::sizeLimit + 1,
         QStringLiteral("%1 is 1 MB, far larger than a settings file, so it was not read.")},
        {"random bytes", 4096, QStringLiteral("%1 does not read as a settings file.")},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        ModelFixture fixture;
        const auto path = fixture.folder.path() / "Quillory" / "Quillory.conf";
        std::filesystem::create_directories(path.parent_path());
        std::string noise(row.size, '\0');
        // The fixed seed makes the noise the same on every run. Each 32-bit draw is cut down to a
        // single char.
        std::mt19937 random(55);
        for (char& c : noise) c = static_cast<char>(random());
        std::ofstream(path, std::ios::binary) << noise;
        const QString reason = row.reason.arg(QString::fromStdString(path.string()));

        ModelServices services = fixture.services();
        services.settings = std::make_shared<IniSettingsFile>(path);
        AppModel model(services);
        fixture.settle(model);
        model.finishedLaunching(false);
        EXPECT_EQ(model.interval(), 30) << "the defaults";
        // The read message is the prefix, then the reason, then the sentence about the defaults.
        // The save message on the line further down repeats only the prefix and the reason.
        EXPECT_EQ(model.errorMessage(), QStringLiteral("Settings could not be read: ") + reason +
                                            QStringLiteral(" Quillory uses its default settings, and changes last "
                                                           "until it quits."));
        model.setInterval(12);
        EXPECT_EQ(services.settings->value(QStringLiteral("interval")), QVariant(12.0)) << "kept for this run";
        EXPECT_EQ(model.errorMessage(), QStringLiteral("Settings could not be saved: ") + reason);
        // The file is compared byte for byte with the noise, so any write or repair by the model
        // fails the test.
        std::ifstream in(path, std::ios::binary);
        EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(in), {}) == noise) << "the file changed";
    }
}

// When XDG_CONFIG_HOME is set, the path is that folder followed by Quillory/Quillory.conf. Once
// noConfig has unset it, the path falls back to HOME/.config. The later ScopedEnvironment
// overrides the earlier one while both are in scope.
TEST(Settings, LiveInTheConfigFolderOfTheUser) {
    testing::ScopedEnvironment config("XDG_CONFIG_HOME", "/home/someone/.cfg");
    EXPECT_EQ(IniSettingsFile::standardPath(), "/home/someone/.cfg/Quillory/Quillory.conf");
    testing::ScopedEnvironment noConfig("XDG_CONFIG_HOME", std::nullopt);
    testing::ScopedEnvironment home("HOME", "/home/someone");
    EXPECT_EQ(IniSettingsFile::standardPath(), "/home/someone/.config/Quillory/Quillory.conf");
}

}  // namespace
}  // namespace quillory
