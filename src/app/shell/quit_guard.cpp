#include "app/shell/quit_guard.h"

#include "app/model/app_model.h"
#include "app/model/quit_expectation.h"

#include <QCoreApplication>
#include <QEvent>

#include <algorithm>

namespace quillory {

namespace {

const QString pausedUntilKey = QStringLiteral("pausedUntil");
const QString recordsAfterRelaunchKey = QStringLiteral("recordsAfterRelaunch");

}  // namespace

QuitGuard::QuitGuard(AppModel& model, Ask ask, Terminate terminate, QObject* parent)
    : QObject(parent),
      model_(model),
      ask_(std::move(ask)),
      terminate_(terminate ? std::move(terminate) : Terminate([] { QCoreApplication::exit(0); })),
      timers_(model.services().clock) {
    QuitExpectation::observe([this](std::optional<double> until) { expectationChanged(until); });
}

QuitGuard::~QuitGuard() { QuitExpectation::observe({}); }

QuitGuard::Reply QuitGuard::reply(bool systemQuit) {
    if (QuitExpectation::isExpected(model_.timers().now())) return Reply::terminateNow;
    if (systemQuit) return Reply::terminateNow;
    if (model_.isRecording()) {
        const bool quit = ask_();
        // A system quit that came while the question was shown has ended the application.
        if (ended_) return Reply::terminateNow;
        if (!quit) return Reply::cancel;
    }
    if (model_.isDemo()) return Reply::terminateNow;
    model_.removeSetting(pausedUntilKey);
    model_.removeSetting(recordsAfterRelaunchKey);
    return Reply::terminateNow;
}

void QuitGuard::requestQuit() {
    if (asking_ || ended_) return;
    asking_ = true;
    const Reply answer = reply(false);
    asking_ = false;
    if (answer == Reply::terminateNow) end();
}

void QuitGuard::requestSystemQuit() {
    if (ended_) return;
    reply(true);
    end();
}

void QuitGuard::expectQuit() { QuitExpectation::expectUntil(model_.timers().now() + expectedQuitWindow); }

void QuitGuard::end() {
    if (ended_) return;
    ended_ = true;
    // Whether Quillory still opens at login decides whether the desktop's accessibility support
    // stays on after it: the entry may have been removed or switched off elsewhere since it was
    // last read.
    model_.refreshLoginItem();
    terminate_();
}

void QuitGuard::install(QCoreApplication* application) { application->installEventFilter(this); }

bool QuitGuard::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Quit || watched != QCoreApplication::instance()) return false;
    requestQuit();
    return true;
}

// The expected quit comes within moments of the announcement; one that has not come once the
// window is over is not coming, and a quit after that is an ordinary one.
void QuitGuard::expectationChanged(std::optional<double> until) {
    if (!until) return;
    const double left = std::max(0.0, *until - model_.timers().now());
    timers_.after(left, [until] {
        if (QuitExpectation::until() == until) QuitExpectation::expectUntil(std::nullopt);
    });
}

}  // namespace quillory
