// The pane when nothing else shows. The window hands it two flags: the library is empty (then
// it shows the first-run steps, FirstRunView), and the library is not empty while no search is
// typed (it picks the large symbol, "calendar" rather than "magnifyingglass", and lets the
// rows offer the latest day with history). It fills the pane and centres its rows (18 apart).
//
// Placeholder: it shows nothing yet.
#pragma once

#include <QWidget>

namespace quillory {

class AppModel;
class FirstRunView;
class WorkspaceState;

class EmptyState : public QWidget {
    Q_OBJECT

public:
    struct Flags {
        bool libraryEmpty = false;
        bool noSearch = false;
        bool operator==(const Flags&) const = default;
    };

    EmptyState(AppModel& model, WorkspaceState& state, QWidget* parent = nullptr);

    const Flags& flags() const { return flags_; }
    void setFlags(const Flags& flags);

private:
    Flags flags_;
    FirstRunView* firstRun_;
};

}  // namespace quillory
