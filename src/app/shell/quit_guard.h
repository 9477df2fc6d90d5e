// Every way the application can end passes here. reply() decides, testing in this order:
//   1. a quit is expected (an update relaunch, a reopen, a power-off, the session ending)
//      and its time has not passed: quit at once;
//   2. the quit has a system reason (SIGTERM, SIGHUP): quit at once;
//   3. recording: ask; anything but "Quit Quillory" keeps the application running;
//   4. demo mode: quit at once, touching no setting;
//   5. otherwise remove "pausedUntil" and "recordsAfterRelaunch" and quit.
// So a timed pause or an interrupted recording outlives a relaunch, a log-out and a
// shut-down, but not an ordinary quit. Whatever ends the application, the login item is read
// again from the desktop first, so that the accessibility support is left on only while
// Quillory still opens at login.
//
// Ordinary quits: the menus' "Quit Quillory", Ctrl+Q, Ctrl+C in a terminal, and every
// QCoreApplication::quit() (install() routes the application's quit event here).
//
// An expected quit that has not come once its time is over is forgotten (on the continuous
// clock, so setting the wall clock back does not stretch it): a later quit asks as usual and
// removes the relaunch mark.
#pragma once

#include "app/model/clock.h"

#include <QObject>

#include <functional>
#include <optional>

class QCoreApplication;

namespace quillory {

class AppModel;

class QuitGuard : public QObject {
    Q_OBJECT

public:
    enum class Reply { terminateNow, cancel };
    // Asks the owner before quitting while recording; true: quit.
    using Ask = std::function<bool()>;
    // Ends the application (QCoreApplication::exit(0) by default).
    using Terminate = std::function<void()>;

    // How long a quit counts as expected after a power-off or the session's end is announced.
    static constexpr double expectedQuitWindow = 60;

    QuitGuard(AppModel& model, Ask ask, Terminate terminate = {}, QObject* parent = nullptr);
    ~QuitGuard() override;

    // The decision, with its one effect: the removal of the two state keys on an ordinary quit.
    Reply reply(bool systemQuit);

    // A quit asked for by the owner or by the program: ends the application when reply() says
    // so. While the question is shown, a further ordinary request does nothing.
    void requestQuit();
    // A quit with a system reason: ends the application, the question closed if it is shown.
    void requestSystemQuit();
    // The power-off or the session's end was announced: the quit that follows is expected.
    void expectQuit();

    // Takes the quit events of `application` (QCoreApplication::quit() and the platform's own
    // requests) and passes them through requestQuit().
    void install(QCoreApplication* application);

    // Whether the question is shown now.
    bool isAsking() const { return asking_; }
    // Whether the guard has ended the application.
    bool hasEnded() const { return ended_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void end();
    void expectationChanged(std::optional<double> until);

    AppModel& model_;
    Ask ask_;
    Terminate terminate_;
    Timers timers_;
    bool asking_ = false;
    bool ended_ = false;
};

}  // namespace quillory
