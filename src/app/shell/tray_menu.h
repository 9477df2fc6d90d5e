// The menu of the tray item: the recording status and the last error, the recording controls
// that must stay reachable with the window closed, and the way back to the windows and out.
//
//   status lines                          (inactive, verbatim; while the status is the idle one
//                                          and recording cannot start, why not, whole: with
//                                          what the owner can do about it)
//   error lines                           (inactive, verbatim; only while there is an error
//                                          that the status lines do not tell already)
//   Pause Recording / Resume Recording / Start Recording     (disabled in demo mode and
//                                                             wherever recording cannot start)
//   Pause For ▸ 15 minutes, 1 hour, until morning             (while recording)
//   Cancel Timed Pause                                        (during a timed pause)
//   Capture Now                                               (enabled while recording)
//   Exclude the App in Front
//   Open Quillory
//   Settings…
//   ─────
//   Quit Quillory                                             (through the quit guard)
//
// A text longer than a tray shows on one line (trays cut a long item off, the part that says
// what to do first) takes as many lines as it needs, broken between words.
//
// It keeps nothing of its own: every change the model announces sets the items' titles, whether
// they show and whether they work from the model's state (some trays never say when they show
// the menu, so it is always up to date). The items stay the same objects, so an open menu or
// submenu stays open while the status line changes under it; lines are added when a text
// needs more of them, and hidden when it needs fewer.
#pragma once

#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QMenu;

namespace quillory {

class AppModel;

class TrayMenu : public QObject {
    Q_OBJECT

public:
    struct Actions {
        std::function<void()> openWorkspace;
        std::function<void()> openSettings;
        std::function<void()> quit;
    };

    TrayMenu(AppModel& model, Actions actions, QObject* parent = nullptr);
    ~TrayMenu() override;

    QMenu* menu() const { return menu_.get(); }

    // The most characters a line of the menu's texts holds.
    static constexpr int lineWidth = 56;
    // `text` as lines of at most `width` characters, broken between words (a word longer than
    // that, a path, after one of its slashes where it can), each of its paragraphs on lines of
    // its own.
    static QStringList lines(const QString& text, int width);
    // What the status lines say: the model's status as the window shows it, and in place of the
    // short reason why recording cannot start, the whole one.
    static QString statusText(const AppModel& model);

    // Sets the items from the model's state now (every change the model announces does).
    void update();

private:
    // Shows `lines` on the items of `shown`, adding items when there are too few.
    void showLines(std::vector<QAction*>& shown, const QStringList& lines);

    AppModel& model_;
    Actions actions_;
    std::unique_ptr<QMenu> menu_;
    std::vector<QAction*> statusLines_;
    std::vector<QAction*> errorLines_;
    QAction* record_ = nullptr;
    QMenu* pauseFor_ = nullptr;
    QAction* cancelPause_ = nullptr;
    QAction* capture_ = nullptr;
};

}  // namespace quillory
