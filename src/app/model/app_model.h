// The application's one model object. Every window and menu reads its published state, binds
// its settings and calls its operations; it owns the open library, the picture key, the meaning
// indexer, the answer writer, the browser address reader, the flicker memory and the
// inactivity monitor.
//
// It lives on the GUI thread: every operation, setter and task of it runs there. Blocking work
// (the store, the key store, Ollama, the disk) runs on its workers and is awaited; see
// worker.h, model_task.h and clock.h for the patterns every operation follows.
//
// The operations live in one file per concern:
//   app_model.cpp            construction, the start-up task, the computed first-run step
//   app_model_settings.cpp   the settings: reading them and what changing each one does
//   app_model_recording.cpp  recording control, timed pauses, away and return, launch upkeep
//   app_model_capture.cpp    the capture step
//   app_model_app_switch.cpp the front application's switches and the capture after one
//   app_model_addresses.cpp  the browsers that refused to give their page addresses
//   app_model_listing.cpp    listing, filters, the selection and navigation
//   app_model_deletion.cpp   deletion and retention
//   app_model_meaning.cpp    asking, search by meaning and the meaning indexer's settings
//   app_model_labels.cpp     labels of the choices, exclusions, appearance, small texts
//   app_model_login_item.cpp opening at login
//   app_model_demo.cpp       the demo library and the folders of ended demo processes
#pragma once

