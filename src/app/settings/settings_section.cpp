/*
 * Builds each settings section's column of panels and the helpers that push model values into
 * controls with their signals blocked. follow() ties refresh() to the model's changed signal and
 * runs it once.
 */
#include "app/settings/settings_section.h"

#include "app/model/app_model.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace quillory {

SettingsSection::SettingsSection(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);
}

void SettingsSection::addPanel(QWidget* panel) { layout()->addWidget(panel); }

void SettingsSection::follow() {
    connect(&model_, &AppModel::changed, this, &SettingsSection::refresh);
    refresh();
}

void SettingsSection::showValue(QAbstractButton* button, bool checked, bool enabled) {
    const QSignalBlocker quiet(button);
    button->setChecked(checked);
    button->setEnabled(enabled);
}

void SettingsSection::showValue(QComboBox* picker, const QString& data) {
    const QSignalBlocker quiet(picker);
    // findData gives -1 for a value missing from the list, which leaves the picker with no current
    // entry.
    picker->setCurrentIndex(picker->findData(data));
}

}  // namespace quillory
