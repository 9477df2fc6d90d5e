// The Intelligence section: writing answers, search by meaning and registering quillory-mcp
// with an assistant. Its panels are still to come; until then it says so.
//
// It reads the model and the settings view's shared state: PreferencesView::ollamaModels()
// (the installed Ollama models, fetched here and shared by the answering and meaning panels)
// and setOllamaModels(). Panels are added with addPanel() in the constructor, and refresh()
// shows the model's values in them after every change (SettingsSection); the view also
// observes model.meaning() so that the indexer's progress shows.
#pragma once

#include "app/settings/settings_section.h"

namespace quillory {

class PreferencesView;

class IntelligenceSection : public SettingsSection {
    Q_OBJECT

public:
    IntelligenceSection(AppModel& model, PreferencesView& preferences, QWidget* parent = nullptr);

protected:
    void refresh() override;

private:
    PreferencesView& preferences_;
};

}  // namespace quillory
