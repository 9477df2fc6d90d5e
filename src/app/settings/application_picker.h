// The window of "Exclude an application": the applications with a window on screen, then
// every installed one, with a search field. "Exclude" (or a double click) takes the chosen
// one; "Choose a File…" picks a desktop entry anywhere instead. Applications already
// excluded are shown but cannot be chosen.
#pragma once

#include "app/settings/application_choices.h"

#include <QDialog>

#include <optional>
#include <vector>

class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedWidget;

namespace quillory {

class AppModel;
class Label;

class ApplicationPicker : public QDialog {
    Q_OBJECT

public:
    // Starts gathering the applications off the GUI thread; the list fills when it ends.
    ApplicationPicker(AppModel& model, QWidget* parent = nullptr);

    void setChoices(std::vector<ApplicationChoice> choices);
    const std::vector<ApplicationChoice>& choices() const { return choices_; }
    // The desktop-file id the owner took; none until then.
    const std::optional<QString>& chosen() const { return chosen_; }

    QLineEdit* searchField() const { return search_; }
    QListWidget* list() const { return list_; }
    QPushButton* excludeButton() const { return exclude_; }
    QPushButton* fileButton() const { return file_; }
    // The text in place of the list while it is empty ("Looking for applications…", "No
    // applications match"), empty while the list shows.
    QString emptyText() const;

Q_SIGNALS:
    void choicesChanged();

private:
    void filter();
    void take();
    void chooseFile();

    std::vector<ApplicationChoice> choices_;
    std::optional<QString> chosen_;
    bool gathered_ = false;
    QLineEdit* search_;
    QStackedWidget* pages_;
    QListWidget* list_;
    Label* empty_;
    QPushButton* file_;
    QPushButton* cancel_;
    QPushButton* exclude_;
};

}  // namespace quillory
