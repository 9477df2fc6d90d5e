// The capture step: what is on the screen becomes a saved screenshot, or a status that says
// why not.
#include "app/model/app_model.h"

#include "app/model/screen_state.h"
#include "core/capture/display_chooser.h"
#include "core/capture/window_title.h"
#include "core/imaging/changed_text.h"
#include "core/time/date_format.h"

#include <QUuid>

#include <cmath>
#include <exception>

namespace quillory {

namespace {

// The change test compares 192 by 192 grey fingerprints; a cell moved when its grey level
// changed by more than 2.
constexpr int fingerprintSize = 192;
constexpr std::uint8_t cellTolerance = 2;
// In the "obvious" mode a screen changed when at least this many cells moved.
constexpr std::int64_t obviousChange = 61;
// A loaded recognition engine holds some 30 MB; loading it again costs about half a second
// of CPU, which after five idle minutes is below 0.2 % of a core.
constexpr double recognitionIdle = 5 * 60;

// Whether the display sleeps, and else the active window.
struct FrontNow {
    bool asleep = false;
    std::optional<ScreenWindow> active;
};

// What is on screen when the step begins.
struct ScreenContent {
    std::vector<ScreenDisplay> displays;
    std::vector<ScreenWindow> windows;
};

// One screenshot with what was measured right after it.
struct Grab {
    std::shared_ptr<const Screenshot> shot;
    bool secureInput = false;
    std::optional<Fingerprint> fingerprint;
};

double area(const ScreenRect& frame) { return std::abs(frame.width * frame.height); }

// The window the owner works in: the active one while it belongs to the front application
// (a dialog with focus is what the owner looks at), else the largest main, dialog or utility
// window of that application, the earlier one of equal size.
std::optional<ScreenWindow> frontWindowOf(const std::vector<ScreenWindow>& windows, const std::string& app,
                                          std::uint32_t active) {
    const ScreenWindow* largest = nullptr;
    for (const ScreenWindow& window : windows) {
        if (window.app.id != app) continue;
        if (window.id == active) return window;
        if (!window.isApplicationWindow()) continue;
        if (!largest || area(window.frame) > area(largest->frame)) largest = &window;
    }
    if (!largest) return std::nullopt;
    return *largest;
}

// The display holding most of the front window; the primary display when there is one
// display, no front window, or the window lies on none.
std::optional<ScreenDisplay> displayFor(const std::vector<ScreenDisplay>& displays,
                                        const std::optional<ScreenWindow>& window) {
    if (displays.size() > 1 && window) {
        std::vector<ScreenRect> frames;
        for (const ScreenDisplay& display : displays) frames.push_back(display.frame);
        if (const auto best = DisplayChooser::best(window->frame, frames)) return displays[*best];
    }
    for (const ScreenDisplay& display : displays)
        if (display.primary) return display;
    return std::nullopt;
}

bool listed(const QStringList& bundles, const std::string& id) {
    return !id.empty() && bundles.contains(QString::fromStdString(id));
}

std::vector<std::string> ids(const QStringList& bundles) {
    std::vector<std::string> result;
    for (const QString& bundle : bundles) result.push_back(bundle.toStdString());
    return result;
}

// What an application is called in the history: its name, else its id.
std::string nameOf(const ScreenApp& app) { return app.name.empty() ? app.id : app.name; }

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

bool AppModel::captureWanted(std::int64_t generation) const { return isRecording_ && generation_ == generation; }

void AppModel::stopForLock() {
    stop();
    publish(status_, tr("Paused when the screen locked"), &AppModel::statusChanged);
    stoppedForAway_ = resumesAfterAway_;
}

void AppModel::captureFailed(const QString& description, std::int64_t generation) {
    publish(isSaving_, false, &AppModel::isSavingChanged);
    if (!captureWanted(generation)) return;
    stop();
    setErrorMessage(tr("Capture stopped: ") + description);
}

template <typename Question>
std::optional<std::invoke_result_t<const Question&>> AppModel::askScreen(const Question& question,
                                                                         std::int64_t generation) {
    try {
        return question();
    } catch (const std::exception& error) {
        captureFailed(QString::fromStdString(error.what()), generation);
        return std::nullopt;
    }
}

template <typename Job>
QCoro::Task<std::optional<std::invoke_result_t<Job&>>> AppModel::captureJob(Worker& worker, Job job,
                                                                            std::int64_t generation) {
    std::optional<std::invoke_result_t<Job&>> result;
    std::optional<QString> failure;
    try {
        result = co_await worker.run(job);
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
    if (!isRecording_ || isCapturing_) co_return;
    const std::shared_ptr<HistoryStore> store = store_;
    if (!store) co_return;
    const std::shared_ptr<ScreenSource> screen = services_.screen;
    if (const auto reason = screenUnavailableReason()) {
        // A Wayland session, or the display went away: nothing here can be recorded.
        stop();
        setErrorMessage(*reason);
        co_return;
    }
    if (ScreenState::isLocked(*services_.session)) {
        stopForLock();
        co_return;
    }

    const std::int64_t generation = generation_;
    const std::int64_t epoch = libraryEpoch_;
    // The questions before the grab are a few round trips to the display server each, short
    // enough for this thread.
    const auto readFront = [screen] {
        FrontNow now;
        now.asleep = screen->displayAsleep();
        if (!now.asleep) now.active = screen->frontWindow();
        return now;
    };
    const std::optional<FrontNow> front = askScreen(readFront, generation);
    if (!front) co_return;
    if (front->asleep) {
        setStatus(tr("Skipped while the display is asleep"));
        co_return;
    }
    const std::optional<ScreenWindow>& active = front->active;
    // This process's windows are this application, whatever they call themselves.
    if (active && active->app.ours) {
        setStatus(quilloryIsInFront());
        co_return;
    }
    if (!active || active->app.id.empty()) {
        setStatus(tr("Waiting for an active application"));
        co_return;
    }
    const ScreenApp app = active->app;
    if (listed(excludedBundles_, app.id)) {
        setStatus(tr("Skipped an excluded app"));
        co_return;
    }
    const auto probe = [screen] { return screen->secureInputActive(); };
    const std::optional<bool> secureInput = askScreen(probe, generation);
    if (!secureInput) co_return;
    if (*secureInput) {
        setStatus(secureInputSkipped());
        co_return;
    }

    isCapturing_ = true;
    // Every way out from here lets the next step start.
    struct Ending {
        AppModel& model;
        ~Ending() {
            model.isCapturing_ = false;
            model.publish(model.isSaving_, false, &AppModel::isSavingChanged);
        }
    };
    const Ending ending{*this};

    const auto readContent = [screen] { return ScreenContent{screen->displays(), screen->windows()}; };
    const std::optional<ScreenContent> content = co_await captureJob(background_, readContent, generation);
    if (!content || !captureWanted(generation)) co_return;

    const std::optional<ScreenWindow> frontWindow = frontWindowOf(content->windows, app.id, active->id);
    const std::optional<ScreenDisplay> display = displayFor(content->displays, frontWindow);
    if (!display) {
        captureFailed(tr("No display is available. Check your display connection and try again."), generation);
        co_return;
    }
    if (lastDisplayID_ && *lastDisplayID_ != display->id) {
        // Another display flickers in other places.
        motion_.forget();
        lastChecked_.reset();
    }
    lastDisplayID_ = display->id;
    const QString excludedVisible = tr("Skipped: an excluded app is visible");
    for (const ScreenWindow& window : content->windows) {
        if (listed(excludedBundles_, window.app.id)) {
            setStatus(excludedVisible);
            co_return;
        }
    }

    // Asked while the screen is grabbed: a password field that has the focus then drops the
    // picture. Only the application itself can tell; most take a password without holding
    // the keyboard.
    QCoro::Task<bool> passwordAsked = passwordFields_.focused(app.pid);
    const double capturedAt = timers_.now();
    const auto shoot = [screen, display = *display] {
        auto shot = std::make_shared<Screenshot>(screen->screenshot(display));
        Grab grab;
        // Asked at once, so that a password prompt that opened during the grab drops it.
        grab.secureInput = screen->secureInputActive();
        grab.fingerprint = ScreenFingerprint::make(shot->image.view(), fingerprintSize);
        grab.shot = std::move(shot);
        return grab;
    };
    const std::optional<Grab> grab = co_await captureJob(background_, shoot, generation);
    if (!grab || !captureWanted(generation)) co_return;
    const bool typingPassword = co_await passwordAsked;
    if (!captureWanted(generation)) co_return;
    if (ScreenState::isLocked(*services_.session)) {
        stopForLock();
        co_return;
    }
    if (grab->secureInput || typingPassword) {
        setStatus(secureInputSkipped());
        co_return;
    }
    // A grab of the whole screen shows every window: an excluded application that was on
    // screen just before or after it (a menu or pop-up too) drops the picture.
    if (grab->shot->showedAnyOf(ids(excludedBundles_))) {
        setStatus(excludedVisible);
        co_return;
    }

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
    std::optional<ProcessedImage> processed = co_await captureJob(background_, process, generation);
    if (!reused) {
        lastRecognitionAt_ = timers_.uptime();
        timers_.after(recognitionIdle, [this] { releaseIdleRecognition(); });
    }
    if (!processed) co_return;
    // An overtaken step does not wait for the browser: its answer would be dropped.
    if (!captureWanted(generation) || token.isCancelled()) co_return;
    std::optional<QString> link;
    if (addressAsked) link = co_await *addressAsked;
    if (!captureWanted(generation) || token.isCancelled()) co_return;

    const auto readActive = [screen] { return screen->frontWindow(); };
    const auto activeNow = askScreen(readActive, generation);
    if (!activeNow) co_return;
    if (!*activeNow || (*activeNow)->app.id.empty() || (*activeNow)->app.id != app.id) {
        setStatus(tr("Skipped a screen during an app switch"));
        co_return;
    }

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
    const auto save = [store, memory, jpeg] {
        store->save(memory, *jpeg);
        return true;
    };
    const std::optional<bool> saved = co_await captureJob(storeWorker_, save, generation);
    if (!saved) co_return;

    // Saved. When the whole history was deleted meanwhile, this screenshot went with it:
    // nothing of it may be kept.
    if (libraryEpoch_ == epoch) {
        lastScreen_ = fingerprint;
        lastScreenSavedAt_ = capturedAt;
        if (!reused) lastText_ = std::move(processed->page);
        if (meaningIsReady()) meaning_->read(memory, store, embeddingModel_);
    }
    if (addressAsked) copyRefusedBrowsers();
    if (captureWanted(generation)) {
        const QString time = QString::fromStdString(formatDateTime(capturedAt, DateStyle::none, DateStyle::shortened));
        setStatus(tr("Saved at %1").arg(time));
    }
    co_await applyRetention(false);
    co_await refresh();
}

}  // namespace quillory
