// Construction of the model, its observers and the start-up task.
#include "app/model/app_model.h"
#include "app/model/error_text.h"

#include "app/model/demo_libraries.h"
#include "app/model/snapshot.h"
#include "core/store/library_location.h"
#include "core/store/store_error.h"
#include "core/store/vault_key.h"
#include "core/text/counts.h"
#include "core/time/local_calendar.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <set>
#include <system_error>
#include <iostream>

namespace quillory {

namespace {

// Between attempts to open a history that another program held or a full disk kept shut.
constexpr double reopenSpacing = 3;

// Where the picture key is kept in the key store.
const std::string keyService = "local.brenok.desktop.images";
const std::string keyAccount = "library";

// What the owner reads for the parts the database check names (HistoryStore::damagedParts).
QString partName(const std::string& name) {
    if (name == "memories") return AppModel::tr("the list of screenshots");
    if (name == "memories_time") return AppModel::tr("the time index");
    if (name == "memories_app") return AppModel::tr("the application index");
    if (name == "memory_slots") return AppModel::tr("the totals");
    if (name == "memory_search") return AppModel::tr("the search index");
    if (name == "embeddings") return AppModel::tr("the search by meaning");
    if (name == "sqlite_schema") return AppModel::tr("the database's table of contents");
    if (name == "header") return AppModel::tr("the database header");
    if (name == "end") return AppModel::tr("the end of the file");
    return AppModel::tr("a part of the history");
}

QString counted(std::size_t number) {
    return QString::fromStdString(text::formattedCount(static_cast<std::int64_t>(number)));
}

QString picturesOnDiskText(std::size_t pictures, const std::filesystem::path& images) {
    const QString folder = QString::fromStdString(images.string());
    if (pictures == 1) return AppModel::tr("1 screenshot is on disk in %1.").arg(folder);
    return AppModel::tr("%1 screenshots are on disk in %2.").arg(counted(pictures), folder);
}

}  // namespace

AppModel::AppModel(ModelServices services, QObject* parent)
    : QObject(parent),
      services_(std::move(services)),
      timers_(services_.clock),
      addresses_(services_.pageAddresses, [this] { return timers_.uptime(); }),
      passwordFields_(services_.passwordFields),
      lastScreenSavedAt_(distantPast),
      lastPruneAt_(distantPast) {
    status_ = idleStatus();
    day_ = Calendar().startOfDay(timers_.now());
    dayDate_ = Calendar().date(*day_);
    loginItemState_ = LoginItem::State::off;
    meaning_ = std::make_unique<Meaning>(storeWorker_, background_, services_.ollama);
    // meaningIsReady() follows the indexer's count.
    connect(meaning_.get(), &Meaning::embeddedChanged, this, &AppModel::announceChange);
    asker_ = std::make_unique<Asker>(background_, services_.ollama);

    isDemo_ = Snapshot::flag(QStringLiteral("--demo"), services_.arguments);
    readSettings();

    if (isDemo_) {
        libraryRoot_ = DemoLibraries::folderFor(getpid());
    } else {
        libraryRoot_ = services_.library.empty() ? LibraryLocation::library() : services_.library;
    }
    opening_ = openLibrary();
    if (isDemo_) tidyDemoLibraries(libraryRoot_);
    applyAppearance();
    registerObservers();
    refreshLoginItem();

    startUpTask_ = ModelTask::start([this](CancelToken token) { return startUp(token); });
}

AppModel::~AppModel() {
    seeding_.request_stop();
    closing_.request_stop();
    // These report from threads or centres of their own: stop them before anything goes.
    inactivity_.reset();
    services_.workspace->removeObserver(powerOffObserver_);
    services_.workspace->removeObserver(timeZoneObserver_);
    services_.appSwitches->removeObserver(appSwitchObserver_);
}

AppModel& AppModel::shared() {
    const auto recorder =
        Snapshot::flag(QStringLiteral("--demo")) ? ModelServices::Recorder::no : ModelServices::Recorder::yes;
    static AppModel* model = new AppModel(ModelServices::forThisDesktop(recorder), QCoreApplication::instance());
    return *model;
}

const QString& AppModel::idleStatus() {
    static const QString text = tr("Recording is off");
    return text;
}

void AppModel::announceChange() { Q_EMIT changed(); }

// Loads the picture key and opens the store on the store's worker, so a keyring that asks the
// owner to unlock it holds no window. Store work asked for meanwhile queues behind it.
QCoro::Task<> AppModel::openLibrary() {
    const auto job = [root = libraryRoot_, note = services_.answersAt.toStdString(), demo = isDemo_,
                      keys = services_.keys] { return openStore(root, note, demo, keys, nullptr, std::nullopt); };
    tookOpening(co_await storeWorker_.run(job), false);
}

AppModel::LibraryOpening AppModel::openStore(const std::filesystem::path& root, const std::string& note, bool demo,
                                             const std::shared_ptr<KeyStore>& keys,
                                             std::shared_ptr<RecorderLock> lock,
                                             std::optional<std::optional<ImageVault>> vault) {
    LibraryOpening result;
    result.recorderLock = std::move(lock);
    try {
        if (demo) {
            DemoLibraries::create(root);
        } else {
            if (result.recorderLock) {
                // The note a later start reaches this copy by, where a full disk kept it out.
                result.recorderLock->leaveNote();
            } else {
                // Before the keyring is asked: a copy that may not record wants no key.
                std::optional<RecorderLock> taken = RecorderLock::take(root, note);
                if (!taken) {
                    result.recordedElsewhere = true;
                    return result;
                }
                result.recorderLock = std::make_shared<RecorderLock>(std::move(*taken));
            }
            if (!vault) {
                vault.emplace();
                result.keyAsked = true;
                try {
                    // A new key cannot open what an old one sealed: before one is made, look
                    // for pictures that only the lost key opens, so the owner learns why.
                    if (!VaultKey::read(keyService, keyAccount, *keys)) {
                        result.sealedWithLostKey = HistoryStore::sealedPicturesIn(root / "Images");
                    }
                    vault = ImageVault(VaultKey::load(keyService, keyAccount, *keys));
                } catch (const std::exception& error) {
                    result.keyFailure = described(error);
                }
            }
            result.vault = *vault;
        }
        result.store = std::make_shared<HistoryStore>(root, result.vault);
        // A search waiting there for the store's check would hold every save and reading queued
        // on the store's one thread: the model waits for it elsewhere (checkEnded()).
        result.store->setSearchesWaitForCheck(false);
        result.damage = result.store->damageFound();
    } catch (const StoreError& error) {
        result.failure = described(error);
        result.damaged = error.isDamage();
        result.full = error.isFull();
        result.held = error.isHeld();
    } catch (const std::system_error& error) {
        result.failure = QString::fromStdString(error.what());
        result.full = error.code() == std::errc::no_space_on_device;
    } catch (const std::exception& error) {
        result.failure = described(error);
    }
    // Only damage is told with how many there are; otherwise whether there is one is enough (and
    // a library tried again every few seconds is not listed through each time).
    const bool damage = result.damaged || !result.damage.empty();
    result.pictures = HistoryStore::picturesIn(root / "Images", damage ? SIZE_MAX : 1);
    return result;
}

void AppModel::tookOpening(const LibraryOpening& opened, bool again) {
    if (opened.recorderLock) recorderLock_ = opened.recorderLock;
    if (opened.keyAsked) {
        vault_ = opened.vault;
        keyAsked_ = true;
        QStringList keyNotes;
        if (opened.sealedWithLostKey == 1) {
            keyNotes << tr("1 screenshot was sealed with a key this keyring does not hold.");
        } else if (opened.sealedWithLostKey > 1) {
            keyNotes << tr("%1 screenshots were sealed with a key this keyring does not hold.")
                            .arg(counted(opened.sealedWithLostKey));
        }
        if (opened.keyFailure) keyNotes << tr("Screenshots will be saved unencrypted: ") + *opened.keyFailure;
        if (!keyNotes.isEmpty()) {
            keyMessage_ = keyNotes.join(QStringLiteral(" "));
            setErrorMessage(keyMessage_);
        }
    }
    store_ = opened.store;
    libraryState_ = store_ ? LibraryState::open : LibraryState::unavailable;
    picturesOnDisk_ = opened.pictures > 0;
    libraryDamaged_ = opened.damaged;
    // Another program's hold and a full disk pass by themselves: the history opens then.
    reopensByItself_ = !store_ && (opened.held || opened.full);
    if (store_ && again) {
        // What was said of the history that could not be opened is no longer so.
        whyHistoryIsUnavailable_.reset();
        offersLibraryFolder_ = false;
        // What the keyring said, which that error stood in front of, holds again.
        if (errorMessage_ == unavailableMessage_) setErrorMessage(keyMessage_);
        unavailableMessage_.reset();
    }
    // Told before anything meets it: recording does not start, and a search says why.
    if (!opened.damage.empty()) tellDamage(opened.damage, opened.pictures, libraryRoot_ / "Images");
    if (opened.recordedElsewhere) {
        const QString reason = recordedElsewhereText();
        whyHistoryIsUnavailable_ = reason;
        setErrorMessage(tr("History is unavailable: ") + reason);
    }
    if (opened.failure) {
        QString reason = opened.full ? diskFullMessage() : *opened.failure;
        if (opened.damaged && opened.pictures > 0) reason += QStringLiteral(" ") + picturesOnDiskText(opened.pictures, libraryRoot_ / "Images");
        whyHistoryIsUnavailable_ = reason;
        offersLibraryFolder_ = picturesOnDisk_;
        const QString message = tr("History is unavailable: ") + reason;
        // Each attempt that meets the same reason leaves what the owner sees, dismissed or not.
        if (message != unavailableMessage_) setErrorMessage(message);
        unavailableMessage_ = message;
        if (reopensByItself_ && (!reopenTask_ || reopenTask_.isFinished())) {
            reopenTask_ = ModelTask::start([this](CancelToken token) { return keepOpeningAgain(token); });
        }
    }
    announceChange();
}

QCoro::Task<> AppModel::keepOpeningAgain(CancelToken token) {
    while (libraryState_ == LibraryState::unavailable && reopensByItself_) {
        const bool slept = co_await timers_.sleep(reopenSpacing, token);
        if (!slept) co_return;
        co_await openAgain();
    }
}

QCoro::Task<> AppModel::openAgain() {
    if (openingAgain_ || libraryState_ != LibraryState::unavailable || !reopensByItself_) co_return;
    openingAgain_ = true;
    // The lock and the key an earlier attempt took are kept: the keyring is asked once.
    const std::optional<std::optional<ImageVault>> vault =
        keyAsked_ ? std::optional<std::optional<ImageVault>>(vault_) : std::nullopt;
    const auto job = [root = libraryRoot_, note = services_.answersAt.toStdString(), demo = isDemo_,
                      keys = services_.keys, lock = recorderLock_, vault] {
        return openStore(root, note, demo, keys, lock, vault);
    };
    const LibraryOpening opened = co_await storeWorker_.run(job);
    openingAgain_ = false;
    tookOpening(opened, true);
    if (!store_) co_return;
    co_await settleLibrary();
    historyOpenedAgain();
}

QCoro::Task<std::shared_ptr<HistoryStore>> AppModel::openedStore() {
    if (libraryState_ == LibraryState::opening) co_await opening_;
    // QCoro moves from what co_return names, even a member: hand it a copy.
    co_return std::shared_ptr<HistoryStore>(store_);
}

void AppModel::registerObservers() {
    const auto owner = lifetime_.watch();

    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(application, &QGuiApplication::applicationStateChanged, this, [this, owner](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive) GuiThread::post(owner, [this] { applicationBecameActive(); });
        });
    }

    // The application in front at launch; a switch reported meanwhile is newer and wins.
    readFrontApp([this](const std::optional<ScreenApp>& front) {
        if (!lastActiveApp_ && front) appSwitched(*front);
    });

    appSwitchObserver_ = services_.appSwitches->addObserver([this, owner](const ScreenApp& app) {
        GuiThread::post(owner, [this, app] { appSwitched(app); });
    });

    inactivity_ = std::make_unique<InactivityMonitor>(
        services_.workspace, services_.distributed,
        [this, owner](InactivityEvent event) { GuiThread::post(owner, [this, event] { wentAway(event); }); },
        [this, owner](ReturnEvent event) { GuiThread::post(owner, [this, event] { cameBackEvent(event); }); });
    powerOffObserver_ = services_.workspace->addObserver(
        std::string(willPowerOffNotification), [this, owner](const std::string&) {
            GuiThread::post(owner, [this] { poweringOff(); });
        });
    timeZoneObserver_ = services_.workspace->addObserver(
        std::string(timeZoneChangedNotification), [this, owner](const std::string&) {
            GuiThread::post(owner, [this] { followTimeZone(); });
        });
}

