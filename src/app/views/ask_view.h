// The Ask lens: the main pane while the lens is ask. It shows the evidence for the asked
// question and the answer the Asker writes, and starts the Asker each time the model's
// askCount changes while it is on screen.
//
// Placeholder: it shows nothing yet.
#pragma once

#include <QWidget>

namespace quillory {

class AppModel;
class Asker;

class AskView : public QWidget {
    Q_OBJECT

public:
    AskView(AppModel& model, Asker& asker, QWidget* parent = nullptr);
};

}  // namespace quillory
