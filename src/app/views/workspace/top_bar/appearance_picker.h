// The appearance menu of the top bar: a symbol button for the mode in force (half-filled
// circle for "Match System", sun for "Light", moon for "Dark") whose menu lists the three
// modes, the current one checked. It reads no model: it shows setMode() and reports a choice
// with modeChosen(). A mode text it does not know shows as "system".
#pragma once

#include "app/views/workspace/top_bar/header_icon_button.h"

class QMenu;

namespace quillory {

class AppearancePicker : public HeaderIconButton {
    Q_OBJECT

public:
    explicit AppearancePicker(QWidget* parent = nullptr);

    static QString symbolOf(const QString& mode);

    QString mode() const { return mode_; }
    void setMode(const QString& mode);
    QMenu* menu() const { return menu_; }

Q_SIGNALS:
    void modeChosen(const QString& mode);

private:
    QString mode_;
    QMenu* menu_;
};

}  // namespace quillory
