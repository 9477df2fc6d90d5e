// The first-run steps, which the empty state shows while the library holds no screenshot.
//
// Placeholder: it shows nothing yet.
#pragma once

#include <QWidget>

namespace quillory {

class AppModel;

class FirstRunView : public QWidget {
    Q_OBJECT

public:
    explicit FirstRunView(AppModel& model, QWidget* parent = nullptr);
};

}  // namespace quillory
