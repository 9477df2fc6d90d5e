#include "app/settings/intelligence_section.h"

#include "app/look/surfaces.h"
#include "app/settings/preferences_view.h"

namespace quillory {

IntelligenceSection::IntelligenceSection(AppModel& model, PreferencesView& preferences, QWidget* parent)
    : SettingsSection(model, parent), preferences_(preferences) {
    addPanel(new Panel(std::nullopt, std::nullopt,
                       {new Note(tr("Answers, search by meaning and assistants are set here in a coming version."),
                                 QStringLiteral("sparkles"), Palette::secondary)}));
    follow();
}

void IntelligenceSection::refresh() {}

}  // namespace quillory
