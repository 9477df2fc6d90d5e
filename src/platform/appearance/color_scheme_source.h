// Whether the desktop asks applications for light or dark colours, and when that changes.
#pragma once

#include <QObject>

namespace quillory {

enum class ColorScheme { light, dark };

class ColorSchemeSource : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    virtual ColorScheme scheme() const = 0;

Q_SIGNALS:
    // Emitted whenever scheme() changes.
    void schemeChanged(quillory::ColorScheme scheme);
};

}  // namespace quillory
