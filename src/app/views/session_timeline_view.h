// The timeline lens: the listed screenshots as the day's stretches of work. The main pane
// while the lens is timeline and the list is not empty.
//
// Placeholder: it shows nothing yet.
#pragma once

#include <QWidget>

namespace quillory {

class AppModel;

class SessionTimelineView : public QWidget {
    Q_OBJECT

public:
    explicit SessionTimelineView(AppModel& model, QWidget* parent = nullptr);
};

}  // namespace quillory
