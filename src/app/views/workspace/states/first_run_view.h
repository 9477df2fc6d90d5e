// The first-run steps, which the empty state shows while the library holds no screenshot: the
// application's icon, "Give your day a memory.", a sentence on what Quillory does with the
// current capture settings, and the one next step (items of the empty state's column, 18
// apart). The step is the model's: recording is not possible in this session (it needs X11),
// reopen, start recording, or waiting for the first screenshot (WaitingStep). In demo mode
// a fixed line stands in its place, unless "--snapshot-first-run" names a step to show.
#pragma once

#include "app/model/app_model_types.h"

#include <QWidget>

#include <optional>

class QPushButton;

namespace quillory {

class AppModel;
class Label;
class SpacedText;
class WaitingStep;

class FirstRunView : public QWidget {
    Q_OBJECT

public:
    // What the step area shows.
    struct Choice {
        // The demo's line instead of a step.
        bool demoLine = false;
        FirstRun step = FirstRun::done;
        // The waiting step's inputs.
        bool switchingApps = false;
        std::optional<double> due;
        bool operator==(const Choice&) const = default;
    };

    // `forced` is the step named on the command line (read only in demo mode); a name that
    // names no step still keeps the demo line away.
    static Choice choose(bool isDemo, const std::optional<QString>& forced, FirstRun modelStep,
                         bool waitingForAnotherApp, std::optional<double> nextCaptureAt, double now);

    explicit FirstRunView(AppModel& model, QWidget* parent = nullptr);

    const Choice& choice() const { return choice_; }
    QString introduction() const;
    // The step's pieces, for tests.
    Label* demoLine() const { return demoLine_; }
    QWidget* unavailableStep() const { return unavailable_; }
    QString unavailableNote() const;
    QString unavailableHeadline() const;
    QPushButton* reopenButton() const { return reopen_; }
    QPushButton* startButton() const { return start_; }
    // What the desktop needs for the lock to be known; hidden where it tells by itself.
    SpacedText* lockNote() const { return lockNote_; }
    // That an open Quillory window stops recording, where the desktop does not tell where it
    // is; hidden elsewhere.
    SpacedText* ownWindowsNote() const { return ownWindowsNote_; }
    WaitingStep* waitingStep() const { return waiting_; }

private:
    void follow();

    AppModel& model_;
    Choice choice_;
    SpacedText* intro_;
    Label* demoLine_;
    QWidget* demoItem_;
    // Recording is not possible here: a headline and the screen layer's sentence.
    QWidget* unavailable_;
    SpacedText* unavailableNote_;
    Label* unavailableHeadline_;
    QPushButton* reopen_;
    QWidget* reopenItem_;
    SpacedText* reopenNote_;
    QPushButton* start_;
    QWidget* startItem_;
    SpacedText* startNote_;
    SpacedText* lockNote_;
    SpacedText* ownWindowsNote_;
    WaitingStep* waiting_;
};

}  // namespace quillory
