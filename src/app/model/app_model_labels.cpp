// The texts of the settings' choices, the appearance, excluding applications, and small texts
// the settings window shows.
#include "app/model/app_model.h"

namespace quillory {

QString AppModel::intervalLabel(double) { return {}; }

QString AppModel::everyIntervalLabel(double) { return {}; }

QString AppModel::refreshLabel(double) { return {}; }

QString AppModel::retentionLabel(int) { return {}; }

QString AppModel::changeLabel(const QString&) { return {}; }

QString AppModel::appearanceLabel(const QString&) { return {}; }

void AppModel::applyAppearance() {}

void AppModel::excludeFrontmostApp() {}

void AppModel::addExcludedApp(const QString&) {}

QStringList AppModel::displayNames() const { return {}; }

std::optional<QString> AppModel::mcpCommand() const { return std::nullopt; }

void AppModel::openPermissions() {}

QString AppModel::libraryFolder() const { return {}; }

QString AppModel::storageLabel() const { return {}; }

}  // namespace quillory
