/*
 * Builds the Intelligence section from three panels: the engine that writes answers with its
 * Ollama model choice, reading screenshots for meaning with an embedding model and its progress,
 * and the command that registers quillory-mcp. Each pick goes straight to AppModel. refresh()
 * redraws all three from the model, from Meaning's progress and from the Ollama model list kept by
 * PreferencesView. fetchModels() fetches that list on the model's background runner, but only
 * while the section is on screen, and a generation counter drops any reply that a newer fetch has
 * replaced.
 */
#include "app/settings/intelligence_section.h"

#include "app/look/formats.h"
#include "app/look/surfaces.h"
#include "app/look/switch.h"
#include "app/model/app_model.h"
#include "app/model/asker.h"
#include "app/model/meaning.h"
#include "app/settings/command_field.h"
#include "app/settings/model_choice.h"
#include "app/settings/preferences_view.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QStandardItemModel>

#include <memory>

namespace quillory {
namespace {

constexpr int enginePickerWidth = 190;

// These strings are both the combo items' data and the values answerEngine() is compared against,
// so they must match the model's names for the engines.
const QString appleEngine = QStringLiteral("apple");
const QString ollamaEngine = QStringLiteral("ollama");
const QString noEngine = QStringLiteral("off");

// Only the endpoint's port is used; the text always names the loopback address.
QString serverAddress(const Ollama::Endpoint& endpoint) { return QStringLiteral("127.0.0.1:%1").arg(endpoint.port); }

}  // namespace

IntelligenceSection::IntelligenceSection(AppModel& model, PreferencesView& preferences, QWidget* parent)
    : SettingsSection(model, parent), preferences_(preferences), engine_(new QComboBox),
      readinessDivider_(new RowDivider),
      readiness_(new Note(QString(), QStringLiteral("exclamationmark.circle"), Palette::warning)),
      ollamaDivider_(new RowDivider), ollamaNote_(new Note(QString(), QString(), Palette::secondary)),
      answerModel_(new ModelChoice(tr("Model"), tr("A four-billion-parameter model answers this in a second or two. A "
                                                   "larger one is slower and no better at reading ten short passages."))),
      meaningSwitch_(new Switch), meaningDivider_(new RowDivider),
      meaningNote_(new Note(QString(), QString(), Palette::secondary)),
      embeddingModel_(new ModelChoice(tr("Embedding model"),
                                      tr("nomic-embed-text is 274 MB and reads a screenshot in about nine milliseconds."))),
      progressDivider_(new RowDivider), tryAgain_(new QPushButton(tr("Try again"))),
      progress_(new Note(QString(), QString(), Palette::secondary)), commandRow_(new QWidget), command_(new CommandField),
      copy_(new QPushButton(tr("Copy"))),
      noServer_(new Note(tr("The server ships with Quillory as quillory-mcp, beside the quillory program. None lies "
                            "beside this copy, so there is no path to point an assistant at."),
                         QStringLiteral("hammer"), Palette::secondary)) {
    // Writing answers. The other platform's on-device model has no counterpart here: a stored
    // choice of it still shows, but it cannot be picked.
    engine_->addItem(tr("On-device model"), appleEngine);
    engine_->addItem(tr("Ollama"), ollamaEngine);
    engine_->addItem(tr("Don\u2019t write answers"), noEngine);
    // Item 0, the on-device engine, is disabled but kept, so a stored choice of it can still be
    // shown. The cast checks that the combo still uses its standard item model.
    if (auto* entries = qobject_cast<QStandardItemModel*>(engine_->model())) {
        entries->item(0)->setEnabled(false);
        entries->item(0)->setToolTip(tr("Not available on Linux"));
    }
    engine_->setFixedWidth(enginePickerWidth);
    engine_->setAccessibleName(tr("Write answers with"));
    answering_ = new Panel(tr("Writing answers"),
                           tr("Ask always finds the screenshots that answer a question. A model writes the paragraph over "
                              "them, and it runs here: Ollama\u2019s models are the ones already on this disk. "
                              "No question is sent anywhere."),
                           {new Row(tr("Write answers with"), std::nullopt, engine_), readinessDivider_, readiness_,
                            ollamaDivider_, ollamaNote_, answerModel_});
    addPanel(answering_);

    // Searching by meaning.
    tryAgain_->setToolTip(tr("Start reading the rest of the library again"));
    // Its subtitle is set in refresh() to Meaning's trouble text.
    troubleRow_ = new Row(tr("Reading stopped"), QString(), tryAgain_);
    meaning_ = new Panel(tr("Searching by meaning"),
                         tr("Full-text search is exact and instant, and cannot help when the page never used the word you "
                            "remember. With this on, Quillory reads each screenshot once with an embedding model and can "
                            "then find the ones that were about something. Reading a large library takes a few minutes "
                            "the first time and happens in the background; after that it is one screenshot as each is "
                            "captured."),
                         {new Row(tr("Read screenshots for meaning"), std::nullopt, meaningSwitch_), meaningDivider_,
                          meaningNote_, embeddingModel_, progressDivider_, troubleRow_, progress_});
    addPanel(meaning_);

    // Registering quillory-mcp: the command the owner runs, never run from here.
    command_->setAccessibleName(tr("Command that registers quillory-mcp"));
    copy_->setToolTip(tr("Copy the command, then run it in a terminal"));
    auto* commandLine = new QHBoxLayout(commandRow_);
    commandLine->setContentsMargins(14, 10, 14, 10);
    commandLine->setSpacing(10);
    commandLine->addWidget(command_, 0, Qt::AlignVCenter);
    commandLine->addStretch(1);
    commandLine->addWidget(copy_, 0, Qt::AlignVCenter);
    mcp_ = new Panel(tr("Screen history over MCP"), std::nullopt,
                     {new Note(tr("An assistant can look something up in your history instead of asking you to. It reads "
                                  "only the search index \u2014 times, applications, window titles and recognized text "
                                  "\u2014 never the pictures, and it cannot change anything."),
                               QStringLiteral("sparkles"), Palette::secondary),
                      new RowDivider, commandRow_, noServer_});
    addPanel(mcp_);

    // activated fires only on the owner's pick, never when refresh() sets the current item, so
    // showing a value never writes it back to the model.
    connect(engine_, &QComboBox::activated, this,
            [this](int index) { this->model().setAnswerEngine(engine_->itemData(index).toString()); });
    connect(answerModel_, &ModelChoice::chosen, this, [this](const QString& name) { this->model().setOllamaModel(name); });
    connect(meaningSwitch_, &Switch::toggled, this, [this](bool on) { this->model().setSearchesByMeaning(on); });
    connect(embeddingModel_, &ModelChoice::chosen, this,
            [this](const QString& name) { this->model().setEmbeddingModel(name); });
    // Try again hands the restart to the model's meaning sync.
    connect(tryAgain_, &QPushButton::clicked, this, [this] { this->model().syncMeaning(false); });
    // Only copies the shown text; nothing is run from here.
    connect(copy_, &QPushButton::clicked, this, [this] { QGuiApplication::clipboard()->setText(command_->text()); });

    // Choosing Ollama asks for its models again; switching search by meaning on asks when
    // there is no list yet. Only while the section is on screen: showing it asks too.
    connect(&model, &AppModel::answerEngineChanged, this, [this] {
        // While hidden nothing is fetched; showEvent fetches when the section appears.
        if (isVisible() && this->model().answerEngine() == ollamaEngine) fetchModels();
    });
    connect(&model, &AppModel::searchesByMeaningChanged, this, [this] {
        if (isVisible()) fetchForMeaning();
    });
    // Progress changes and new model lists both redraw the whole section.
    connect(&model.meaning(), &Meaning::changed, this, &IntelligenceSection::refresh);
    connect(&preferences_, &PreferencesView::ollamaModelsChanged, this, &IntelligenceSection::refresh);
    follow();
}

IntelligenceSection::Progress IntelligenceSection::progress(std::int64_t total, std::int64_t embedded, bool isReading,
                                                            bool hasTrouble) {
    // Trouble outranks everything; complete needs at least one screenshot. total 5 and embedded 5
    // is complete even while isReading. total 0 is never complete: it is reading or not started.
    if (hasTrouble) return Progress::stopped;
    if (total >= 1 && embedded >= total) return Progress::complete;
    if (isReading) return Progress::reading;
    return Progress::notStarted;
}

QString IntelligenceSection::progressText(Progress progress, std::int64_t total, std::int64_t embedded) {
    switch (progress) {
    case Progress::complete:
        if (total == 1) return tr("1 screenshot has been read.");
        return tr("All %1 screenshots have been read.").arg(Formats::count(total));
    case Progress::reading:
        return tr("Reading the library \u2014 %1 of %2 so far. You can close this window.")
            .arg(Formats::count(embedded), Formats::count(total));
    case Progress::notStarted: return tr("Not started yet.");
    // Stopped has no text. refresh() hides this note then and shows the trouble row instead.
    case Progress::stopped: break;
    }
    return {};
}

void IntelligenceSection::fetchModels() {
    // Every call bumps the counter. If fetch 1 is still waiting when fetch 2 starts, fetch 1's
    // reply sees 1 ≠ 2 and is dropped, and fetching_ stays true until fetch 2 answers.
    const std::uint64_t generation = ++fetchGeneration_;
    fetching_ = true;
    // Shared between the worker, which fills it, and the completion, which reads it.
    auto answer = std::make_shared<std::optional<std::vector<Ollama::Model>>>();
    // A local Ollama is built from the endpoint and captured by value, so the worker never touches
    // the section.
    const Ollama ollama(model().services().ollama);
    // Up to three seconds of waiting for the server: never on the GUI thread.
    model().background().submit(
        [ollama, answer] {
            // A throw leaves the answer empty, which the completion treats as no reply from the
            // server.
            try {
                *answer = ollama.models();
            } catch (const std::exception&) {
                // Out of memory while reading the list: as if the server had not answered.
            }
        },
        [section = QPointer<IntelligenceSection>(this), generation, answer] {
            // The QPointer is null if the section was destroyed before the reply arrived.
            if (!section || generation != section->fetchGeneration_) return;
            section->fetching_ = false;
            // An empty optional means the fetch failed. An empty vector means the server answered
            // with no models, which refresh() reports differently.
            section->fetchFailed_ = !answer->has_value();
            // The list is kept by PreferencesView, whose ollamaModelsChanged signal is connected
            // to refresh().
            section->preferences_.setOllamaModels(std::move(*answer));
        });
}

void IntelligenceSection::fetchForMeaning() {
    // Fetches only when searching by meaning is on, no list is held yet and no fetch is already
    // running.
    if (model().searchesByMeaning() && !preferences_.ollamaModels() && !fetching_) fetchModels();
}

void IntelligenceSection::showEvent(QShowEvent* event) {
    SettingsSection::showEvent(event);
    // With Ollama writing answers, every showing fetches again, so a server started or models
    // pulled meanwhile show up; otherwise only a missing list needed for meaning is fetched.
    if (model().answerEngine() == ollamaEngine) {
        fetchModels();
    } else {
        fetchForMeaning();
    }
    // Refreshes at once, so the "Looking for Ollama" state shows while the fetch runs.
    refresh();
}

void IntelligenceSection::showMissingList(Note* note) const {
    const QString address = serverAddress(model().services().ollama);
    // fetchFailed_ comes from the last reply; before any reply the note says Ollama is being
    // looked for.
    if (fetchFailed_) {
        note->setText(tr("Ollama is not answering on %1. Start it, then reopen this window.").arg(address));
        note->setSymbol(QStringLiteral("bolt.horizontal.circle"));
        note->setTone(Palette::warning);
    } else {
        note->setText(tr("Looking for Ollama on %1\u2026").arg(address));
        note->setSymbol(QStringLiteral("hourglass"));
        note->setTone(Palette::secondary);
    }
}

void IntelligenceSection::refresh() {
    AppModel& model = this->model();
    const std::optional<std::vector<Ollama::Model>>& installed = preferences_.ollamaModels();

    // Writing answers.
    const QString engine = model.answerEngine();
    showValue(engine_, engine);
    // Readiness is asked only for the on-device engine; any other engine leaves the warning
    // hidden.
    const std::optional<QString> notReady = engine == appleEngine ? Asker::appleReadiness().notReady : std::nullopt;
    readiness_->setText(notReady.value_or(QString()));
    readinessDivider_->setVisible(notReady.has_value());
    readiness_->setVisible(notReady.has_value());
    const bool byOllama = engine == ollamaEngine;
    ollamaDivider_->setVisible(byOllama);
    // Three cases: no list (still fetching or failed), an empty list, or models to choose from.
    if (!installed) {
        showMissingList(ollamaNote_);
    } else if (installed->empty()) {
        ollamaNote_->setText(tr("Ollama is running but has no models. Install a lean one with `ollama pull qwen3:4b`."));
        ollamaNote_->setSymbol(QStringLiteral("exclamationmark.circle"));
        ollamaNote_->setTone(Palette::warning);
    } else {
        answerModel_->showChoice(*installed, model.ollamaModel());
    }
    // The note shows only for Ollama with no models to offer; the chooser shows only when there
    // are some.
    ollamaNote_->setVisible(byOllama && (!installed || installed->empty()));
    answerModel_->setVisible(byOllama && installed && !installed->empty());

    // Searching by meaning.
    const bool searches = model.searchesByMeaning();
    showValue(meaningSwitch_, searches, !model.isDemo());
    meaningDivider_->setVisible(searches);
    // The meaning note covers only a missing list. An empty list still shows the embedding
    // chooser, since searches && installed is true.
    if (!installed) showMissingList(meaningNote_);
    meaningNote_->setVisible(searches && !installed);
    if (installed) embeddingModel_->showChoice(*installed, model.embeddingModel());
    embeddingModel_->setVisible(searches && installed);
    const Meaning& meaning = model.meaning();
    // Progress is shown only once an embedding model has been chosen.
    const bool showsProgress = searches && installed && !model.embeddingModel().isEmpty();
    const Progress reading = progress(meaning.total(), meaning.embedded(), meaning.isReading(), meaning.trouble().has_value());
    progressDivider_->setVisible(showsProgress);
    // The text is set even while the row is hidden; wrapping anywhere keeps long unbroken error
    // text inside the row.
    troubleRow_->subtitleLabel()->setTextWrappingAnywhere(meaning.trouble().value_or(QString()));
    // When reading has stopped, the trouble row with Try again takes the place of the progress
    // note.
    troubleRow_->setVisible(showsProgress && reading == Progress::stopped);
    progress_->setText(progressText(reading, meaning.total(), meaning.embedded()));
    switch (reading) {
    case Progress::complete:
        progress_->setSymbol(QStringLiteral("checkmark.circle"));
        progress_->setTone(Palette::live);
        break;
    case Progress::reading:
        progress_->setSymbol(QStringLiteral("hourglass"));
        progress_->setTone(Palette::secondary);
        break;
    case Progress::notStarted:
    // Stopped shares the dashed symbol, though the note is hidden in that state.
    case Progress::stopped:
        progress_->setSymbol(QStringLiteral("circle.dashed"));
        progress_->setTone(Palette::secondary);
        break;
    }
    progress_->setVisible(showsProgress && reading != Progress::stopped);

    // Registering quillory-mcp: the command is read anew, as the file beside this program may
    // have come or gone.
    const std::optional<QString> command = model.mcpCommand();
    // The note about running the command is shown only when there is a command.
    mcp_->setNote(command ? std::optional(tr("Run that in a terminal to add it to Claude Code. Nothing is exposed until "
                                             "you do; `claude mcp remove quillory` undoes it."))
                          : std::nullopt);
    command_->setCommand(command.value_or(QString()));
    commandRow_->setVisible(command.has_value());
    // With no command, the command row is hidden and the note explains why there is no path to
    // give.
    noServer_->setVisible(!command);
}

}  // namespace quillory