void AppModel::readFrontApp(std::function<void(const std::optional<ScreenApp>&)> done) {
    const auto screen = services_.screen;
    auto front = std::make_shared<std::optional<ScreenApp>>();
    background_.submit(
        [screen, front] {
            try {
                if (const auto window = screen->frontWindow()) *front = window->app;
            } catch (const std::exception&) {
            }
        },
        [front, done = std::move(done)] { done(*front); });
}

void AppModel::applicationBecameActive() {
    // The owner may come back from freeing space or closing the program that held the history.
    if (reopensByItself_) ModelTask::start([this](CancelToken) { return openAgain(); });
    followToday();
    refreshLoginItem();
    announceChange();
}

QCoro::Task<> AppModel::startUp(CancelToken) {
    co_await openedStore();
    co_await settleLibrary();
}

QCoro::Task<> AppModel::settleLibrary() {
    if (isDemo_) co_await seedDemo();
    // Retention otherwise runs only after a saved capture, so with recording off expired
    // screenshots would stay. A demo library is fresh each run and never expires.
    if (!isDemo_) co_await applyRetention(false);

    const double began = timers_.uptime();
    co_await refresh();
    if (Snapshot::scale(services_.arguments)) {
        std::cerr << "scale: first refresh " << QString::number(timers_.uptime() - began, 'f', 3).toStdString()
                  << " s\n";
    }

    // A damaged database found by the first reading, the check of the search index or the
    // tidying is left as it is, for the owner to copy.
    if (libraryDamaged_) co_return;
    co_await examineDamage(Examination::searchIndex);
    if (libraryDamaged_) co_return;
    co_await tidyImages();
    if (libraryDamaged_) co_return;
    syncMeaning(false);
    co_await sealScreenshotsFromBeforeEncryption();
}

