// Everything outside the process that the model uses, handed to it at construction: the
// application makes the desktop's services once (forThisDesktop); tests make fakes
// (tests/support/app). Every pointer must be set.
#pragma once

#include "app/model/clock.h"
#include "app/model/login_item.h"
#include "app/model/relauncher.h"
#include "app/model/settings_file.h"
#include "core/capture/notification_centre.h"
#include "core/capture/page_address_source.h"
#include "core/capture/password_field_source.h"
#include "platform/appearance/color_scheme_source.h"
#include "core/capture/screen_backend.h"
#include "core/capture/screen_source.h"
#include "core/capture/session_state.h"
#include "core/capture/sleep_delay.h"
#include "core/imaging/text_recognizer.h"
#include "core/ollama/ollama.h"
#include "core/store/vault_key.h"
#include "platform/accessibility/desktop_accessibility.h"

#include <QString>
#include <QStringList>

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

namespace quillory {

// The desktop found at start, as the first-run step and the General settings tell it.
struct DesktopFound {
    QString desktop;  // e.g. "sway on Wayland"
    // What recording needs on it, or why it is off there and what is missing.
    QString needs;
    // The screen's reason when no backend records this desktop, and that reason in short.
    std::optional<QString> offReason;
    QString offBrief;
    // Where the desktop itself does not tell whether the screen is locked: that nothing is
    // captured while that is unknown, and what lets Quillory know. Empty elsewhere.
    QString lockNote;
    // Where the desktop does not tell where Quillory's own windows are, so that the screen
    // shows them (`own` of the backend's screen is OwnWindows::shown): that an open one stops
    // recording. Empty elsewhere.
    QString ownWindowsNote;

    // The texts for a choice of backend whose screen does `own` about Quillory's windows.
    static DesktopFound describe(const ScreenChoice& choice, OwnWindows own = OwnWindows::paintedOver);

    // A reason the screen gives in a short sentence: the short form of the off reason, or the
    // reason's first sentence (the screen layers lead with what is wrong, then say what to do).
    QString brief(const QString& reason) const;
};

struct ModelServices {
    // Whether this process records the owner's screen: the one instance on the owner's library,
    // not a demo. Only that one turns the desktop's accessibility support on, and gives back
    // what an earlier run left on.
    enum class Recorder : bool { no, yes };

    std::shared_ptr<Clock> clock;
    std::shared_ptr<SettingsFile> settings;
    // The screen (displays, windows, screenshots) and the switches of the front application.
    std::shared_ptr<ScreenSource> screen;
    std::shared_ptr<AppSwitchWatcher> appSwitches;
    // Sleep, wake, session and screen-wake notifications, and screen lock and unlock, for the
    // inactivity monitor.
    std::shared_ptr<NotificationCentre> workspace;
    std::shared_ptr<NotificationCentre> distributed;
    // Whether the screen is locked and the session in front, now.
    std::shared_ptr<SessionState> session;
    // Holds off sleep and power-off until recording has stopped: released once the model has
    // handled the sleep (or the power-off).
    std::shared_ptr<SleepDelay> sleepDelay;
    // Where the picture key lives.
    std::shared_ptr<KeyStore> keys;
    std::shared_ptr<TextRecognizer> recognizer;
    Ollama::Endpoint ollama;
    // The address of the page a known web browser shows.
    std::shared_ptr<PageAddressSource> pageAddresses;
    // Whether the application in front has a password field in focus.
    std::shared_ptr<PasswordFieldSource> passwordFields;
    // The desktop's accessibility support, on while recording so that applications answer.
    std::shared_ptr<accessibility::DesktopAccessibility> desktopAccessibility;
    // What must be done even when the process ends at once from another thread, its event loop
    // held (a quit held up past its time): that support given back, unless Quillory still opens
    // at login. Safe on any thread; empty where nothing is owed.
    std::function<void()> lastWords;
    std::shared_ptr<LoginItemBackend> loginItems;
    // The desktop's colour scheme, which the "system" appearance follows.
    std::shared_ptr<ColorSchemeSource> colorScheme;
    // This program's file: the login item is kept for it, and quillory-mcp lies beside it.
    // Empty when the system will not say.
    std::filesystem::path executable;
    // Starts this program anew and quits this one (reopen()).
    std::shared_ptr<Relauncher> relauncher = std::make_shared<ProcessRelauncher>();
    // The command line, the program's path first: demo mode and the launch options.
    QStringList arguments;
    // The owner's library folder; empty: the standard one (LibraryLocation::library()).
    std::filesystem::path library;
    // Where this process answers a later start that wants its window (the one-instance
    // socket), left in the library's recorder lock for starts that cannot find it otherwise
    // (another runtime folder). Empty: nowhere.
    QString answersAt;
    // Which desktop this is and what recording there needs.
    DesktopFound desktop;
    // Objects the services above depend on (the D-Bus listener behind the two centres).
    std::vector<std::shared_ptr<void>> keepAlive;

    // The screen backend that serves this session (X11, or a Wayland compositor's; none and a
    // screen that says why where none serves), the session and system buses, the accessibility bus, the Secret Service, Tesseract,
    // Ollama on its standard port, the XDG autostart entry, the settings portal's colour
    // scheme, QSettings, and the process's arguments. Needs the application object; call on
    // the GUI thread, before the application sets a palette of its own (the colour scheme
    // falls back to the platform's).
    static ModelServices forThisDesktop(Recorder recorder);
};

}  // namespace quillory
