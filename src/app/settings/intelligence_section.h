// The Intelligence section: which engine writes the paragraph of an answer, search by meaning
// with its embedding model and the indexer's progress, and the command that registers
// quillory-mcp with an assistant.
//
// The installed Ollama models are the settings view's shared list (PreferencesView::
// ollamaModels()), fetched here off the GUI thread: each time the section is shown and each
// time Ollama is chosen to write answers (replacing the list), and when search by meaning is
// switched on or shown while no list is held. A newer fetch makes an older one's result count
// for nothing. No list because nothing has answered yet is told apart from no list because
// Ollama did not answer: only the second warns.
#pragma once

#include "app/settings/settings_section.h"

#include <QString>

#include <cstdint>
#include <optional>

class QComboBox;
class QPushButton;

namespace quillory {

class CommandField;
class ModelChoice;
class Note;
class Panel;
class PreferencesView;
class Row;
class RowDivider;
class Switch;

class IntelligenceSection : public SettingsSection {
    Q_OBJECT

public:
    IntelligenceSection(AppModel& model, PreferencesView& preferences, QWidget* parent = nullptr);

    // What the indexer's progress shows, the first that holds: reading stopped with a
    // sentence, every screenshot read, reading, not started.
    enum class Progress { stopped, complete, reading, notStarted };
    static Progress progress(std::int64_t total, std::int64_t embedded, bool isReading, bool hasTrouble);
    // The note of a progress other than stopped.
    static QString progressText(Progress progress, std::int64_t total, std::int64_t embedded);

    // A fetch of the model list is on its way.
    bool isFetching() const { return fetching_; }

    Panel* answeringPanel() const { return answering_; }
    QComboBox* enginePicker() const { return engine_; }
    // The sentence under the picker when the chosen engine cannot write here.
    Note* readinessNote() const { return readiness_; }
    // Under the picker while Ollama writes answers and there is no model list to choose from:
    // waiting for Ollama, Ollama not answering, or Ollama without models.
    Note* ollamaNote() const { return ollamaNote_; }
    ModelChoice* answerModel() const { return answerModel_; }

    Panel* meaningPanel() const { return meaning_; }
    Switch* meaningSwitch() const { return meaningSwitch_; }
    // Under the switch instead of the embedding model while there is no model list.
    Note* meaningNote() const { return meaningNote_; }
    ModelChoice* embeddingModel() const { return embeddingModel_; }
    Row* troubleRow() const { return troubleRow_; }
    QPushButton* tryAgainButton() const { return tryAgain_; }
    Note* progressNote() const { return progress_; }

    Panel* mcpPanel() const { return mcp_; }
    CommandField* commandField() const { return command_; }
    QPushButton* copyButton() const { return copy_; }
    // Shown instead of the command when no quillory-mcp lies beside this program.
    Note* noServerNote() const { return noServer_; }

protected:
    void refresh() override;
    void showEvent(QShowEvent* event) override;

private:
    // Asks Ollama for its installed models (on the model's background worker) and puts the
    // answer, or none, in the settings view's list.
    void fetchModels();
    // The note shown for a missing model list: waiting, or the warning after a failed fetch.
    void showMissingList(Note* note) const;
    // Fetches when search by meaning is on and no list is held or on its way.
    void fetchForMeaning();

    PreferencesView& preferences_;

    QComboBox* engine_;
    Panel* answering_;
    RowDivider* readinessDivider_;
    Note* readiness_;
    RowDivider* ollamaDivider_;
    Note* ollamaNote_;
    ModelChoice* answerModel_;

    Switch* meaningSwitch_;
    Panel* meaning_;
    RowDivider* meaningDivider_;
    Note* meaningNote_;
    ModelChoice* embeddingModel_;
    RowDivider* progressDivider_;
    Row* troubleRow_;
    QPushButton* tryAgain_;
    Note* progress_;

    Panel* mcp_;
    QWidget* commandRow_;
    CommandField* command_;
    QPushButton* copy_;
    Note* noServer_;

    // Raised by every fetch: a result that comes back under another value is dropped.
    std::uint64_t fetchGeneration_ = 0;
    bool fetching_ = false;
    // The last fetch that came back found no Ollama answering.
    bool fetchFailed_ = false;
};

}  // namespace quillory
