#include "platform/accessibility/accessible_reference.h"

#include <QDBusMetaType>
#include <QMap>

namespace quillory::accessibility {

void registerAccessibleTypes() {
    static const bool registered = [] {
        qDBusRegisterMetaType<AccessibleReference>();
        qDBusRegisterMetaType<QList<AccessibleReference>>();
        qDBusRegisterMetaType<QMap<QString, QString>>();
        return true;
    }();
    (void)registered;
}

}  // namespace quillory::accessibility

QDBusArgument& operator<<(QDBusArgument& argument, const quillory::accessibility::AccessibleReference& reference) {
    argument.beginStructure();
    argument << reference.service << reference.path;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, quillory::accessibility::AccessibleReference& reference) {
    argument.beginStructure();
    argument >> reference.service >> reference.path;
    argument.endStructure();
    return argument;
}
