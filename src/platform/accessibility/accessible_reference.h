// A reference to an accessible object as the accessibility bus passes it: the bus name of
// the application that serves it and its object path (D-Bus signature "(so)").
#pragma once

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QList>
#include <QMetaType>
#include <QString>

namespace quillory::accessibility {

struct AccessibleReference {
    QString service;
    QDBusObjectPath path;
};

// Makes "(so)", "a(so)" and "a{ss}" known to QtDBus; safe to call more than once.
void registerAccessibleTypes();

}  // namespace quillory::accessibility

QDBusArgument& operator<<(QDBusArgument& argument, const quillory::accessibility::AccessibleReference& reference);
const QDBusArgument& operator>>(const QDBusArgument& argument, quillory::accessibility::AccessibleReference& reference);

Q_DECLARE_METATYPE(quillory::accessibility::AccessibleReference)
