// What every section of the settings window shares: a column of panels over the model, shown
// anew from the model's values after each change it announces. Values go into the controls
// without their change signals, so that showing a setting never writes it back; only the
// owner's own clicks and moves reach the model.
#pragma once

#include <QWidget>

class QAbstractButton;
class QComboBox;

namespace quillory {

class AppModel;

class SettingsSection : public QWidget {
    Q_OBJECT

public:
    explicit SettingsSection(AppModel& model, QWidget* parent = nullptr);

    AppModel& model() const { return model_; }

protected:
    void addPanel(QWidget* panel);
    // Shows the model's values in the controls. Sections call follow() once their controls
    // exist; it shows them now and after every change.
    virtual void refresh() = 0;
    void follow();

    static void showValue(QAbstractButton* button, bool checked, bool enabled = true);
    static void showValue(QComboBox* picker, const QString& data);

private:
    AppModel& model_;
};

}  // namespace quillory
