// The capture step: what is on the screen becomes a saved screenshot, or a status that says
// why not.
#include "app/model/app_model.h"
#include "app/model/error_text.h"

#include "app/model/screen_state.h"
#include "core/capture/capture_rules.h"
#include "core/capture/window_title.h"
#include "core/imaging/changed_text.h"
#include "core/store/store_error.h"

#include <QUuid>

#include <algorithm>
#include <cmath>
#include <exception>
#include <system_error>
#include <utility>
#include <variant>

namespace quillory {

namespace {

// The change test compares 192 by 192 grey fingerprints; a cell moved when its grey level
// changed by more than 2.
constexpr int fingerprintSize = 192;
constexpr std::uint8_t cellTolerance = 2;
// In the "obvious" mode a screen changed when at least this many cells moved.
constexpr std::int64_t obviousChange = 61;
// A step that has waited this long at one point says what for: an app switch's capture, which
// waits as long for the step, has then been given up, and the loop's next one waits too.
constexpr double waitSaid = 2;
// A loaded recognition engine holds some 30 MB; loading it again costs about half a second
// of CPU, which after five idle minutes is below 0.2 % of a core.
constexpr double recognitionIdle = 5 * 60;
// The session's lock sources answer a moment after start (a few D-Bus round trips, and the
// GNOME Shell extension's first reply); until then a step looks again every tenth of a
// second, for at most two.
constexpr double lockAnswerStep = 0.1;
constexpr int lockAnswerLooks = 20;
// A desktop that missed a reply is asked again after a second, then after twice as long each
// time, a minute at most; one that has missed every reply for five minutes is given up.
constexpr double firstAskAgain = 1;
constexpr double longestAskAgain = 60;
constexpr double silenceGivenUpAfter = 5 * 60;

// Whether a password prompt held the keyboard; why the desktop's XWayland could not tell.
struct Keyboard {
    bool held = false;
    std::optional<XwaylandTrouble> trouble;
};

// What the worker read of the desktop before the grab, as far as the guards let it go.
struct Before {
    bool asleep = false;
    Keyboard keyboard;
    DesktopReading reading;
};

// One screenshot with what was read around it.
struct Grab {
    std::shared_ptr<const Screenshot> shot;
    std::optional<ScreenWindow> activeBefore;
    std::optional<ScreenWindow> activeAfter;
    Keyboard keyboard;
    std::optional<Fingerprint> fingerprint;
};

std::vector<std::string> ids(const QStringList& bundles) {
    std::vector<std::string> result;
    for (const QString& bundle : bundles) result.push_back(bundle.toStdString());
    return result;
}

QString skipStatus(CaptureSkip skip) {
    switch (skip) {
    case CaptureSkip::noFrontApplication:
        return AppModel::tr("Waiting for an active application");
    case CaptureSkip::ourApplicationInFront:
        return AppModel::quilloryIsInFront();
    case CaptureSkip::excludedInFront:
        return AppModel::tr("Skipped an excluded app");
    case CaptureSkip::excludedVisible:
        return AppModel::tr("Skipped: an excluded app is visible");
    case CaptureSkip::unnamedWindow:
        return AppModel::tr("Skipped: a window on screen does not say which app it belongs to");
    case CaptureSkip::ownWindowVisible:
        return AppModel::tr("Skipped while a Quillory window is on the screen");
    case CaptureSkip::applicationSwitched:
        return AppModel::tr("Skipped a screen during an app switch");
    case CaptureSkip::frontWindowChanged:
        return AppModel::tr("Skipped a screen while the front window changed");
    }
    return {};
}

// Why no screenshot is kept while XWayland cannot be asked, with what lets it be asked again.
QString xwaylandTroubleStatus(XwaylandTrouble trouble) {
    switch (trouble) {
    case XwaylandTrouble::silent:
        return AppModel::tr("Skipped: XWayland does not answer, so Quillory cannot tell whether an X11 window holds "
                            "the keyboard; recording goes on once it answers again");
    case XwaylandTrouble::noDisplay:
        return AppModel::tr("Skipped: Quillory was started without the session's display, so it cannot ask XWayland "
                            "whether an X11 window holds the keyboard; quit Quillory and start it from the "
                            "application menu");
    case XwaylandTrouble::refused:
        return AppModel::tr("Skipped: XWayland does not let Quillory in, so Quillory cannot tell whether an X11 window "
                            "holds the keyboard; quit Quillory and start it from the application menu");
    }
    return {};
}

// What an application is called in the history: its name, else its id.
std::string nameOf(const ScreenApp& app) { return app.name.empty() ? app.id : app.name; }

// Why a capture is skipped when the password question did not settle; none when it did.
std::optional<QString> passwordSkipStatus(PasswordFocus focus, const std::string& name) {
    const QString app = QString::fromStdString(name);
    switch (focus) {
    case PasswordFocus::elsewhere:
    case PasswordFocus::password:
        return std::nullopt;
    case PasswordFocus::unknown:
        return AppModel::tr("Skipped %1: it did not answer in time whether a password field has the focus").arg(app);
    case PasswordFocus::unfocused:
        return AppModel::tr("Skipped %1: no control in its window has the keyboard focus; click into it").arg(app);
    case PasswordFocus::unnamed:
        // Restarted while the desktop's accessibility support is on, a program that can join the
        // bus is found there by its window's title; nothing else lets it be asked.
        return AppModel::tr("Skipped %1: Quillory cannot find the program that shows it to ask about password fields; "
                            "if it was open before recording began, quit it (every window of it) and start it again")
            .arg(app);
    case PasswordFocus::absent:
        return AppModel::tr("Skipped %1: quit it (every window of it) and start it again so that it can be asked about "
                            "password fields")
            .arg(app);
    case PasswordFocus::absentUntilTyping:
        return AppModel::tr("Skipped %1: type something in it so that it can be asked about password fields").arg(app);
    case PasswordFocus::untold:
        // Its focus was set before anyone on the bus could see it; a move, or the window coming to
        // the front again, makes the application tell where it is.
        return AppModel::tr("Skipped %1: Quillory cannot tell yet where the keyboard focus is in it; switch to another "
                            "window and back, or move the focus with Tab")
            .arg(app);
    }
    return std::nullopt;
}

}  // namespace

const QString& AppModel::quilloryIsInFront() {
    static const QString text = tr("Switch to another app to capture it");
    return text;
}

const QString& AppModel::secureInputSkipped() {
    static const QString text = tr("Skipped while a password field or other secure input is active");
    return text;
}

bool AppModel::waitingForAnotherApp() const { return isRecording_ && status_ == quilloryIsInFront(); }

bool AppModel::secureInputPaused() const { return isRecording_ && status_ == secureInputSkipped(); }

bool AppModel::screenRecordingAllowed() const { return !services_.screen->unavailableReason(); }

std::optional<QString> AppModel::screenUnavailableReason() const {
    const auto reason = services_.screen->unavailableReason();
    if (!reason) return std::nullopt;
    return QString::fromStdString(*reason);
}

std::optional<QString> AppModel::screenRefusal() const {
    const std::optional<QString> reason = screenUnavailableReason();
    if (!reason) return std::nullopt;
    return services_.desktop.brief(*reason);
}

bool AppModel::captureWanted(std::int64_t generation) const { return isRecording_ && generation_ == generation; }

void AppModel::captureWaits(const QString& status, std::int64_t generation) {
    captureWaited();
    captureWaitsFor_ = status;
    captureWaitTimer_ = timers_.after(waitSaid, [this, generation] {
        captureWaitTimer_.reset();
        if (captureWanted(generation)) setStatus(captureWaitsFor_);
    });
}

void AppModel::captureWaited() {
    if (captureWaitTimer_) timers_.cancel(*std::exchange(captureWaitTimer_, std::nullopt));
}

void AppModel::stopForLock() {
    stop();
    publish(status_, tr("Paused when the screen locked"), &AppModel::statusChanged);
    stoppedForAway_ = resumesAfterAway_;
}

QCoro::Task<bool> AppModel::lockAnswered(CancelToken token, std::int64_t generation) {
    for (int look = 0; !lockHeard_; ++look) {
        if (ScreenState::lockState(*services_.session) != LockState::unknown) {
            lockHeard_ = true;
        } else if (look == lockAnswerLooks) {
            break;
        } else if (!co_await timers_.sleep(lockAnswerStep, token) || !captureWanted(generation)) {
            co_return false;
        }
    }
    co_return true;
}

bool AppModel::lockAllowsCapture() {
    switch (ScreenState::lockState(*services_.session)) {
    case LockState::unlocked:
        return true;
    case LockState::locked:
        stopForLock();
        return false;
    case LockState::unknown:
        setStatus(tr("Skipped: Quillory cannot tell whether the screen is locked"));
        return false;
    }
    return false;
}

void AppModel::captureFailed(const QString& description, std::int64_t generation) {
    publish(isSaving_, false, &AppModel::isSavingChanged);
    if (!captureWanted(generation)) return;
    stop();
    const bool saysWhatToDo = description == diskFullMessage() || description == heldDatabaseMessage();
    setErrorMessage(saysWhatToDo ? description : tr("Capture stopped: ") + description);
}

template <typename Job>
QCoro::Task<std::optional<std::invoke_result_t<Job&>>> AppModel::captureJob(Worker& worker, Job job,
                                                                            std::int64_t generation,
                                                                            ScreenRequest asking) {
    std::optional<std::invoke_result_t<Job&>> result;
    std::optional<QString> failure;
    try {
        result = co_await worker.run(job);
    } catch (const ScreenNotAnswering& silence) {
        // Asked again by capture().
        publish(isSaving_, false, &AppModel::isSavingChanged);
        unanswered_.emplace(silence.server(), asking, silence.advice(), silence.what());
        co_return result;
    } catch (const ScreenLocked&) {
        // The screen locked between the look at the lock and the picture: the lock it is.
        publish(isSaving_, false, &AppModel::isSavingChanged);
        if (captureWanted(generation)) stopForLock();
        co_return result;
    } catch (const StoreError& error) {
        if (error.isDamage()) {
            publish(isSaving_, false, &AppModel::isSavingChanged);
            storeFailed(error);
            co_return result;
        }
        failure = error.isFull() ? diskFullMessage() : error.isHeld() ? heldDatabaseMessage() : described(error);
    } catch (const std::system_error& error) {
        failure = error.code() == std::errc::no_space_on_device ? diskFullMessage() : QString::fromStdString(error.what());
    } catch (const std::exception& error) {
        failure = QString::fromStdString(error.what());
    }
    if (failure) captureFailed(*failure, generation);
    co_return result;
}

std::shared_ptr<ImageProcessor> AppModel::imageProcessor() {
    if (!imageProcessor_) imageProcessor_ = std::make_shared<ImageProcessor>(services_.recognizer);
    return imageProcessor_;
}

void AppModel::releaseIdleRecognition() {
    if (!imageProcessor_ || timers_.uptime() - lastRecognitionAt_ < recognitionIdle) return;
    if (isCapturing_) {
        timers_.after(recognitionIdle, [this] { releaseIdleRecognition(); });
        return;
    }
    // Its threads end, and the engine with them, on the worker: the GUI thread does not wait.
    auto release = [processor = std::move(imageProcessor_)]() mutable {
        processor.reset();
        ImageProcessor::returnFreedMemory();
    };
    background_.post(std::move(release));
}

QCoro::Task<> AppModel::capture(CancelToken token) {
    if (!isRecording_ || isCapturing_ || !store_) co_return;
    const std::int64_t generation = generation_;
    const std::int64_t epoch = libraryEpoch_;
    isCapturing_ = true;
    // Every way out from here lets the next step start.
    struct Ending {
        AppModel& model;
        ~Ending() {
            model.isCapturing_ = false;
            // Not while the model goes (its timers may be gone already): they fire no more.
            if (std::uncaught_exceptions() == 0) model.captureWaited();
            model.publish(model.isSaving_, false, &AppModel::isSavingChanged);
        }
    };
    const Ending ending{*this};
    for (;;) {
        unanswered_.reset();
        co_await captureAttempt(token, generation, epoch);
        if (!unanswered_) {
            // Every request of the step was answered (or the step was overtaken).
            if (captureWanted(generation)) silence_.reset();
            co_return;
        }
        const ScreenNotAnswering silence = *std::exchange(unanswered_, std::nullopt);
        if (!co_await askAgain(silence, token, generation)) co_return;
    }
}

QCoro::Task<bool> AppModel::askAgain(const ScreenNotAnswering& silence, CancelToken token, std::int64_t generation) {
    captureWaited();
    if (!captureWanted(generation) || token.isCancelled()) co_return false;
    const double now = timers_.uptime();
    if (!silence_ || silence_->generation != generation) silence_ = Silence{generation, now, 0};
    ++silence_->misses;
    const QString server = QString::fromStdString(silence.server());
    const bool screenshot = silence.request() == ScreenRequest::screenshot;
    if (now - silence_->since >= silenceGivenUpAfter) {
        const int minutes = int(std::lround(silenceGivenUpAfter / 60));
        const QString advice = QString::fromStdString(silence.advice());
        silence_.reset();
        stop();
        setErrorMessage(screenshot ? tr("Capture stopped: %1 did not take a screenshot in %2 minutes of asking. %3")
                                         .arg(server)
                                         .arg(minutes)
                                         .arg(advice)
                                   : tr("Capture stopped: %1 did not say which windows are on screen in %2 minutes of "
                                        "asking. %3")
                                         .arg(server)
                                         .arg(minutes)
                                         .arg(advice));
        co_return false;
    }
    setStatus(screenshot ? tr("Still waiting for %1 to take a screenshot").arg(server)
                         : tr("Still waiting for %1 to say which windows are on screen").arg(server));
    // Recording stopped or restarted meanwhile ends the wait within a second.
    double left = std::min(longestAskAgain, firstAskAgain * std::pow(2.0, silence_->misses - 1));
    while (left > 0) {
        const double step = std::min(1.0, left);
        if (!co_await timers_.sleep(step, token) || !captureWanted(generation)) co_return false;
        left -= step;
    }
    co_return true;
}

QCoro::Task<> AppModel::captureAttempt(CancelToken token, std::int64_t generation, std::int64_t epoch) {
    const std::shared_ptr<HistoryStore> store = store_;
    if (!store) co_return;
    const std::shared_ptr<ScreenSource> screen = services_.screen;
    if (const auto reason = screenUnavailableReason()) {
        // A Wayland session, or the display went away: nothing here can be recorded.
        stop();
        setErrorMessage(*reason);
        co_return;
    }
    // The status keeps what it said while the session has yet to tell the lock.
    if (!co_await lockAnswered(token, generation) || !lockAllowsCapture()) co_return;

    // Every question to the desktop is asked on the worker: a round trip to a busy display
    // server, or one that waits while another grab runs, never holds up this thread.
    const std::vector<std::string> excluded = ids(excludedBundles_);
    const OwnWindows own = screen->ownWindows();
    const auto readBefore = [screen, excluded] {
        Before before;
        before.asleep = screen->displayAsleep();
        if (before.asleep) return before;
        before.reading.active = screen->frontWindow();
        // Asked whatever is in front (this application, an excluded one, nothing): a prompt is
        // told by having opened after the keyboard was last seen free, so the keyboard is seen
        // free here too, and a prompt that opens over this window is known as one.
        before.keyboard.held = screen->secureInputActive();
        before.keyboard.trouble = screen->xwaylandTrouble();
        if (CaptureRules::checkFront(before.reading.active, excluded)) return before;
        before.reading.displays = screen->displays();
        before.reading.windows = screen->windows();
        return before;
    };
    // While the desktop misses replies, the status says whose it waits for.
    if (!silence_) captureWaits(tr("Still waiting for the desktop to say which windows are on screen"), generation);
    const std::optional<Before> before = co_await captureJob(background_, readBefore, generation);
    if (!before || !captureWanted(generation)) co_return;
    if (before->asleep) {
        setStatus(tr("Skipped while the display is asleep"));
        co_return;
    }
    if (const auto skip = CaptureRules::checkFront(before->reading.active, excluded)) {
        setStatus(skipStatus(*skip));
        co_return;
    }
    // An X11 prompt may hold the keyboard while XWayland cannot say.
    if (before->keyboard.trouble) {
        setStatus(xwaylandTroubleStatus(*before->keyboard.trouble));
        co_return;
    }
    if (before->keyboard.held) {
        setStatus(secureInputSkipped());
        co_return;
    }
    const auto planned = CaptureRules::plan(before->reading, excluded, own);
    if (std::holds_alternative<NoDisplay>(planned)) {
        captureFailed(tr("No display is available. Check your display connection and try again."), generation);
        co_return;
    }
    if (const auto* skip = std::get_if<CaptureSkip>(&planned)) {
        setStatus(skipStatus(*skip));
        co_return;
    }
    const CaptureTarget target = std::get<CaptureTarget>(planned);
    const ScreenApp& app = target.app;
    if (lastDisplayID_ && *lastDisplayID_ != target.display.id) {
        // Another display flickers in other places.
        motion_.forget();
        lastChecked_.reset();
    }
    lastDisplayID_ = target.display.id;
    // A program of another machine (ssh -X) tells its focus only there: no process here can say
    // whether its password field has the keyboard, and a window here of the same title must not
    // answer for it.
    if (app.remote) {
        setStatus(tr("Skipped %1: it runs on another computer, where Quillory cannot ask it about password fields")
                      .arg(QString::fromStdString(nameOf(app))));
        co_return;
    }
    // Nor may any process here answer for a window whose own process here cannot be told.
    if (app.processUnknown) {
        setStatus(tr("Skipped %1: Quillory cannot tell which program on this computer shows it, to ask it about "
                     "password fields; if it runs on another computer, it is never recorded")
                      .arg(QString::fromStdString(nameOf(app))));
        co_return;
    }

    // Asked while the screen is grabbed: a password field that has the focus then drops the
    // picture. Only the application itself can tell; most take a password without holding
    // the keyboard.
    FrontWindow front;
    front.pid = app.pid;
    front.appNames.push_back(app.id);
    front.appNames.insert(front.appNames.end(), app.names.begin(), app.names.end());
    if (target.frontWindow) front.title = target.frontWindow->title;
    QCoro::Task<PasswordFocus> passwordAsked = passwordFields_.focused(front);
    const double capturedAt = timers_.now();
    const auto shoot = [screen, display = target.display] {
        Grab grab;
        grab.activeBefore = screen->frontWindow();
        auto shot = std::make_shared<Screenshot>(screen->screenshot(display));
        // Asked at once, so that a switch or a password prompt during the grab drops it.
        grab.activeAfter = screen->frontWindow();
        grab.keyboard.held = screen->secureInputActive();
        grab.keyboard.trouble = screen->xwaylandTrouble();
        grab.fingerprint = ScreenFingerprint::make(shot->image.view(), fingerprintSize);
        grab.shot = std::move(shot);
        return grab;
    };
    if (silence_) {
        captureWaited();
    } else {
        captureWaits(tr("Still waiting for the desktop's screenshot"), generation);
    }
    const std::optional<Grab> grab = co_await captureJob(background_, shoot, generation, ScreenRequest::screenshot);
    if (!grab || !captureWanted(generation)) co_return;
    // The question has a short limit of its own.
    captureWaited();
    PasswordFocus passwordFocus = co_await passwordAsked;
    if (!captureWanted(generation)) co_return;
    // A focus that moved into a password field while the screen was grabbed drops it too.
    if (passwordFocus == PasswordFocus::elsewhere) {
        passwordFocus = co_await passwordFields_.focusedAgain(front);
        if (!captureWanted(generation)) co_return;
    }
    if (!lockAllowsCapture()) co_return;
    if (grab->keyboard.trouble) {
        setStatus(xwaylandTroubleStatus(*grab->keyboard.trouble));
        co_return;
    }
    if (grab->keyboard.held || passwordFocus == PasswordFocus::password) {
        setStatus(secureInputSkipped());
        co_return;
    }
    // An application that can be asked but cannot tell, or could be asked but is not there,
    // may be taking a password: the status says what lets it answer.
    if (const std::optional<QString> why = passwordSkipStatus(passwordFocus, nameOf(app))) {
        setStatus(*why);
        co_return;
    }
    // The windows just before and after the pixels: an excluded application that showed (a
    // menu or pop-up too), a window that names nobody, or another window in front drops the
    // picture.
    const GrabReading around{grab->activeBefore, grab->shot.get(), grab->activeAfter, before->reading.displays};
    if (const auto skip = CaptureRules::recheck(target, around, excluded, own)) {
        setStatus(skipStatus(*skip));
        co_return;
    }
    const std::optional<ScreenWindow>& frontWindow = target.frontWindow;

    std::optional<Fingerprint> fingerprint;
    std::int64_t moved = ScreenFingerprint::notComparable;
    const bool skips = skipsUnchangedScreens_;
    if (skips) {
        fingerprint = grab->fingerprint;
        motion_.observe(lastChecked_, fingerprint, cellTolerance);
        lastChecked_ = fingerprint;
        moved = ScreenFingerprint::moved(lastScreen_, fingerprint, cellTolerance);
    }
    bool unchanged = false;
    if (changeMode_ == QLatin1String("flicker")) {
        unchanged = motion_.novel(lastScreen_, fingerprint, cellTolerance) == 0;
    } else if (changeMode_ == QLatin1String("obvious")) {
        unchanged = moved < obviousChange;
    } else {
        unchanged = moved == 0;
    }
    if (skips && unchanged && capturedAt - lastScreenSavedAt_ < unchangedRefreshMinutes_ * 60) {
        setStatus(tr("Skipped an unchanged screen"));
        co_return;
    }

    publish(isSaving_, true, &AppModel::isSavingChanged);
    // Nothing moved at all: the text on screen is the text last read. Else, when the last
    // text's lines have their places, only where cells moved is read again.
    std::optional<std::string> reused;
    std::optional<EarlierText> earlier;
    if (moved == 0 && lastText_) {
        reused = lastText_->text();
    } else if (lastText_ && lastText_->placed) {
        const ScreenImage& picture = grab->shot->image;
        if (auto places = ChangedText::places(lastScreen_, fingerprint, cellTolerance, picture.width, picture.height))
            earlier = EarlierText{*lastText_, std::move(*places)};
    }
    std::optional<QCoro::Task<std::optional<QString>>> addressAsked;
    if (savesAddresses_) {
        const QString bundle = QString::fromStdString(app.id);
        if (addresses_.knows(bundle)) {
            // Runs while the picture is encoded and read; a step that ends first drops it.
            addressAsked.emplace(addresses_.address(bundle, QString::fromStdString(nameOf(app)), app.pid));
        }
    }

    const std::shared_ptr<ImageProcessor> processor = imageProcessor();
    const std::shared_ptr<const ScreenImage> image(grab->shot, &grab->shot->image);
    const double quality = imageQuality_;
    const auto process = [processor, image, quality, reused, earlier] {
        return processor->process(image, quality, reused, earlier).get();
    };
    captureWaits(tr("Still reading the text of the last screenshot"), generation);
    std::optional<ProcessedImage> processed = co_await captureJob(background_, process, generation);
    if (!reused) {
        lastRecognitionAt_ = timers_.uptime();
        timers_.after(recognitionIdle, [this] { releaseIdleRecognition(); });
    }
    if (!processed) co_return;
    // An overtaken step does not wait for the browser: its answer would be dropped.
    if (!captureWanted(generation) || token.isCancelled()) co_return;
    std::optional<QString> link;
    if (addressAsked) {
        captureWaits(tr("Still waiting for %1 to tell the address of its page").arg(QString::fromStdString(nameOf(app))),
                     generation);
        link = co_await *addressAsked;
    }
    if (!captureWanted(generation) || token.isCancelled()) co_return;

    Memory memory;
    memory.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
    memory.timestamp = capturedAt;
    memory.appName = nameOf(app);
    memory.bundleID = app.id;
    memory.text = std::move(processed->text);
    memory.filename = memory.id + ".jpg";
    memory.bytes = static_cast<std::int64_t>(processed->jpeg.size());
    if (frontWindow && !frontWindow->title.empty())
        memory.title = WindowTitle::worthKeeping(frontWindow->title, memory.appName).value_or(std::string());
    if (link) memory.link = link->toStdString();
    const auto jpeg = std::make_shared<const std::vector<std::uint8_t>>(std::move(processed->jpeg));
    // The front application is asked once more, on the worker, just before the save: a
    // switch while the picture was read drops it.
    const auto save = [store, memory, jpeg, screen, target] {
        if (!CaptureRules::stillInFront(target, screen->frontWindow())) return false;
        store->save(memory, *jpeg);
        return true;
    };
    captureWaits(tr("Still saving the last screenshot"), generation);
    const std::optional<bool> saved = co_await captureJob(storeWorker_, save, generation);
    captureWaited();
    if (!saved) co_return;
    if (!*saved) {
        if (captureWanted(generation)) setStatus(skipStatus(CaptureSkip::applicationSwitched));
        co_return;
    }

    // Saved. When the whole history was deleted meanwhile, this screenshot went with it:
    // nothing of it may be kept.
    if (libraryEpoch_ == epoch) {
        lastScreen_ = fingerprint;
        lastScreenSavedAt_ = capturedAt;
        if (!reused) lastText_ = std::move(processed->page);
        if (meaningIsReady()) meaning_->read(memory, store, embeddingModel_);
    }
    if (addressAsked) copyRefusedBrowsers();
    // A save went through: the hold or the full disk that stopped recording before is over.
    if (errorMessage_ == heldDatabaseMessage() || errorMessage_ == diskFullMessage()) setErrorMessage(std::nullopt);
    if (captureWanted(generation)) setStatusAt(tr("Saved at %1"), capturedAt);
    co_await applyRetention(false);
    co_await refresh();
}

}  // namespace quillory
