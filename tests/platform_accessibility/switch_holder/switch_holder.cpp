// switch_holder MARKER: turns the desktop's accessibility support on as a recording does, with
// MARKER as its marker, and holds it until killed, as a run that crashes while recording.
#include "platform/accessibility/desktop_accessibility.h"

#include <QCoreApplication>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    QCoreApplication application(argc, argv);
    quillory::accessibility::StatusAccessibility support(QDBusConnection::sessionBus(), argv[1]);
    support.turnOn();
    return QCoreApplication::exec();
}