#include "app/model/app_model_types.h"
#include "app/model/asker.h"
#include "app/model/browser_address.h"
#include "app/model/clock.h"
#include "app/model/login_item.h"
#include "app/model/meaning.h"
#include "app/model/model_services.h"
#include "app/model/model_task.h"
#include "app/model/password_fields.h"
#include "app/model/worker.h"
#include "core/capture/inactivity_monitor.h"
#include "core/capture/screen_fingerprint.h"
#include "core/capture/screen_motion.h"
#include "core/imaging/image_processor.h"
#include "core/retrieval/day_sessions.h"
#include "core/retrieval/evidence.h"
#include "core/store/history_store.h"
#include "core/store/image_vault.h"
#include "core/store/library_folder.h"
#include "core/store/library_stats.h"
#include "core/store/memory.h"
#include "core/time/local_calendar.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <cmath>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// A published field: a read-only Qt property `name` with the signal `nameChanged`, stored in
// `name_`. Its setter (when views may assign it) is declared with the operations below; the
// model assigns it through publish(), which also emits changed().
#define QUILLORY_PUBLISHED(Type, name)                    \
    Q_PROPERTY(Type name READ name NOTIFY name##Changed) \
public:                                                   \
    const Type& name() const { return name##_; }          \
    Q_SIGNAL void name##Changed();                        \
                                                          \
private:                                                  \
    Type name##_{};

namespace quillory {

namespace testing {
class RecordingProbe;
}

class AppModel : public QObject {
    Q_OBJECT

public:
    using Lens = quillory::Lens;
    using Listing = quillory::Listing;
    using FirstRun = quillory::FirstRun;
    using ActiveApp = quillory::ActiveApp;
    using Filters = quillory::Filters;
    // The published copy of the library totals: the five fields of LibraryStats.
    using LibraryStatsPlaceholder = LibraryStats;
    using Memories = std::vector<Memory>;
    using EvidenceList = std::vector<Evidence>;
    using Sessions = std::vector<Session>;
    // Local day start -> screenshots.
    using DayCounts = std::map<double, std::int64_t>;

    // Whether the library is still being opened (the picture key is loaded first, which may
    // wait for the owner to unlock the keyring), is open, or could not be opened.
    enum class LibraryState { opening, open, unavailable };

    // --- Published fields (each with its change signal) ---

    QUILLORY_PUBLISHED(Memories, memories)
    QUILLORY_PUBLISHED(Listing, listing)
    QUILLORY_PUBLISHED(Lens, lens)
    QUILLORY_PUBLISHED(QString, question)
    QUILLORY_PUBLISHED(EvidenceList, evidence)
    QUILLORY_PUBLISHED(QString, askedQuestion)
    QUILLORY_PUBLISHED(std::optional<double>, askedDay)
    QUILLORY_PUBLISHED(std::optional<std::string>, askedApp)
    QUILLORY_PUBLISHED(std::int64_t, askCount)
    QUILLORY_PUBLISHED(bool, isSearchingForAnswer)
    QUILLORY_PUBLISHED(Sessions, sessions)
    QUILLORY_PUBLISHED(bool, isGrouping)
    QUILLORY_PUBLISHED(std::optional<std::string>, selectedID)
    QUILLORY_PUBLISHED(QString, query)
    QUILLORY_PUBLISHED(std::optional<double>, day)
    QUILLORY_PUBLISHED(std::optional<std::string>, appFilter)
    QUILLORY_PUBLISHED(LibraryStatsPlaceholder, stats)
    QUILLORY_PUBLISHED(std::optional<DayCounts>, dayMatches)
    QUILLORY_PUBLISHED(bool, isRecording)
    QUILLORY_PUBLISHED(bool, isSaving)
    QUILLORY_PUBLISHED(bool, showsEnlarged)
    QUILLORY_PUBLISHED(bool, isLoading)
    QUILLORY_PUBLISHED(QString, status)
    QUILLORY_PUBLISHED(std::optional<QString>, errorMessage)
    QUILLORY_PUBLISHED(double, interval)
    QUILLORY_PUBLISHED(int, retentionDays)
    QUILLORY_PUBLISHED(double, imageQuality)
    QUILLORY_PUBLISHED(bool, skipsUnchangedScreens)
    QUILLORY_PUBLISHED(double, unchangedRefreshMinutes)
    QUILLORY_PUBLISHED(QString, changeMode)
    QUILLORY_PUBLISHED(QString, appearanceMode)
    QUILLORY_PUBLISHED(bool, capturesOnAppSwitch)
    QUILLORY_PUBLISHED(QStringList, excludedBundles)
    QUILLORY_PUBLISHED(bool, savesAddresses)
    QUILLORY_PUBLISHED(bool, recordsAtLaunch)
    QUILLORY_PUBLISHED(bool, resumesAfterAway)
    QUILLORY_PUBLISHED(LoginItem::State, loginItemState)
    QUILLORY_PUBLISHED(std::optional<double>, nextCaptureAt)
    QUILLORY_PUBLISHED(std::optional<double>, pausedUntil)
    QUILLORY_PUBLISHED(QString, answerEngine)
    QUILLORY_PUBLISHED(QString, ollamaModel)
    QUILLORY_PUBLISHED(bool, searchesByMeaning)
    QUILLORY_PUBLISHED(QString, embeddingModel)
    QUILLORY_PUBLISHED(bool, listedByMeaning)
    QUILLORY_PUBLISHED(bool, isSearchingByMeaning)
    QUILLORY_PUBLISHED(QStringList, refusedBrowsers)
    QUILLORY_PUBLISHED(bool, hasSeenSearchHint)
    // The colours the application shows, from appearanceMode (app_model_labels.cpp): the
    // application object gives every window the look of this scheme.
    QUILLORY_PUBLISHED(ColorScheme, colorScheme)

public:
    // --- Construction ---

    // Reads the settings, chooses the library folder and starts opening it on the store's
    // worker (loading the picture key first), registers the observers and starts the start-up
    // task. Returns at once: the library is open once libraryState() leaves `opening`.
    explicit AppModel(ModelServices services, QObject* parent = nullptr);
    ~AppModel() override;

    // The application's one model, made with the desktop's services on first use and owned by
    // the application object.
    static AppModel& shared();

    // --- Static choices and texts ---

    static constexpr std::array<double, 13> intervals = {1, 2, 3, 5, 10, 15, 20, 30, 45, 60, 120, 300, 600};
    static constexpr std::array<double, 5> refreshMinutes = {5, 10, 15, 30, 60};
    static constexpr std::array<int, 10> retentions = {1, 3, 7, 14, 30, 60, 90, 180, 365, 0};
    static const QStringList& changeModes();
    static const QStringList& appearanceModes();
    // "Recording is off".
    static const QString& idleStatus();
    // The exclusions a new owner starts with: Linux password managers by desktop-file id.
    static const QStringList& defaultExcludedBundles();

    // --- Plain state ---

    // The open library: none while it opens, and for the whole run when it could not be opened.
    // Views only test it and read images(); store work runs on storeWorker().
    const std::shared_ptr<HistoryStore>& store() const { return store_; }
    LibraryState libraryState() const { return libraryState_; }
    // Awaits the end of the library's opening: the store, or none when it could not be opened.
    QCoro::Task<std::shared_ptr<HistoryStore>> openedStore();
    // The picture key; none until loaded, when it could not be loaded, and always in demo mode.
    const std::optional<ImageVault>& vault() const { return vault_; }
    bool isDemo() const { return isDemo_; }
    // The folder of this run's library.
    const std::filesystem::path& libraryRoot() const { return libraryRoot_; }

    bool showsSecondsInStrip() const { return showsSecondsInStrip_; }
    // The list oldest first.
    const Memories& chronological() const { return chronological_; }
    // Memory id -> its index in memories().
    const std::unordered_map<std::string, int>& positions() const { return positions_; }
    int openWorkspaces() const { return openWorkspaces_; }
    bool isCapturing() const { return isCapturing_; }
    bool stoppedForAway() const { return stoppedForAway_; }
    const std::optional<ActiveApp>& lastActiveApp() const { return lastActiveApp_; }
    // The recording generation: a capture step that sees another value after a suspension
    // ends silently.
    std::int64_t generation() const { return generation_; }
    std::int64_t refreshGeneration() const { return refreshGeneration_; }
    bool askedForPermission() const { return askedForPermission_; }

    Meaning& meaning() { return *meaning_; }
    Asker& asker() { return *asker_; }
    BrowserAddress& addresses() { return addresses_; }

    // --- Services and work ---

    const ModelServices& services() const { return services_; }
    // One thread: store operations in the order they were asked for.
    Worker& storeWorker() { return storeWorker_; }
    // Several threads: the key store, Ollama, text recognition, file reading.
    Worker& background() { return background_; }
    // Sleeps and delayed calls on the injected clock; they end with the model.
    Timers& timers() { return timers_; }
    // The start-up task (ended once the first refresh, tidying and sealing are done).
    const ModelTask& startUpTask() const { return startUpTask_; }

    // Settings and state keys, never written in demo mode (the timed-pause menu and the quit
    // guard use these too).
    void writeSetting(const QString& key, const QVariant& value);
    void removeSetting(const QString& key);
    // A stored date (seconds since 1970), read strictly; none in demo mode.
    std::optional<double> readDate(const QString& key) const;

    // Tells every observer that something changed that no field announces (the permission,
    // the login item).
    void announceChange();

    // --- Settings setters (app_model_settings.cpp): stored first, then the change's effect ---

    void setInterval(double seconds);
    void setRetentionDays(int days);
    void setImageQuality(double quality);
    void setSkipsUnchangedScreens(bool skips);
    void setChangeMode(const QString& mode);
    void setAppearanceMode(const QString& mode);
    void setCapturesOnAppSwitch(bool captures);
    void setUnchangedRefreshMinutes(double minutes);
    // Not stored: dismissSearchHint() stores it.
    void setHasSeenSearchHint(bool seen);
    void setSavesAddresses(bool saves);
    void setRecordsAtLaunch(bool records);
    void setResumesAfterAway(bool resumes);
    void setAnswerEngine(const QString& engine);
    void setSearchesByMeaning(bool searches);
    void setEmbeddingModel(const QString& model);
    void setOllamaModel(const QString& model);
    void setLens(Lens lens);
    void setExcludedBundles(const QStringList& bundles);

    // --- Fields views assign ---

    void setErrorMessage(const std::optional<QString>& message);
    void setShowsEnlarged(bool shows);
    // The following run their observers (app_model_listing.cpp).
    void setQuery(const QString& query);
    void setDay(std::optional<double> day);
    void setAppFilter(const std::optional<std::string>& app);
    void setQuestion(const QString& question);
    void setSelectedID(const std::optional<std::string>& id);
    void setListedByMeaning(bool listed);

    // --- First run and permission (app_model.cpp, app_model_capture.cpp) ---

    FirstRun firstRun() const;
    // Whether the window shows the first-run steps: the library opened undamaged, holds no
    // screenshot, and no picture lies in its folder (an empty list over pictures on disk is a
    // fault to report, never a fresh start).
    bool showsFirstRun() const;

    // --- A library in trouble (app_model.cpp) ---

    // The database was found damaged (or is no database): recording stopped and stays off for
    // the run, and errorMessage says what is damaged and how many screenshots are on disk.
    bool libraryDamaged() const { return libraryDamaged_; }
    // The error message concerns the library's files: the window offers to show its folder.
    bool offersLibraryFolder() const { return offersLibraryFolder_; }
    // Why the history cannot be used, as the error message first told it: why the library
    // could not be opened, or what of its database is damaged; none otherwise. The window
    // shows it in place of an empty history, also once the error was dismissed.
    const std::optional<QString>& whyHistoryIsUnavailable() const { return whyHistoryIsUnavailable_; }
    // The library could not be opened for a reason that passes by itself (another program
    // holds its database, the disk is full): it is tried again every few seconds and when the
    // application becomes active, and opens once the reason has passed.
    bool reopensByItself() const { return reopensByItself_; }
    // Why the history cannot be searched by words, nor a question asked of it, in the short
    // sentence of historyTrouble(): the library could not be opened, or its database is
    // damaged, over which the store refuses every search. None while it can be searched.
    std::optional<QString> searchTrouble() const;
    // Whether screenshots can still be listed by day: the library is open, and damage, where
    // there is any, is known to lie only in parts a list by day does not read (the search
    // index, the totals, the vectors). Damage not yet accounted for counts as reaching it.
    bool browsingWorks() const;
    // Why the list for the current search and filters could not be read: damage as
    // whyHistoryIsUnavailable() tells it, any other failure by its description. None after a
    // reading that succeeded. A failed search lists nothing: no list stands as its result.
    std::optional<QString> listFailure() const { return told(listFailure_); }
    // Why the last question asked could not be searched, told the same way; none after one
    // that could be, and once the question is cleared.
    std::optional<QString> askFailure() const { return told(askFailure_); }
    // What the owner is told when the disk the library lies on is full.
    static QString diskFullMessage();
    // Why a copy started while another records the same library records nothing.
    static QString recordedElsewhereText();
    // What the owner is told when a save failed because another program holds the database.
    static QString heldDatabaseMessage();
    // Screen recording is possible: the screen layer gives no reason why not (an X11 session).
    bool screenRecordingAllowed() const;
    // The screen layer's sentence when recording is not possible (a Wayland-only session).
    std::optional<QString> screenUnavailableReason() const;
    // That reason in a short sentence, for the status line and the tray.
    std::optional<QString> screenRefusal() const;

    // --- Recording control (app_model_recording.cpp) ---

    // Why recording cannot start now, in one short sentence that the window and the tray show
    // beside their recording controls, which they then disable: the library could not be
    // opened, its database is damaged, or the desktop refuses screenshots. None when it can
    // start (also while the library is still opening: recording then waits for it), while
    // recording (the controls then stop it) and in demo mode, whose controls are off anyway.
    std::optional<QString> whyRecordingCannotStart() const;
    // The status as the sidebar and the tray show it: while it is the idle text and recording
    // cannot start, why not.
    QString statusShown() const;
    // Stops recording when it is on; otherwise ends a timed pause and starts recording, or
    // says in the status why it cannot start.
    void toggleRecording();
    // Stops recording and everything that belongs to it; also when it is already off.
    void stop();
    // Shows a timed pause ending at `until` and resumes recording then. Call stop() first.
    void resumePause(double until);
    void cancelTimedPause();
    // Launch upkeep, once launching has finished: the login item, the relaunch mark, a timed
    // pause that outlived the last run, recording at launch.
    void finishedLaunching(bool atLogin);
    // Before an update relaunch: the quit is expected, and recording resumes after it.
    void prepareForRelaunch();
    // Starts a new instance of this program's file (with reopenedArgument) and quits this one.
    void reopen();
    // Given to the new instance by reopen(): the instance it replaces is quitting, so the
    // single-instance guard must not hand over to it.
    static const QString& reopenedArgument();
    // Marks the permission as asked for and announces a change; on X11 there is nothing to ask.
    void requestPermission();

    // --- The capture step (app_model_capture.cpp) ---

    // `token` is the cancel of the task that runs the step (the recording loop, a switch
    // capture): once it is cancelled, the step saves nothing.
    QCoro::Task<> capture(CancelToken token = {});
    // "Switch to another app to capture it".
    static const QString& quilloryIsInFront();
    // "Skipped while a password field or other secure input is active".
    static const QString& secureInputSkipped();
    bool waitingForAnotherApp() const;
    bool secureInputPaused() const;

    // --- Browser addresses (app_model_addresses.cpp) ---

    // Copies the names of the browsers that refused into refusedBrowsers when the two lists
    // differ; the capture step calls it after a saved screenshot for which a browser was asked.
    void copyRefusedBrowsers();

    // --- App switches (app_model_app_switch.cpp) ---

    void watchAppSwitches();
    void stopWatchingAppSwitches();

    // --- Listing and navigation (app_model_listing.cpp) ---

    QCoro::Task<> refresh();
    void scheduleRefresh();
    QCoro::Task<> showEarlier();
    void step(int by);
    void shiftDay(int days);
    void workspaceAppeared();
    void workspaceDisappeared();
    void dismissSearchHint();
    bool showsWorkspace() const;
    std::optional<Memory> selected() const;
    // The picture file of the selected memory.
    std::optional<std::filesystem::path> imageURL() const;
    // Whether the list is the one of the search text and filters as they are now: read for
    // them with no reading under way, or found by meaning. From a change of the text or a
    // filter until its list is read, the list and its selection are those of before.
    bool listAnswersFilters() const;
    QString dateTitle() const;
    bool canShowEarlier() const;
    bool showsSearchHint() const;

    // --- Deletion and retention (app_model_deletion.cpp) ---

    // Why nothing can be written into the history, deleted from it or removed from it now, in
    // one short sentence that the controls doing so show beside themselves, which they then
    // disable: the library could not be opened ("History is unavailable.") or its database is
    // damaged ("The history database is damaged."). None while the library is still opening
    // (what is asked for then waits for it) and when the history can change.
    std::optional<QString> historyTrouble() const;
    // Each failure, also in a history that cannot change, goes to errorMessage ("Could not
    // delete the screenshot: " and the reason); a history that cannot change is not touched.
    QCoro::Task<> deleteSelected();
    // Returns the error message it showed, none when all history went.
    QCoro::Task<std::optional<QString>> deleteAll();
    // Whether this run took `memory` out of the library: deleted alone, with the whole
    // history, or as expired. One that is only not listed (read for other filters, or by a
    // reading that failed) is still there.
    bool wasRemoved(const Memory& memory) const;
    // Returns the error message it showed; none when it removed what had expired or had
    // nothing to do. In a history that cannot change, a forced run says why; another says
    // nothing, as a run after a capture has nothing to tell.
    QCoro::Task<std::optional<QString>> applyRetention(bool force);
    // Raised by deleteAll() before it empties the library: a capture that saw another value
    // before its save keeps nothing of that save (no last screen, no embedding).
    std::int64_t libraryEpoch() const { return libraryEpoch_; }

    // --- Asking and search by meaning (app_model_meaning.cpp) ---

    QCoro::Task<> ask();
    QCoro::Task<> searchByMeaning();
    void reveal(const Memory& memory);
    Asker::Source answerSource() const;
    bool meaningIsReady() const;
    void syncMeaning(bool reset);

    // --- Labels, exclusions, appearance (app_model_labels.cpp) ---

    // The position of the entry of `in` nearest to `of` (the earlier of two equally near
    // ones); 0 for a list of fewer than two entries. The settings' stepped sliders show a
    // setting with it, also one that is not in their list.
    template <typename Number, typename List>
    static double step(Number of, const List& in);

    static QString intervalLabel(double seconds);
    static QString everyIntervalLabel(double seconds);
    static QString refreshLabel(double minutes);
    static QString retentionLabel(int days);
    static QString changeLabel(const QString& mode);
    static QString appearanceLabel(const QString& mode);
    // Sets colorScheme from appearanceMode: light, dark, or else the desktop's scheme, followed
    // while it changes. A demo run always follows the desktop.
    void applyAppearance();
    // Snapshot mode's appearance for the whole run: the desktop and appearanceMode no longer
    // change it.
    void fixAppearance(ColorScheme scheme);
    // Excludes the application in front (the last other one when Quillory is in front) and says
    // so in the status, once the window list has been read.
    void excludeFrontmostApp();
    // Adds an application the owner picked (by its desktop-file id) to the exclusions; an empty
    // or excluded id changes nothing.
    void addExcludedApp(const QString& bundle);
    // The connected displays as the owner knows them, the primary one first: the monitor's
    // model, "Built-in display" for a laptop's panel, else the connector ("HDMI-1").
    QStringList displayNames() const;
    // Their connectors ("eDP-1", "HDMI-1"), as the screen layer names displays, in the same
    // order.
    QStringList displayConnectors() const;
    // The name of one display from what the desktop says of it; `position` counts from 0.
    static QString displayName(const QString& model, const QString& connector, int position);
    // The command that registers quillory-mcp, which lies beside this program, with an
    // assistant's command line; none when it is not there or cannot run.
    std::optional<QString> mcpCommand() const;
    void openPermissions();
    QString libraryFolder() const;
    QString storageLabel() const;

    // --- Login item (app_model_login_item.cpp) ---

    // Reads the item's state into loginItemState (not in demo mode); an item the owner removed
    // while it was on clears the wish.
    void refreshLoginItem();
    // Turns the item on or off and records the wish when the desktop took it; does nothing in
    // demo mode.
    void setOpensAtLogin(bool opens);
    // Once per launch, outside demo mode, from finishedLaunching(): reconciles the recorded
    // wish with the item, registering it again for this copy when the recorded copy was
    // another (a moved or reinstalled program).
    void keepLoginItemWithThisCopy();

    // --- Demo library (app_model_demo.cpp) ---

    QCoro::Task<> seedDemo();
    void tidyDemoLibraries(const std::filesystem::path& own);
    // The generated library of "--snapshot-scale" in place of the sample screenshots.
    QCoro::Task<> seedScale(std::int64_t count, std::shared_ptr<HistoryStore> store);

Q_SIGNALS:
    // After every change of a published field, and for announceChange().
    void changed();
    // The system's time zone changed and the model follows it: views write again the times
    // and dates they keep, and the local days they hold as instants.
    void timeZoneChanged();

private:
    // Stores `value` in a published field and, when it differs (containers always count as
    // changed), emits the field's signal and changed(). Returns whether it was emitted.
    template <typename T, typename Value>
    bool publish(T& field, Value&& value, void (AppModel::*signal)());

    // app_model.cpp
    void readSettings();
    QCoro::Task<> openLibrary();
    // What an opening of the library found: the store, or why there is none.
    struct LibraryOpening {
        std::shared_ptr<RecorderLock> recorderLock;
        // Another process records this library: nothing was opened.
        bool recordedElsewhere = false;
        // The keyring was asked for the picture key this time: what it gave, or why not, and
        // the pictures sealed under a key it no longer held when a new one was made.
        bool keyAsked = false;
        std::optional<ImageVault> vault;
        std::optional<QString> keyFailure;
        std::size_t sealedWithLostKey = 0;
        std::shared_ptr<HistoryStore> store;
        std::optional<QString> failure;
        bool damaged = false;
        // The failure passes by itself: another program held the database, the disk was full.
        bool held = false;
        bool full = false;
        // What opening found damaged in a library it opened.
        std::vector<std::string> damage;
        std::size_t pictures = 0;
    };
    // Opens the library on the calling thread (the store's worker): takes the recorder lock
    // unless `lock` holds it, asks the keyring for the key unless `vault` tells it already,
    // then opens the store.
    static LibraryOpening openStore(const std::filesystem::path& root, const std::string& note, bool demo,
                                    const std::shared_ptr<KeyStore>& keys, std::shared_ptr<RecorderLock> lock,
                                    std::optional<std::optional<ImageVault>> vault);
    // Takes what an opening found: the first one (`again` false) or a later one.
    void tookOpening(const LibraryOpening& opened, bool again);
    // Tries to open the library again every few seconds while reopensByItself().
    QCoro::Task<> keepOpeningAgain(CancelToken token);
    // One attempt; once it opens, the start-up's work on the library follows.
    QCoro::Task<> openAgain();
    // The start-up's work on an opened library: the demo seeds, retention, the first refresh,
    // the check, tidying, the meaning indexer and sealing.
    QCoro::Task<> settleLibrary();
    void registerObservers();
    QCoro::Task<> startUp(CancelToken token);
    QCoro::Task<> tidyImages();
    QCoro::Task<> sealScreenshotsFromBeforeEncryption();
    // A store operation failed: a damaged database stops recording and is examined; any other
    // failure is shown after `prefix`. Returns whether it was damage.
    bool storeFailed(const std::exception& error, const QString& prefix = {});
    // The account of the damage, made on the store's worker (HistoryStore::damagedParts), or
    // the check the store runs beside its operations from the moment it opened, waited for
    // off that worker (HistoryStore::waitForCheck, once the first list shows); tells what is
    // damaged with how many screenshots are safe on disk.
    enum class Examination { wholeDatabase, searchIndex };
    QCoro::Task<> examineDamage(Examination examination);
    // Damage of the history: recording stops and cannot start again, and the owner reads which
    // parts are damaged (none when not yet known) and how many screenshots are on disk (when
    // counted).
    void tellDamage(const std::vector<std::string>& parts, std::optional<std::size_t> pictures,
                    const std::filesystem::path& images);
    // A reading or a question that failed: damage is told as whyHistoryIsUnavailable() tells
    // it now (each part named once the damage is examined), anything else by its description.
    struct Failure {
        bool damage = false;
        QString description;
    };
    std::optional<QString> told(const std::optional<Failure>& failure) const;
    // Tells a failure kept for later as storeFailed() does; what to say of it afterwards.
    Failure toldFailure(const std::exception_ptr& failure, const QString& prefix);
    // After a setting was written: says so when it could not be kept.
    void settingsWritten();
    // The application became active: re-read the login item and redraw every observer.
    void applicationBecameActive();
    // Reads the window list's front application off the GUI thread (none when the display
    // server will not say) and hands it to `done` on the GUI thread.
    void readFrontApp(std::function<void(const std::optional<ScreenApp>&)> done);

    // app_model_recording.cpp
    void setStatus(const QString& text);
    // The library opened after all: a status that said recording could not start for it goes,
    // and recording wanted at launch (or on return) starts.
    void historyOpenedAgain();
    // A status that tells a time of day, `pattern` with the time of `at` for its %1: written
    // again in the new zone when the system's time zone changes.
    void setStatusAt(const QString& pattern, double at);
    void cancelPause();
    // The pause that ends at `end` is over: recording starts, unless that pause was replaced
    // or ended meanwhile.
    void resumeAfterPause(double end);
    // Starts recording unless it is on or cannot start; says so when screen recording is not
    // possible, and never asks the owner anything (launch, return, the end of a pause).
    void startWithoutAsking();
    void cameBack();
    void wentAway(InactivityEvent event);
    void cameBackEvent(ReturnEvent event);
    // The computer is about to power off: recording stops, then the power-off may go ahead.
    void poweringOff();
    // After a launch at login: the main windows close, the application stays in the tray.
    void closeWorkspaceWindows();
    QCoro::Task<> recordingLoop(CancelToken token);
    QCoro::Task<> pauseTask(double until, CancelToken token);
    // The step the recording loop and the switch capture run: capture(), or what a test puts
    // in captureStep_.
    QCoro::Task<> runCapture(CancelToken token);

    // app_model_capture.cpp
    // Stops recording as a lock screen does: the status says so, and recording may resume
    // when the owner comes back.
    void stopForLock();
    // Whether the screen is known to be unlocked; else stops for a lock, or skips while the
    // lock cannot be told, and says so.
    bool lockAllowsCapture();
    // Waits, bounded, while the session has never yet told whether the screen is locked; false
    // when the step is no longer wanted meanwhile.
    QCoro::Task<bool> lockAnswered(CancelToken token, std::int64_t generation);
    // One attempt of the capture step; capture() makes another while the desktop misses a reply,
    // which is left in unanswered_.
    QCoro::Task<> captureAttempt(CancelToken token, std::int64_t generation, std::int64_t epoch);
    // The desktop missed a reply of the step: after a pause that grows with each miss in a row
    // the step is tried again (true), unless it is no longer wanted, or the desktop has missed
    // every reply for so long that recording stops and says what to do (false).
    QCoro::Task<bool> askAgain(const ScreenNotAnswering& silence, CancelToken token, std::int64_t generation);
    // A capture step failed: it is no longer saving, and while it is still wanted, recording
    // stops and the error says why.
    void captureFailed(const QString& description, std::int64_t generation);
    // Runs a job of the capture step on `worker`; none once a failure has been handled, or when
    // the desktop missed a reply: unanswered_ then holds it, as a miss of `asking` (what the
    // job asks of the desktop, whichever call missed).
    template <typename Job>
    QCoro::Task<std::optional<std::invoke_result_t<Job&>>> captureJob(Worker& worker, Job job, std::int64_t generation,
                                                                      ScreenRequest asking = ScreenRequest::windows);
    // Recording is on and has not been restarted or stopped since `generation` was taken.
    bool captureWanted(std::int64_t generation) const;
    // The running step now waits for what `status` says; it is said once the wait has lasted.
    void captureWaits(const QString& status, std::int64_t generation);
    // It no longer waits.
    void captureWaited();
    // Encodes and reads screenshots on threads of its own; made at the first capture.
    std::shared_ptr<ImageProcessor> imageProcessor();
    // Lets the image processor go, with its loaded recognition engine, once no text was read
    // for five minutes.
    void releaseIdleRecognition();
    std::shared_ptr<ImageProcessor> imageProcessor_;

    // app_model_app_switch.cpp
    // Every switch of the front application, on the GUI thread.
    void appSwitched(const ScreenApp& app);
    QCoro::Task<> switchCapture(CancelToken token);

    // app_model_listing.cpp
    // Publishes a list with what is derived from it (oldest first, positions, the seconds of
    // the strip), then regroups it.
    void setMemories(Memories memories);
    void regroup();
    // Reads the library totals alone.
    QCoro::Task<> refreshTotals(std::shared_ptr<HistoryStore> store);
    // Reads the list for the current filters.
    QCoro::Task<> readList(std::shared_ptr<HistoryStore> store);
    // The list for `filters` could not be read: a list read for other filters, or one found by
    // words, goes, so that it never stands as this reading's result.
    void listFailed(const Filters& filters, Failure failure);
    QCoro::Task<> refreshAfterPause(CancelToken token);
    QCoro::Task<> groupSessions(std::shared_ptr<const Memories> chronological, CancelToken token);
    // Moves a day that was today when chosen on to the new today once that day has ended.
    // Returns whether it moved (a refresh for the new day is then scheduled).
    bool followToday();
    // The system's time zone changed: the C library reads it again, today stays today and a
    // day chosen before keeps its date, and the list, the totals by day and the status are
    // made again in the new zone; then timeZoneChanged().
    void followTimeZone();

    // app_model_meaning.cpp
    QCoro::Task<std::vector<Memory>> resolve(std::vector<std::string> ids, std::shared_ptr<HistoryStore> store);
    // The ids nearest in meaning to `text` by `model`, most similar first; none without a model
    // name, with an empty index, or when Ollama does not embed the text.
    QCoro::Task<std::optional<std::vector<std::string>>> neighbours(std::string text, QString model, int limit, float margin);
    // The task of syncMeaning(): empties the indexer when asked, then starts or stops it.
    QCoro::Task<> applyMeaningSettings(bool reset, bool wanted, QString model, std::int64_t generation);
    // Raised by every syncMeaning(): an older task that resumes after a newer call does nothing.
    std::int64_t meaningSyncGeneration_ = 0;
    // Raised by every ask(): a question that a newer one overtook publishes nothing.
    std::int64_t askGeneration_ = 0;
    // Raised by every searchByMeaning(), and by every change of the search text or filters
    // (scheduleRefresh): a search that resumes after either publishes nothing.
    std::int64_t meaningSearchGeneration_ = 0;
    std::int64_t filterGeneration_ = 0;

    // app_model_deletion.cpp
    // What this run removed from the library (wasRemoved): screenshots deleted one by one, and
    // every one stamped before the latest removal of all history or of the expired.
    std::unordered_set<std::string> deletedIDs_;
    std::optional<double> removedBefore_;
    // Takes screenshots that are no longer in the library out of a list by meaning, which no
    // refresh reads again.
    QCoro::Task<> dropGoneFromMeaningList(std::shared_ptr<HistoryStore> store);

    // app_model_labels.cpp
    void excludeApp(const std::optional<ScreenApp>& front);

    // app_model_login_item.cpp
    // The program file the login item is kept for ("opensAtLoginPath").
    QString thisCopyPath() const;

    // app_model_demo.cpp
    // Asked to stop when the model goes: a large library would otherwise hold the store's
    // worker, and so the quit, until its last screenshot.
    std::stop_source seeding_;
    // Asked to stop when the model goes: waiting for the store's check would otherwise hold a
    // background thread, and so the quit, until the check of a large library ends.
    std::stop_source closing_;

    // --- Plain fields ---

    ModelServices services_;
    // Destroyed after the tasks below: nothing they await resumes once the model is gone.
    Worker storeWorker_{1};
    Worker background_{4};
    Timers timers_;
    Lifetime lifetime_;

    // This process records the library: no other may (let go after the store has closed).
    std::shared_ptr<RecorderLock> recorderLock_;
    std::shared_ptr<HistoryStore> store_;
    std::optional<ImageVault> vault_;
    LibraryState libraryState_ = LibraryState::opening;
    QCoro::Task<> opening_;
    bool reopensByItself_ = false;
    // The keyring was asked for the picture key (vault_ is its answer).
    bool keyAsked_ = false;
    bool openingAgain_ = false;
    ModelTask reopenTask_;
    // What the error message said of the library that could not be opened, and of the key.
    std::optional<QString> unavailableMessage_;
    std::optional<QString> keyMessage_;
    // Recording was wanted without asking (launch, return) while the history could not be
    // opened for a reason that passes: it starts once the history opens.
    bool recordsWhenOpen_ = false;
    bool libraryDamaged_ = false;
    // The parts of the database the account of the damage names; empty while not yet known.
    std::vector<std::string> damagedParts_;
    bool offersLibraryFolder_ = false;
    std::optional<QString> whyHistoryIsUnavailable_;
    std::optional<Failure> listFailure_;
    std::optional<Failure> askFailure_;
    // Images held a picture when last looked at (at opening, and whenever the totals read 0).
    bool picturesOnDisk_ = false;
    bool isDemo_ = false;
    std::filesystem::path libraryRoot_;

    bool showsSecondsInStrip_ = false;
    Memories chronological_;
    std::unordered_map<std::string, int> positions_;
    ModelTask groupTask_;
    std::optional<std::string> groupedFrom_;
    int openWorkspaces_ = 0;
    bool isCapturing_ = false;
    // The session has told the lock once: from then on a lock it cannot tell is skipped at once.
    bool lockHeard_ = false;
    // What the running capture step waits for, said once it has waited a while (nothing else
    // would say why no screenshot is kept meanwhile), by this timer.
    QString captureWaitsFor_;
    std::optional<Clock::Timer> captureWaitTimer_;
    // The reply the running attempt of the capture step did not get.
    std::optional<ScreenNotAnswering> unanswered_;
    // The desktop's replies missed in a row by the steps of one recording generation: since
    // when (uptime) and how many.
    struct Silence {
        std::int64_t generation = 0;
        double since = 0;
        int misses = 0;
    };
    std::optional<Silence> silence_;
    bool stoppedForAway_ = false;
    std::optional<ActiveApp> lastActiveApp_;
    ModelTask recordingTask_;
    ModelTask resumeTask_;
    ModelTask refreshTask_;
    std::int64_t generation_ = 0;
    std::int64_t refreshGeneration_ = 0;
    std::unique_ptr<InactivityMonitor> inactivity_;
    NotificationCentre::Token powerOffObserver_ = 0;
    NotificationCentre::Token timeZoneObserver_ = 0;
    AppSwitchWatcher::Token appSwitchObserver_ = 0;
    std::unique_ptr<Meaning> meaning_;
    std::unique_ptr<Asker> asker_;
    BrowserAddress addresses_;
    PasswordFields passwordFields_;
    ScreenMotion motion_;
    std::optional<Fingerprint> lastChecked_;
    std::optional<std::uint32_t> lastDisplayID_;
    std::optional<Fingerprint> lastScreen_;
    double lastScreenSavedAt_;
    // The text of the last screenshot kept, with its lines' places when the reader gave them.
    std::optional<PageText> lastText_;
    // When text was last read, on the continuous clock: the recognition engine is let go a
    // while after it (releaseIdleRecognition).
    double lastRecognitionAt_ = 0;
    // Whether switches of the front application start a capture.
    bool watchingAppSwitches_ = false;
    ModelTask pendingSwitchCapture_;
    std::optional<Filters> listedFilters_;
    std::optional<std::string> earlierFrom_;
    // The listed day was today when it was chosen (construction chooses today).
    bool dayFollowsToday_ = true;
    // The dates of the listed day and of the last question's day, in the zone they were
    // chosen in: a change of the time zone keeps them (followTimeZone).
    std::optional<CivilDate> dayDate_;
    std::optional<CivilDate> askedDate_;
    // The status tells a time (setStatusAt): how to write it again.
    struct TimedStatus {
        QString text;
        QString pattern;
        double at = 0;
    };
    std::optional<TimedStatus> timedStatus_;
    // List readings started and not yet ended, overtaken ones included.
    int readingsInFlight_ = 0;
    std::int64_t libraryEpoch_ = 0;
    // When retention last ran, on the continuous clock: setting the wall clock back does not
    // hold it off.
    double lastPruneAt_;
    bool askedForPermission_ = false;
    // What the recording loop and the switch capture run in place of capture(); set only by
    // tests (testing::RecordingProbe), which count and time the steps.
    std::function<QCoro::Task<>(CancelToken)> captureStep_;
    friend class testing::RecordingProbe;
    ModelTask startUpTask_;
    // The appearance (app_model_labels.cpp): whether colorScheme follows the desktop, whether
    // snapshot mode fixed it, whether the desktop's changes are listened to.
    bool followsSystem_ = true;
    bool appearanceFixed_ = false;
    bool watchingColorScheme_ = false;
};

template <typename T, typename Value>
bool AppModel::publish(T& field, Value&& value, void (AppModel::*signal)()) {
    if constexpr (requires { field.begin(); field.size(); } && !std::is_same_v<T, QString> && !std::is_same_v<T, QStringList>) {
        field = std::forward<Value>(value);
    } else {
        if (field == value) return false;
        field = std::forward<Value>(value);
    }
    Q_EMIT(this->*signal)();
    Q_EMIT changed();
    return true;
}

template <typename Number, typename List>
double AppModel::step(Number of, const List& in) {
    static_assert(std::is_signed_v<Number>, "a stepped setting is a signed number");
    if (std::size(in) < 2) return 0;
    // Differences in long double: exact for every int and int64 value, so that far apart
    // values (a forever retention counted as the largest int) cannot overflow.
    std::size_t best = 0;
    std::size_t position = 0;
    long double nearest = 0;
    for (const Number entry : in) {
        const long double distance = std::abs(static_cast<long double>(entry) - static_cast<long double>(of));
        if (position == 0 || distance < nearest) {
            best = position;
            nearest = distance;
        }
        ++position;
    }
    return static_cast<double>(best);
}

// A moment long before any screenshot (the first day of year 1).
inline constexpr double distantPast = -62135596800.0;

}  // namespace quillory
