// A file manager on a test's own bus: it notes the items it was asked to show.
#pragma once

#include <QObject>
#include <QStringList>

namespace quillory::testing {

class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    QStringList shown;

public Q_SLOTS:
    void ShowItems(const QStringList& uris, const QString& startupID) {
        Q_UNUSED(startupID);
        shown << uris;
    }
};

}  // namespace quillory::testing
