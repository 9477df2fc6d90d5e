// What the launcher of the accessibility bus announces about the desktop's accessibility
// support, heard on a connection of the test's own.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

namespace quillory::testing {

class SupportChanges : public QObject {
    Q_OBJECT

public:
    explicit SupportChanges(QDBusConnection bus) : bus_(std::move(bus)) {
        listening_ = bus_.connect(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                  QStringLiteral("org.freedesktop.DBus.Properties"),
                                  QStringLiteral("PropertiesChanged"), this,
                                  SLOT(changed(QString, QVariantMap, QStringList)));
    }

    bool listening() const { return listening_; }
    // How often it was announced as turned off.
    int turnedOff = 0;

private slots:
    void changed(const QString& interface, const QVariantMap& values, const QStringList&) {
        if (interface == QLatin1String("org.a11y.Status") && values.value(QStringLiteral("IsEnabled")) == false) {
            ++turnedOff;
        }
    }

private:
    QDBusConnection bus_;
    bool listening_ = false;
};

}  // namespace quillory::testing
