/*
 * Helpers for excluding an application. They provide a file dialog limited to .desktop files,
 * convert a chosen file into its desktop-file id, and open the picker so that its choice is added
 * to the model's exclusions.
 */
#include "app/settings/exclude_application.h"

#include "app/model/app_model.h"
#include "app/settings/application_picker.h"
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
    // QFile::encodeName converts the path to the local 8-bit encoding used for file names; the
    // standard application folders are passed along to DesktopFile::applicationId to work out the
    // id.
    const auto id = DesktopFile::applicationId(QFile::encodeName(file).toStdString(),
                                               DesktopEntries::standardFolders());
    if (!id) return std::nullopt;
    return QString::fromStdString(*id);
}

ApplicationPicker* pick(QWidget* parent, AppModel& model) {
    auto* picker = new ApplicationPicker(model, parent);
    picker->setAttribute(Qt::WA_DeleteOnClose);
    // The model is the connection's context, so the handler only runs while the model exists; if
    // nothing was chosen, nothing is added.
    QObject::connect(picker, &QDialog::accepted, &model, [picker, &model] {
        if (picker->chosen()) model.addExcludedApp(*picker->chosen());
    });
    // open() returns at once; the picker's result arrives later through accepted.
    picker->open();
    return picker;
}

}  // namespace quillory::ExcludeApplication