// Brings saves that a crash interrupted to all or nothing.
QCoro::Task<> AppModel::tidyImages() {
    const auto store = store_;
    if (!store) co_return;
    try {
        const auto job = [store] { store->reconcile(60); };
        co_await storeWorker_.run(job);
    } catch (const std::exception& error) {
        storeFailed(error, tr("Could not tidy the screenshot folder: "));
    }
}

// Seals the plain pictures of a library that was used without a key, a batch at a time with a
// pause between batches, so captures and refreshes get their turns on the store.
QCoro::Task<> AppModel::sealScreenshotsFromBeforeEncryption() {
    const auto store = store_;
    if (!vault_ || !store) co_return;
    const auto sealBatch = [store] { return store->sealExistingPictures(200); };
    int total = 0;
    try {
        for (;;) {
            const int sealed = co_await storeWorker_.run(sealBatch);
            total += sealed;
            if (sealed == 0) break;
            co_await timers_.sleep(0.2);
        }
    } catch (const std::exception& error) {
        storeFailed(error, tr("Some screenshots could not be encrypted: "));
    }
    if (total == 1) {
        publish(status_, tr("Encrypted 1 screenshot saved earlier"), &AppModel::statusChanged);
    } else if (total > 1) {
        publish(status_, tr("Encrypted %1 screenshots saved earlier").arg(counted(static_cast<std::size_t>(total))), &AppModel::statusChanged);
    }
}

