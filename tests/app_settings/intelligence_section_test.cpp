// The Intelligence section against a fake Ollama server: the engine picker and what it shows
// under it, the model pickers with installed, missing and unnamed models, the model list
// fetched off the GUI thread (the warning only after a fetch that failed, an older fetch's
// answer dropped), the indexer's progress, and the registration command with its copy.
#include "app/look/surfaces.h"
#include "app/look/switch.h"
#include "app/look/symbols.h"
#include "app/model/app_model.h"
#include "app/model/asker.h"
#include "app/settings/command_field.h"
#include "app/settings/intelligence_section.h"
#include "app/settings/model_choice.h"
#include "app/settings/preferences_view.h"
#include "core/store/history_store.h"
#include "core/store/history_store_testing.h"
#include "fake_ollama.h"
#include "settings_fixture.h"
#include "support/app/demo_model.h"
#include "support/app/model_fixture.h"
#include "support/event_loop.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QMimeData>
#include <QPushButton>
#include <QStandardItemModel>

#include <memory>

namespace quillory {
namespace {

using Section = PreferencesView::Section;
using Progress = IntelligenceSection::Progress;
using testing::FakeOllama;
using testing::ModelFixture;

// Collects the text of every entry of a combo box in order, so a test can compare a whole picker
// against one expected list with a single EXPECT_EQ.
QStringList entries(const QComboBox* picker) {
    QStringList texts;
    for (int i = 0; i < picker->count(); ++i) texts << picker->itemText(i);
    return texts;
}

// Flattens an optional model list to its names. An absent list (no answer yet, or a failed fetch)
// gives an empty vector, just like a present but empty list, so tests that must tell the two apart
// check has_value() themselves.
std::vector<std::string> names(const std::optional<std::vector<Ollama::Model>>& models) {
    std::vector<std::string> out;
    if (models)
        for (const Ollama::Model& model : *models) out.push_back(model.name);
    return out;
}

// 2026-03-05 08:00 Berlin.
Memory screenshot(int i) {
    // The id doubles as the image file name ("m3" gives "m3.jpg"), and each index adds one second
    // to the base time, so ids are distinct and the screenshots are in time order.
    const std::string id = "m" + std::to_string(i);
    return Memory{id, 1772694000.0 + i, "Firefox", "firefox", "screen " + std::to_string(i), id + ".jpg", 10, "", ""};
}

// The same ModelChoice is checked against a table of cases. Each case gives the installed models,
// the chosen name, the exact entries expected, the index that should be current and whether the
// missing-model warning appears.
TEST(ModelChoice, OffersChooseTheInstalledModelsAndAChosenNameThatIsNotInstalled) {
    const std::vector<Ollama::Model> installed = {{"qwen3:4b", 2'500'000'000}, {"llama3:8b", 4'700'000'000}};
    // "Choose…" (with U+2026) is always entry 0, and it stands for the empty name.
    const QString choose = QStringLiteral("Choose\u2026");
    // An installed model is shown as its name, a middle dot and its size in decimal gigabytes to
    // one place: 2'500'000'000 bytes gives "2.5 GB".
    const QString qwen = QStringLiteral("qwen3:4b \u00B7 2.5 GB");
    const QString llama = QStringLiteral("llama3:8b \u00B7 4.7 GB");
    struct Case {
        const char* what;
        std::vector<Ollama::Model> installed;
        QString chosen;
        QStringList entries;
        int current;
        bool warns;
    };
    // A chosen name that is not installed is added after the installed ones with an em dash and
    // "not installed", and it becomes current. Matching is exact, so "Qwen3:4b" does not match
    // "qwen3:4b".
    const Case cases[] = {
        {"an installed model", installed, "llama3:8b", {choose, qwen, llama}, 2, false},
        {"no model chosen", installed, "", {choose, qwen, llama}, 0, false},
        {"a model not installed", installed, "mistral:7b", {choose, qwen, llama, "mistral:7b \u2014 not installed"}, 3, true},
        {"letter case counts", installed, "Qwen3:4b", {choose, qwen, llama, "Qwen3:4b \u2014 not installed"}, 3, true},
        {"nothing installed", {}, "", {choose}, 0, false},
        {"nothing installed, one chosen", {}, "qwen3:4b", {choose, "qwen3:4b \u2014 not installed"}, 1, true},
        // A model without a name cannot be chosen by it; "Choose…" stands for the empty name.
        {"a nameless model", {{"", 1'000}, {"qwen3:4b", 2'500'000'000}}, "", {choose, qwen}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ModelChoice choice(QStringLiteral("Model"), std::nullopt);
        choice.showChoice(c.installed, c.chosen);
        EXPECT_EQ(entries(choice.picker()), c.entries);
        EXPECT_EQ(choice.picker()->currentIndex(), c.current);
        // Each entry's item data holds the raw model name. That is why the current entry's data
        // must equal the chosen name, and why "Choose…" at index 0 must carry the empty string.
        EXPECT_EQ(choice.picker()->itemData(c.current).toString(), c.chosen);
        EXPECT_EQ(ModelChoice::missing(c.installed, c.chosen), c.warns);
        // isVisibleTo(&choice) checks the warning against its own widget, so the check works
        // although the choice is never shown on screen.
        EXPECT_EQ(choice.warning()->isVisibleTo(&choice), c.warns);
    }
}

// The name must appear once in the sentence and once inside the `ollama pull` command.
TEST(ModelChoice, TheWarningNamesTheModelTwiceOnceInTheInstallCommand) {
    EXPECT_EQ(ModelChoice::missingWarning(QStringLiteral("mistral:7b")),
              QStringLiteral("mistral:7b is not among the models Ollama has. Install it with `ollama pull mistral:7b`, or "
                             "choose another."));
    // A name that looks like a placeholder stays as it is.
    EXPECT_EQ(ModelChoice::missingWarning(QStringLiteral("%2")),
              QStringLiteral("%2 is not among the models Ollama has. Install it with `ollama pull %2`, or choose another."));
}

// Refilling the picker, even when the entries move, must never emit chosen. Only an activated
// entry counts as the owner's pick.
TEST(ModelChoice, OnlyTheOwnersPickIsReported) {
    ModelChoice choice(QStringLiteral("Model"), std::nullopt);
    QStringList picked;
    QObject::connect(&choice, &ModelChoice::chosen, [&picked](const QString& name) { picked << name; });
    // Both fills keep "gone:1b" chosen while it is not installed. The second fill shifts the "not
    // installed" entry from index 2 to index 3.
    choice.showChoice({{"qwen3:4b", 2'500'000'000}}, QStringLiteral("gone:1b"));
    choice.showChoice({{"qwen3:4b", 2'500'000'000}, {"llama3:8b", 4'700'000'000}}, QStringLiteral("gone:1b"));
    EXPECT_TRUE(picked.isEmpty());
    EXPECT_EQ(choice.picker()->currentText(), QStringLiteral("gone:1b \u2014 not installed"));
    // Emitting activated stands in for a user's pick. After the second fill, index 2 is llama3:8b
    // (after qwen3:4b at 1), and index 0 is "Choose…", which reports an empty QString.
    Q_EMIT choice.picker()->activated(2);
    Q_EMIT choice.picker()->activated(0);
    EXPECT_EQ(picked, (QStringList{QStringLiteral("llama3:8b"), QString()}));
}

// The first state whose test holds wins, in this order: trouble gives stopped; then a non-empty
// library with embedded >= total gives complete; then reading; otherwise notStarted.
TEST(MeaningProgress, TakesTheFirstCaseThatHoldsAndCountsInTheLocale) {
    struct Case {
        std::int64_t total;
        std::int64_t embedded;
        bool reading;
        bool trouble;
        Progress progress;
        QString text;
    };
    // Traced through the rows: (3,4) is complete and its text counts the total, 3. (2,2) while
    // reading is still complete. (0,0) is notStarted unless reading. (7,2) without reading is
    // notStarted. A total of 1 takes the singular sentence, and counts are grouped, so 5000 shows
    // as "5,000".
    const Case cases[] = {
        {3, 3, false, true, Progress::stopped, ""},  // trouble first, even when complete
        {1, 1, false, false, Progress::complete, "1 screenshot has been read."},
        {2, 2, true, false, Progress::complete, "All 2 screenshots have been read."},
        {5000, 5000, false, false, Progress::complete, "All 5,000 screenshots have been read."},
        {3, 4, false, false, Progress::complete, "All 3 screenshots have been read."},
        {5000, 1234, true, false, Progress::reading, "Reading the library \u2014 1,234 of 5,000 so far. You can close this window."},
        {1, 0, true, false, Progress::reading, "Reading the library \u2014 0 of 1 so far. You can close this window."},
        {0, 0, false, false, Progress::notStarted, "Not started yet."},  // an empty library is never complete
        {0, 0, true, false, Progress::reading, "Reading the library \u2014 0 of 0 so far. You can close this window."},
        {7, 2, false, false, Progress::notStarted, "Not started yet."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const Progress progress = IntelligenceSection::progress(c.total, c.embedded, c.reading, c.trouble);
        EXPECT_EQ(progress, c.progress);
        // progressText is given the state together with both counts. For stopped, the expected
        // text is empty.
        EXPECT_EQ(IntelligenceSection::progressText(progress, c.total, c.embedded), c.text);
    }
}

// Each test gets a model fixture and a fake Ollama server. Most tests point the app at that server
// through start().
class IntelligenceSectionTest : public testing::ViewTest {
protected:
    AppModel& start(const QStringList& arguments = {}) {
        // The endpoint is set before the app starts, so every request the app makes goes to
        // ollama_.
        fixture_.ollama = ollama_.endpoint();
        return fixture_.start(arguments);
    }
    // A library of `screenshots` unread screenshots, read for meaning with an installed model.
    AppModel& startReading(int screenshots) {
        {
            // The store is closed at the end of this block, before start() opens the app on the
            // same library.
            HistoryStore store(fixture_.library());
            std::vector<Memory> memories;
            for (int i = 0; i < screenshots; ++i) memories.push_back(screenshot(i));
            HistoryStoreTesting::insert(store, memories);
        }
        // One installed embedding model, matching the embeddingModel setting, lets the indexer
        // run. Answers are off, so only search by meaning uses Ollama.
        ollama_.setModels({{{"nomic-embed-text", 274'000'000}}});
        fixture_.settings->values["answerEngine"] = QStringLiteral("off");
        fixture_.settings->values["searchesByMeaning"] = true;
        fixture_.settings->values["embeddingModel"] = QStringLiteral("nomic-embed-text");
        return start();
    }
    // The settings window at the Intelligence section, on screen: showing it asks for the list.
    static std::unique_ptr<PreferencesView> open(AppModel& model) {
        // The section is selected before show(). Showing the window is what starts the model-list
        // fetch when one is needed.
        auto view = std::make_unique<PreferencesView>(model);
        view->setSection(Section::intelligence);
        view->show();
        return view;
    }
    static IntelligenceSection& section(PreferencesView& view) {
        // The cast relies on the view's intelligence section being an IntelligenceSection.
        return *static_cast<IntelligenceSection*>(view.sectionView(Section::intelligence));
    }
    // A widget hidden by any of its ancestors counts as not shown here.
    static bool shown(QWidget* widget) { return widget->isVisibleTo(widget->window()); }
    // The same loopback address and port that the Ollama notes print.
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(fixture_.ollama.port); }

    ModelFixture fixture_;
    // After the fixture: it goes first, letting held requests go, so the workers can end.
    FakeOllama ollama_;
};

// Engine picker entries by index: 0 is the on-device engine, 1 is Ollama and 2 is "off". Only the
// chosen engine's rows and notes are expected under it.
TEST_F(IntelligenceSectionTest, TheEnginePickerShowsWhatTheChosenEngineNeedsBelowIt) {
    ollama_.setModels({{{"qwen3:4b", 2'500'000'000}}});
    struct Case {
        const char* engine;
        int current;
        bool readiness;
        bool ollamaRows;
    };
    const Case cases[] = {
        {"off", 2, false, false},
        {"apple", 0, true, false},
        {"ollama", 1, false, true},
        {"gpt", -1, false, false},  // a value the picker does not know selects nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.engine);
        // Each case stores a different engine and restarts the app with it before opening a new
        // window.
        fixture_.settings->values["answerEngine"] = QString::fromLatin1(c.engine);
        AppModel& model = start();
        const auto view = open(model);
        fixture_.settle();
        IntelligenceSection& intelligence = section(*view);
        EXPECT_EQ(intelligence.enginePicker()->currentIndex(), c.current);
        EXPECT_EQ(shown(intelligence.readinessNote()), c.readiness);
        if (c.readiness) {
            // The expected text comes from Asker's own readiness report, so the note must show
            // exactly what Asker says.
            EXPECT_EQ(intelligence.readinessNote()->textLabel()->text(), *Asker::appleReadiness().notReady);
        }
        EXPECT_EQ(shown(intelligence.answerModel()), c.ollamaRows);
        // The fetch succeeded, so the Ollama note stays hidden in every case.
        EXPECT_FALSE(shown(intelligence.ollamaNote()));
        EXPECT_EQ(model.answerEngine(), QString::fromLatin1(c.engine)) << "showing it wrote nothing back";
    }
    // Only Ollama's list is asked for.
    EXPECT_EQ(ollama_.listRequests(), 1u);
}

// One engine writes the answers, and the note over the picker speaks of that one.
TEST_F(IntelligenceSectionTest, TheAnsweringNoteSpeaksOfTheOneEngine) {
    // Default settings are used here, and the answering panel's note is fixed text.
    AppModel& model = start();
    const auto view = open(model);
    fixture_.settle();
    Panel* answering = section(*view).answeringPanel();
    // noteLabel() is a pointer that may be null, so it is checked before it is read.
    ASSERT_TRUE(answering->noteLabel());
    EXPECT_EQ(answering->noteLabel()->text(),
              QStringLiteral("Ask always finds the screenshots that answer a question. A model writes the paragraph over "
                             "them, and it runs here: Ollama\u2019s models are the ones already on this disk. No "
                             "question is sent anywhere."));
}

// The on-device engine is listed first but cannot be chosen on this platform.
TEST_F(IntelligenceSectionTest, TheOnDeviceEngineCannotBePickedOnLinux) {
    AppModel& model = start();
    const auto view = open(model);
    QComboBox* picker = section(*view).enginePicker();
    EXPECT_EQ(entries(picker), (QStringList{QStringLiteral("On-device model"), QStringLiteral("Ollama"),
                                            QStringLiteral("Don\u2019t write answers")}));
    // QComboBox keeps its entries in a QStandardItemModel by default. That is where one entry can
    // be disabled and given its own tooltip.
    const auto* items = qobject_cast<QStandardItemModel*>(picker->model());
    ASSERT_NE(items, nullptr);
    EXPECT_FALSE(items->item(0)->isEnabled());
    EXPECT_EQ(items->item(0)->toolTip(), QStringLiteral("Not available on Linux"));
    EXPECT_EQ(picker->accessibleName(), QStringLiteral("Write answers with"));
}

TEST_F(IntelligenceSectionTest, ChoosingOllamaAsksForItsModelsEachTimeAndThePickerWritesTheChoice) {
    ollama_.setModels({{{"llama3:8b", 4'700'000'000}, {"qwen3:4b", 2'500'000'000}}});
    fixture_.settings->values["answerEngine"] = QStringLiteral("off");
    AppModel& model = start();
    const auto view = open(model);
    fixture_.settle();
    IntelligenceSection& intelligence = section(*view);
    // With answers off, opening the window asks Ollama for nothing.
    EXPECT_EQ(ollama_.listRequests(), 0u);

    QComboBox* engine = intelligence.enginePicker();
    // Activating index 1 (Ollama) writes "ollama" to the model and to the settings, and starts
    // exactly one list fetch.
    Q_EMIT engine->activated(1);
    fixture_.settle();
    EXPECT_EQ(model.answerEngine(), QStringLiteral("ollama"));
    EXPECT_EQ(fixture_.settings->values["answerEngine"].toString(), QStringLiteral("ollama"));
    EXPECT_EQ(ollama_.listRequests(), 1u);
    // Smallest first, as the server's client orders them.
    QComboBox* picker = intelligence.answerModel()->picker();
    EXPECT_EQ(entries(picker), (QStringList{QStringLiteral("Choose\u2026"), QStringLiteral("qwen3:4b \u00B7 2.5 GB"),
                                            QStringLiteral("llama3:8b \u00B7 4.7 GB")}));
    // No answer model has been chosen yet, so "Choose…" is current.
    EXPECT_EQ(picker->currentIndex(), 0);
    EXPECT_FALSE(shown(intelligence.answerModel()->warning()));

    // Picking index 1 writes "qwen3:4b" to both the model and the settings, and the picker stays
    // on it.
    Q_EMIT picker->activated(1);
    EXPECT_EQ(model.ollamaModel(), QStringLiteral("qwen3:4b"));
    EXPECT_EQ(fixture_.settings->values["ollamaModel"].toString(), QStringLiteral("qwen3:4b"));
    EXPECT_EQ(picker->currentIndex(), 1);

    // Another engine leaves the list; Ollama again asks anew and takes what is installed now.
    ollama_.setModels({{{"llama3:8b", 4'700'000'000}}});
    // Switching to "off" asks for nothing. The view keeps the list it last fetched, so it still
    // lists the old models although the server's list has changed.
    Q_EMIT engine->activated(2);
    fixture_.settle();
    EXPECT_EQ(ollama_.listRequests(), 1u);
    EXPECT_EQ(names(view->ollamaModels()), (std::vector<std::string>{"qwen3:4b", "llama3:8b"}));
    // Choosing Ollama again fetches anew. The chosen qwen3:4b is now missing, so it is added as
    // entry 2, selected, and the warning names it.
    Q_EMIT engine->activated(1);
    fixture_.settle();
    EXPECT_EQ(ollama_.listRequests(), 2u);
    EXPECT_EQ(entries(picker), (QStringList{QStringLiteral("Choose\u2026"), QStringLiteral("llama3:8b \u00B7 4.7 GB"),
                                            QStringLiteral("qwen3:4b \u2014 not installed")}));
    EXPECT_EQ(picker->currentIndex(), 2);
    EXPECT_TRUE(shown(intelligence.answerModel()->warning()));
    EXPECT_EQ(intelligence.answerModel()->warning()->textLabel()->text(), ModelChoice::missingWarning("qwen3:4b"));
}

TEST_F(IntelligenceSectionTest, OllamaNotAnsweringWarnsOnlyOnceAFetchHasFailed) {
    // Nothing is served on this port, so the list fetch fails. The endpoint carries its port and a
    // ten-second duration.
    fixture_.ollama = {testing::FakeServer::unusedPort(), std::chrono::seconds(10)};
    fixture_.settings->values["answerEngine"] = QStringLiteral("ollama");
    fixture_.settings->values["searchesByMeaning"] = true;
    fixture_.settings->values["embeddingModel"] = QStringLiteral("nomic-embed-text");
    // fixture_.start() is called directly, because this fixture's start() would replace the
    // endpoint with ollama_'s.
    AppModel& model = fixture_.start();
    const auto view = open(model);
    IntelligenceSection& intelligence = section(*view);

    // Asked, not yet answered: no warning, and no model rows.
    // Both panels say the same under their first row.
    const auto expectNotes = [&intelligence](const QString& text, const char* symbol) {
        for (Note* note : {intelligence.ollamaNote(), intelligence.meaningNote()}) {
            EXPECT_TRUE(shown(note));
            EXPECT_EQ(note->textLabel()->text(), text);
            EXPECT_EQ(note->symbolView()->name(), QLatin1String(symbol));
        }
    };
    // Checked before any events run: the fetch started by show() is still in flight.
    ASSERT_TRUE(intelligence.isFetching());
    expectNotes(QStringLiteral("Looking for Ollama on %1\u2026").arg(address()), "hourglass");
    EXPECT_FALSE(shown(intelligence.answerModel()));
    EXPECT_FALSE(shown(intelligence.embeddingModel()));

    // Once the failure has come back, there is no list at all (nullopt), and both notes switch to
    // "not answering".
    fixture_.settle();
    EXPECT_FALSE(intelligence.isFetching());
    EXPECT_FALSE(view->ollamaModels());
    const QString notAnswering =
        QStringLiteral("Ollama is not answering on %1. Start it, then reopen this window.").arg(address());
    expectNotes(notAnswering, "bolt.horizontal.circle");
    EXPECT_FALSE(shown(intelligence.embeddingModel()));
    EXPECT_FALSE(shown(intelligence.progressNote()));
    EXPECT_FALSE(shown(intelligence.troubleRow()));
    // A failed fetch leaves the search-by-meaning setting on.
    EXPECT_TRUE(intelligence.meaningSwitch()->isChecked());

    // Reopening the window asks again; the warning stays up while it waits.
    view->hide();
    // Showing the window again starts a new fetch. Until it answers, the earlier failure's text
    // stays.
    view->show();
    EXPECT_TRUE(intelligence.isFetching());
    EXPECT_EQ(intelligence.ollamaNote()->textLabel()->text(), notAnswering);
    // The second fetch is let finish before teardown.
    fixture_.settle();
}

TEST_F(IntelligenceSectionTest, AServerWithoutModelsSaysHowToInstallOneAndOffersOnlyChoose) {
    // A present but empty list: the server is running and has no models.
    ollama_.setModels(std::vector<std::pair<std::string, std::int64_t>>{});
    fixture_.settings->values["answerEngine"] = QStringLiteral("ollama");
    fixture_.settings->values["searchesByMeaning"] = true;
    AppModel& model = start();
    const auto view = open(model);
    fixture_.settle();
    IntelligenceSection& intelligence = section(*view);
    // An empty list is told apart from no list, and it selects the "no models" text with an
    // install hint.
    EXPECT_TRUE(view->ollamaModels() && view->ollamaModels()->empty());
    EXPECT_EQ(intelligence.ollamaNote()->textLabel()->text(),
              QStringLiteral("Ollama is running but has no models. Install a lean one with `ollama pull qwen3:4b`."));
    EXPECT_FALSE(shown(intelligence.answerModel()));
    // Search by meaning offers its picker even so; no model named, so no progress.
    EXPECT_FALSE(shown(intelligence.meaningNote()));
    EXPECT_TRUE(shown(intelligence.embeddingModel()));
    EXPECT_EQ(entries(intelligence.embeddingModel()->picker()), QStringList{QStringLiteral("Choose\u2026")});
    EXPECT_FALSE(shown(intelligence.progressNote()));
    EXPECT_FALSE(shown(intelligence.troubleRow()));
}

// Of two overlapping fetches, only the answer of the most recent one is used.
TEST_F(IntelligenceSectionTest, AnOlderFetchAnsweringLastIsDropped) {
    ollama_.setModels({{{"old:1b", 1'000'000'000}}});
    // The next list request is held by the fake server until release().
    ollama_.holdNextList();
    fixture_.settings->values["answerEngine"] = QStringLiteral("ollama");
    AppModel& model = start();
    const auto view = open(model);
    // The test waits until the first request has reached the server, so the hold applies to it.
    ASSERT_TRUE(testing::spinUntil([&] { return ollama_.listRequests() == 1; }));

    // Ollama chosen again while the first fetch waits: the second answers first.
    ollama_.setModels({{{"new:4b", 2'500'000'000}}});
    QComboBox* engine = section(*view).enginePicker();
    // Choosing "off" and then Ollama starts a second fetch. It is not held, so it answers first
    // with the new list.
    Q_EMIT engine->activated(2);
    Q_EMIT engine->activated(1);
    ASSERT_TRUE(testing::spinUntil([&] { return view->ollamaModels().has_value(); }));
    EXPECT_EQ(names(view->ollamaModels()), std::vector<std::string>{"new:4b"});

    // The held first fetch now answers last. Its answer must leave the second fetch's list and
    // picker as they are.
    ollama_.release();
    fixture_.settle();
    EXPECT_EQ(ollama_.listRequests(), 2u);
    EXPECT_EQ(names(view->ollamaModels()), std::vector<std::string>{"new:4b"});
    EXPECT_EQ(entries(section(*view).answerModel()->picker()),
              (QStringList{QStringLiteral("Choose\u2026"), QStringLiteral("new:4b \u00B7 2.5 GB")}));
}

// Unlike the engine picker, which fetches on every choice of Ollama, search by meaning fetches
// only when the view has no list yet.
TEST_F(IntelligenceSectionTest, SearchByMeaningAsksForTheListOnlyWhileItHasNone) {
    ollama_.setModels({{{"nomic-embed-text:latest", 274'000'000}}});
    fixture_.settings->values["answerEngine"] = QStringLiteral("off");
    AppModel& model = start();
    const auto view = open(model);
    fixture_.settle();
    IntelligenceSection& intelligence = section(*view);
    EXPECT_FALSE(shown(intelligence.embeddingModel()));
    EXPECT_EQ(ollama_.listRequests(), 0u);

    // Turning the switch on writes the setting at once. It also starts a fetch, because no list
    // has been fetched yet.
    intelligence.meaningSwitch()->click();
    EXPECT_TRUE(model.searchesByMeaning());
    EXPECT_TRUE(fixture_.settings->values["searchesByMeaning"].toBool());
    fixture_.settle();
    EXPECT_EQ(ollama_.listRequests(), 1u);
    EXPECT_TRUE(shown(intelligence.embeddingModel()));

    // Off hides the embedding picker, and on brings it back. Reopening the window then must not
    // fetch, because a list is already in hand.
    intelligence.meaningSwitch()->click();
    EXPECT_FALSE(shown(intelligence.embeddingModel()));
    intelligence.meaningSwitch()->click();
    view->hide();
    view->show();
    fixture_.settle();
    EXPECT_EQ(ollama_.listRequests(), 1u) << "a list in hand is not fetched again";

    // Index 1 is the only installed model, tagged ":latest". Choosing it writes the full name and
    // brings up the progress note.
    Q_EMIT intelligence.embeddingModel()->picker()->activated(1);
    fixture_.settle();
    EXPECT_EQ(model.embeddingModel(), QStringLiteral("nomic-embed-text:latest"));
    EXPECT_TRUE(shown(intelligence.progressNote()));
}

TEST_F(IntelligenceSectionTest, ProgressFollowsTheIndexerAndTryAgainReadsTheRest) {
    // The fake server refuses embedding requests, so the indexer stops with trouble and all three
    // screenshots stay unread.
    ollama_.setRefusesEmbedding(true);
    AppModel& model = startReading(3);
    const auto view = open(model);
    fixture_.settle();
    IntelligenceSection& intelligence = section(*view);
    // In trouble, the row with its reason and count replaces the progress note.
    ASSERT_TRUE(model.meaning().trouble());
    EXPECT_TRUE(shown(intelligence.troubleRow()));
    EXPECT_FALSE(shown(intelligence.progressNote()));
    EXPECT_EQ(intelligence.troubleRow()->subtitleLabel()->text(),
              QStringLiteral("Ollama's answers could not be used (model not found), so 3 screenshots are still unread."));
    EXPECT_EQ(intelligence.tryAgainButton()->toolTip(), QStringLiteral("Start reading the rest of the library again"));

    // Once embeddings are accepted again, Try Again reads the rest. The row goes away and the note
    // shows the complete state with its checkmark symbol.
    ollama_.setRefusesEmbedding(false);
    intelligence.tryAgainButton()->click();
    fixture_.settle();
    EXPECT_FALSE(shown(intelligence.troubleRow()));
    EXPECT_TRUE(shown(intelligence.progressNote()));
    EXPECT_EQ(intelligence.progressNote()->textLabel()->text(), QStringLiteral("All 3 screenshots have been read."));
    EXPECT_EQ(intelligence.progressNote()->symbolView()->name(), QStringLiteral("checkmark.circle"));
}

TEST_F(IntelligenceSectionTest, OneReadScreenshotIsCountedInTheSingular) {
    // A one-screenshot library that has been read fully picks the singular sentence.
    AppModel& model = startReading(1);
    const auto view = open(model);
    fixture_.settle();
    ASSERT_TRUE(model.meaning().isComplete());
    EXPECT_EQ(section(*view).progressNote()->textLabel()->text(), QStringLiteral("1 screenshot has been read."));
}

TEST_F(IntelligenceSectionTest, TheSwitchIsFixedInDemoMode) {
    // A demo model started with "--snapshot-meaning" has search by meaning checked and the switch
    // disabled.
    testing::DemoModel demo({"--snapshot-meaning", "nomic-embed-text"});
    PreferencesView view(demo.model());
    IntelligenceSection& intelligence = section(view);
    EXPECT_TRUE(intelligence.meaningSwitch()->isChecked());
    EXPECT_FALSE(intelligence.meaningSwitch()->isEnabled());
}

// The command puts the server's path in single quotes. An apostrophe inside the path is written as
// '\'' (close the quote, an escaped quote, reopen).
TEST_F(IntelligenceSectionTest, TheCommandQuotesItsPathAndCopyPutsAllOfItOnTheClipboard) {
    // quillory-mcp beside the program, in a folder whose name holds spaces and a quote.
    ModelServices services = fixture_.services();
    // The program lives in a folder whose name holds a space and an apostrophe, and quillory-mcp
    // is installed next to it.
    services.executable = fixture_.folder.path() / "Tom's Apps" / "bin" / "quillory";
    testing::installServerBeside(services.executable);
    // The AppModel is built from the edited services rather than through fixture_.start(), so this
    // executable path is the one it uses.
    AppModel model(services);
    fixture_.settle(model);
    PreferencesView view(model);
    view.setSection(Section::intelligence);
    IntelligenceSection& intelligence = section(view);

    const QString folder = QString::fromStdString(fixture_.folder.path().string());
    // The expected command is the fixed prefix, then the quoted path to quillory-mcp in the same
    // folder as the program.
    const QString command = QStringLiteral("claude mcp add quillory -- '") + folder +
                            QStringLiteral("/Tom'\\''s Apps/bin/quillory-mcp'");
    EXPECT_EQ(intelligence.commandField()->text(), command);
    EXPECT_TRUE(shown(intelligence.commandField()));
    EXPECT_FALSE(shown(intelligence.noServerNote()));
    ASSERT_TRUE(intelligence.mcpPanel()->noteLabel());
    EXPECT_EQ(intelligence.mcpPanel()->noteLabel()->text(),
              QStringLiteral("Run that in a terminal to add it to Claude Code. Nothing is exposed until you do; `claude "
                             "mcp remove quillory` undoes it."));

    // Too long for the field: elided in the middle, yet the whole command is its text.
    intelligence.commandField()->resize(260, intelligence.commandField()->sizeHint().height());
    const QString shownText = intelligence.commandField()->shownText();
    EXPECT_TRUE(shownText.startsWith(QStringLiteral("claude mcp add"))) << shownText.toStdString();
    EXPECT_TRUE(shownText.endsWith(QStringLiteral("quillory-mcp'"))) << shownText.toStdString();
    EXPECT_TRUE(shownText.contains(QChar(0x2026)));

    QClipboard* clipboard = QGuiApplication::clipboard();
    // The clipboard is first filled with HTML, so the test can see that copying replaces every
    // format and leaves only plain text. QClipboard takes ownership of the QMimeData it is given.
    auto* before = new QMimeData;
    before->setHtml(QStringLiteral("<b>something else</b>"));
    clipboard->setMimeData(before);
    // Copying twice in a row still leaves exactly one copy of the command.
    intelligence.copyButton()->click();
    intelligence.copyButton()->click();
    EXPECT_EQ(clipboard->text(), command);
    EXPECT_EQ(clipboard->mimeData()->formats(), QStringList{QStringLiteral("text/plain")});
    EXPECT_EQ(intelligence.copyButton()->toolTip(), QStringLiteral("Copy the command, then run it in a terminal"));
}

TEST_F(IntelligenceSectionTest, WithoutTheServerBesideItThePanelSaysSoUntilOneAppears) {
    AppModel& model = start();
    PreferencesView view(model);
    view.setSection(Section::intelligence);
    IntelligenceSection& intelligence = section(view);
    EXPECT_FALSE(shown(intelligence.commandField()));
    EXPECT_TRUE(shown(intelligence.noServerNote()));
    // The panel's note label may be null here, so "no label" and "a hidden label" both pass.
    EXPECT_FALSE(intelligence.mcpPanel()->noteLabel() && shown(intelligence.mcpPanel()->noteLabel()));

    // The section rechecks for the server only when the model emits changed(), so that signal is
    // emitted after the file is installed.
    testing::installServerBeside(fixture_.executable());
    Q_EMIT model.changed();
    EXPECT_TRUE(shown(intelligence.commandField()));
    EXPECT_FALSE(shown(intelligence.noServerNote()));
    EXPECT_TRUE(shown(intelligence.mcpPanel()->noteLabel()));
}

}  // namespace
}  // namespace quillory
