/*
 * Starts the program's path, converted to a QString, as a detached process, and quits through the
 * application's event loop.
 */
#include "app/model/relauncher.h"

#include <QCoreApplication>
#include <QProcess>

namespace quillory {

bool ProcessRelauncher::startInstance(const std::filesystem::path& program, const QStringList& arguments) {
    return QProcess::startDetached(QString::fromStdString(program.string()), arguments);
}

void ProcessRelauncher::quit() { QCoreApplication::quit(); }

}  // namespace quillory