AppModel::FirstRun AppModel::firstRun() const {
    if (stats_.count >= 1) return FirstRun::done;
    if (!screenRecordingAllowed()) return FirstRun::permission;
    if (askedForPermission_) return FirstRun::reopen;
    return isRecording_ ? FirstRun::waiting : FirstRun::ready;
}

std::optional<QString> AppModel::searchTrouble() const { return historyTrouble(); }

bool AppModel::browsingWorks() const {
    if (libraryState_ == LibraryState::unavailable) return false;
    if (!libraryDamaged_) return true;
    if (damagedParts_.empty()) return false;
    // What a list by day reads: the list of screenshots through its time index.
    static const std::set<std::string> read = {"memories", "memories_time", "sqlite_schema", "header", "end"};
    return std::none_of(damagedParts_.begin(), damagedParts_.end(),
                        [](const std::string& part) { return read.contains(part); });
}

bool AppModel::showsFirstRun() const {
    return libraryState_ == LibraryState::open && !libraryDamaged_ && stats_.count == 0 && !picturesOnDisk_;
}

QString AppModel::recordedElsewhereText() {
    return tr("Another Quillory is recording this history. This copy records nothing: use the one that is running, or "
              "quit it and open Quillory again.");
}

QString AppModel::diskFullMessage() { return tr("The disk is full. Free some space, then start recording again."); }

