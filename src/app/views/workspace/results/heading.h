// The heading of the pane column (not in the ask lens): the listed period as a title, the count
// sentence (none while a list is read with nothing listed yet, nor over a history that cannot
// be read) with a note on how complete the list is and, while older screenshots can still be
// listed, "Show earlier"; a small spinner while the list is read again; and, once a day is
// chosen, previous day, "Today" and next day. The window pads it 26 left and right, 24 on top
// and 20 below. Everything follows the model; the heading keeps nothing of its own. A search's
// count is said to screen readers once the list settled.
#pragma once

#include "app/model/app_model_types.h"

#include <QWidget>

#include <cstddef>

class QPushButton;

namespace quillory {

class Announcer;
class AppModel;
class ElidedLabel;
class Label;
class Spinner;
class TextButton;
class WorkspaceState;

class Heading : public QWidget {
    Q_OBJECT

public:
    Heading(AppModel& model, WorkspaceState& state, QWidget* parent = nullptr);

    // What the count sentence says.
    struct Count {
        std::size_t listed = 0;
        Listing listing = Listing::complete;
        bool byMeaning = false;
        bool searching = false;  // a query is typed
        bool canShowEarlier = false;
    };
    // "1 moment", "1,234 matches", "Newest 1,500 moments", "12 by meaning", followed by
    // " · this day holds more than the list shows" or " · choose a day for earlier ones"
    // when the list is the newest part and cannot grow by "Show earlier".
    static QString countLabel(const Count& count);
    // The sentence for the model now.
    QString countLabel() const;

    ElidedLabel* title() const { return title_; }
    Label* count() const { return count_; }
    TextButton* showEarlierButton() const { return showEarlier_; }
    Spinner* spinner() const { return spinner_; }
    QPushButton* previousDayButton() const { return previous_; }
    QPushButton* todayButton() const { return today_; }
    QPushButton* nextDayButton() const { return next_; }

private:
    void refresh();

    AppModel& model_;
    ElidedLabel* title_;
    Label* count_;
    TextButton* showEarlier_;
    Spinner* spinner_;
    QPushButton* previous_;
    QPushButton* today_;
    QPushButton* next_;
    Announcer* announcer_;
};

}  // namespace quillory
