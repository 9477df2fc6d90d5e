/*
 * Builds a file dialog limited to one existing .desktop file and maps the chosen file to a
 * desktop-file id through DesktopFile and the standard application folders. It then adds that id
 * to the model's exclusions.
 */
#include "app/views/exclude_application.h"

#include "app/model/app_model.h"
#include "platform/desktop/desktop_entries.h"
#include "platform/xdg/desktop_file.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>

namespace quillory::ExcludeApplication {

std::unique_ptr<QFileDialog> dialog(QWidget* parent) {
    auto chooser = std::make_unique<QFileDialog>(parent, QCoreApplication::translate("ExcludeApplication", "Exclude an application"),
                                                 QStringLiteral("/usr/share/applications"),
                                                 QCoreApplication::translate("ExcludeApplication", "Applications (*.desktop)"));
    chooser->setFileMode(QFileDialog::ExistingFile);
    chooser->setAcceptMode(QFileDialog::AcceptOpen);
    return chooser;
}

std::optional<QString> idOf(const QString& file) {
    // The path is encoded with the local file-name encoding, so names outside ASCII reach the
    // lookup as the file system spells them.
    const auto id = DesktopFile::applicationId(QFile::encodeName(file).toStdString(),
                                               DesktopEntries::standardFolders());
    if (!id) return std::nullopt;
    return QString::fromStdString(*id);
}

void pick(QWidget* parent, AppModel& model) {
    const auto chooser = dialog(parent);
    // A cancelled dialog or an empty selection returns before any lookup, and only the first
    // selected file is used.
    if (chooser->exec() != QDialog::Accepted || chooser->selectedFiles().isEmpty()) return;
    if (const auto id = idOf(chooser->selectedFiles().first())) model.addExcludedApp(*id);
}

}  // namespace quillory::ExcludeApplication