QString AppModel::heldDatabaseMessage() {
    return tr("Recording stopped: another program is holding the history database. Nothing in it is lost; start "
              "recording again once that program lets go of it.");
}

bool AppModel::storeFailed(const std::exception& error, const QString& prefix) {
    const auto* failure = dynamic_cast<const StoreError*>(&error);
    if (!failure || !failure->isDamage()) {
        setErrorMessage(prefix + described(error));
        return false;
    }
    if (libraryDamaged_) return true;
    // SQLite's words name nothing the owner knows; the examination names the parts.
    tellDamage({}, std::nullopt, {});
    ModelTask::start([this](CancelToken) { return examineDamage(Examination::wholeDatabase); });
    return true;
}

QCoro::Task<> AppModel::examineDamage(Examination examination) {
    const auto store = store_;
    if (!store) co_return;
    const std::stop_token closing = closing_.get_token();
    const auto examine = [store, examination, closing] {
        try {
            return examination == Examination::wholeDatabase ? store->damagedParts() : store->waitForCheck(closing);
        } catch (const std::exception&) {
            return std::vector<std::string>();
        }
    };
    // The store's own check reads beside its operations: waiting for it on the store's worker
    // would hold the first searches behind it all the same.
    Worker& worker = examination == Examination::wholeDatabase ? storeWorker_ : checkWaits_;
    const std::vector<std::string> parts = co_await worker.run(examine);
    // A search index found sound has nothing to tell.
    if (examination == Examination::searchIndex && parts.empty()) co_return;
    // Listing a large picture folder takes a while: only where there is damage to tell, and
    // where no search waiting for the check waits for it too.
    const auto count = [images = store->images()] { return HistoryStore::picturesIn(images); };
    const std::size_t pictures = co_await background_.run(count);
    tellDamage(parts, pictures, store->images());
}

QCoro::Task<> AppModel::checkEnded(std::shared_ptr<HistoryStore> store) {
    const std::stop_token closing = closing_.get_token();
    const auto wait = [store, closing] { store->waitForCheck(closing); };
    co_await checkWaits_.run(wait);
}

void AppModel::tellDamage(const std::vector<std::string>& parts, std::optional<std::size_t> pictures,
                          const std::filesystem::path& images) {
    // Writing on into a damaged file could only lose more of it.
    libraryDamaged_ = true;
    damagedParts_ = parts;
    offersLibraryFolder_ = true;
    QString message = tr("The history database is damaged");
    QStringList names;
    for (const auto& part : parts) names << partName(part);
    names.removeDuplicates();
    if (!names.isEmpty()) message += QStringLiteral(" (") + names.join(QStringLiteral(", ")) + QStringLiteral(")");
    message += QStringLiteral(". ") + tr("Recording is stopped so that nothing more is written into it.");
    if (pictures) message += QStringLiteral(" ") + picturesOnDiskText(*pictures, images);
    whyHistoryIsUnavailable_ = message;
    if (isRecording_) stop();
    setErrorMessage(whyHistoryIsUnavailable_);
    // Recording can no longer start: every control learns it, also when the error shown was
    // this one already.
    announceChange();
}

AppModel::Failure AppModel::toldFailure(const std::exception_ptr& failure, const QString& prefix) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return Failure{storeFailed(error, prefix), described(error)};
    }
}

std::optional<QString> AppModel::told(const std::optional<Failure>& failure) const {
    if (!failure) return std::nullopt;
    if (failure->damage && whyHistoryIsUnavailable_) return whyHistoryIsUnavailable_;
    return failure->description;
}

void AppModel::setErrorMessage(const std::optional<QString>& message) {
    publish(errorMessage_, message, &AppModel::errorMessageChanged);
}

void AppModel::setShowsEnlarged(bool shows) { publish(showsEnlarged_, shows, &AppModel::showsEnlargedChanged); }

}  // namespace quillory
