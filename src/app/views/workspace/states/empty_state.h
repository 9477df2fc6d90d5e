// The pane when nothing else shows. The window hands it two flags: the library is empty (then
// it shows the first-run steps, FirstRunView, and nothing else), and the library is not empty
// while no search is typed. Otherwise it says why nothing is listed and offers one action, or
// that the history cannot be read and why (EmptyContent): a large symbol, a title, a sentence
// and the action's buttons, centred in the pane 18 apart. The column scrolls when the pane is
// too low for it.
#pragma once

#include "app/views/workspace/states/empty_content.h"

#include <QWidget>

class QPushButton;

namespace quillory {

class AppModel;
class FirstRunView;
class Label;
class SpacedText;
class SymbolView;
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

    // What it shows now (none while the first-run steps show).
    const std::optional<EmptyContent>& content() const { return content_; }
    FirstRunView* firstRun() const { return firstRun_; }
    // The column that scrolls when the pane is too low for it.
    QWidget* page() const { return page_; }
    // The action's button, and the plain "Show all history" under "Search by meaning".
    QPushButton* actionButton() const;
    QPushButton* plainButton() const { return plain_; }

private:
    void follow();
    void act();
    void showAllHistory();

    AppModel& model_;
    Flags flags_;
    std::optional<EmptyContent> content_;
    QWidget* page_;
    FirstRunView* firstRun_;
    QWidget* message_;
    SymbolView* symbol_;
    Label* title_;
    SpacedText* detail_;
    // Filled (accent) and bordered: the action table asks for either.
    QPushButton* prominent_;
    QPushButton* bordered_;
    QPushButton* plain_;
};

}  // namespace quillory
