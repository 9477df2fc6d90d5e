/*
 * Builds the desktop's real services for the model, and the texts that tell the owner what this
 * desktop allows. forThisDesktop picks a screen backend for the session. It opens that backend's
 * screen and app-switch watcher, or an unavailable screen and a silent watcher when there is none.
 * DesktopFound::describe then phrases the desktop, what recording needs and why it is off; brief
 * later shortens a screen's reason using the offReason and offBrief pair kept by describe. One
 * SessionSignals object backs both notification centres, the lock state and the sleep delay. The
 * two accessibility sources share one accessibility bus and time limits scheduled on the model's
 * clock.
 */
#include "app/model/model_services.h"

#include "platform/accessibility/accessibility_bus.h"
#include "platform/accessibility/accessible_page_addresses.h"
#include "platform/accessibility/accessible_password_fields.h"
#include "platform/accessibility/desktop_accessibility.h"
#include "platform/appearance/portal_color_scheme.h"
#include "platform/keyring/secret_service_key_store.h"
#include "platform/session/session_signals.h"
#include "platform/screen_backends.h"
#include "platform/xdg/xdg_autostart.h"

#include <QCoreApplication>

namespace quillory {

namespace {

// Looks texts up under the DesktopFound context, so the free helpers below share one set of
// translations with DesktopFound.
QString tr(const char* text) { return QCoreApplication::translate("quillory::DesktopFound", text); }

// Gives an empty text for none, which describe never puts in a sentence, since a session of none
// gets its own desktop text.
QString sessionName(SessionKind kind) {
    switch (kind) {
    case SessionKind::x11:
        return tr("X11");
    case SessionKind::wayland:
        return tr("Wayland");
    case SessionKind::none:
        break;
    }
    return {};
}

// One phrase per missing capability; describe joins them after "Missing:", e.g. windowList and
// screenshots give "Missing: a list of the windows … and screenshots without a dialog
// (wlr-screencopy)."
QString lackName(WaylandLack lack) {
    switch (lack) {
    case WaylandLack::connection:
        return tr("a connection to the Wayland compositor");
    case WaylandLack::windowList:
        return tr("a list of the windows on screen with their applications (wlr-foreign-toplevel-management)");
    case WaylandLack::screenshots:
        return tr("screenshots without a dialog (wlr-screencopy)");
    case WaylandLack::kwinScripting:
        return tr("KWin scripts, which tell Quillory the windows on screen");
    case WaylandLack::kwinScreenshots:
        return tr("KWin's screenshots (org.kde.KWin.ScreenShot2, which KWin offers while it composites with OpenGL)");
    case WaylandLack::kwinScreenshotsRefused:
        return tr("KWin's permission to take screenshots: KWin allows them only to a program installed with a "
                  "desktop entry that lists org.kde.KWin.ScreenShot2. Install Quillory with its package or "
                  "cmake --install, then start it again");
    }
    return {};
}

// Shared by the KWin backend and the case where KWin refuses its screenshots, so both show the
// same needs text.
QString kwinNeeds() {
    return tr("Quillory reads the windows through a script it loads into KWin and takes screenshots through KWin, "
              "without a dialog. KWin allows them to Quillory as installed, with its desktop entry. Nothing is "
              "captured while the screen lock cannot be told.");
}

// The text up to the end of its first sentence or line.
QString firstSentence(const QString& text) {
    // A period counts only before white space or at the end, so "org.kde.KWin.ScreenShot2" is
    // passed over, while "KWin refused. Start it" gives "KWin refused."; an empty text comes back
    // empty.
    for (qsizetype at = 0; at < text.size(); ++at) {
        if (text[at] == QLatin1Char('\n')) return text.left(at);
        if (text[at] == QLatin1Char('.') && (at + 1 == text.size() || text[at + 1].isSpace())) return text.left(at + 1);
    }
    return text;
}

}  // namespace

QString DesktopFound::brief(const QString& reason) const {
    // An off reason is answered with its hand-written short form rather than its first sentence;
    // without an off reason, every text goes to firstSentence.
    if (offReason && reason == *offReason) return offBrief;
    return firstSentence(reason);
}

DesktopFound DesktopFound::describe(const ScreenChoice& choice, OwnWindows own) {
    DesktopFound found;
    const QString session = sessionName(choice.kind);
    // The desktop name wins over the bare session kind, e.g. a desktop of "sway" in a Wayland
    // session reads "sway on Wayland".
    if (choice.kind == SessionKind::none) found.desktop = tr("No desktop session");
    else if (choice.desktop) found.desktop = tr("%1 on %2").arg(QString::fromStdString(*choice.desktop), session);
    else if (choice.kind == SessionKind::x11) found.desktop = tr("An X11 session");
    else found.desktop = tr("A Wayland session");

    // Backends are told apart by exact name; these three return early with no off reason and no
    // lock or own-windows note.
    if (choice.backend && choice.backend->name == "X11") {
        found.needs = tr("An X11 session lets Quillory read the screen without asking, so there is nothing to turn on.");
        return found;
    }
    if (choice.backend && choice.backend->name == "KWin") {
        found.needs = kwinNeeds();
        return found;
    }
    if (choice.backend && choice.backend->name == "GNOME") {
        found.needs = tr("GNOME tells which windows are on screen only to its own programs, so Quillory records "
                         "it through the Quillory extension for GNOME Shell, which answers Quillory and no other "
                         "program. Turning the extension on in the Extensions app is your consent to recording. "
                         "GNOME on Wayland loads a newly installed extension only at the next login.");
        return found;
    }
    // Any other backend is a compositor that may not report the lock or Quillory's own windows, so
    // the notes are filled and also appended to needs.
    if (choice.backend) {
        found.lockNote = tr("Quillory captures nothing while it cannot tell whether the screen is locked. A locker "
                            "that tells logind (started by loginctl lock-session, or one that sets the session's "
                            "locked hint) or a screen saver service lets it know.");
        // Only a screen that shows Quillory's windows gets this note; the default paintedOver
        // leaves it empty.
        if (own == OwnWindows::shown)
            found.ownWindowsNote = tr("This desktop does not tell Quillory where its own windows are, so nothing is "
                                      "recorded while a Quillory window is open; close or minimise it to record.");
        found.needs = tr("Quillory reads the screen and its windows through the compositor, without a dialog.") +
                      QLatin1Char(' ') + found.lockNote;
        if (!found.ownWindowsNote.isEmpty()) found.needs += QLatin1Char(' ') + found.ownWindowsNote;
        return found;
    }
    // Reached only without a backend, and each path below sets offReason, so the screen made from
    // it always carries a reason.
    QString missing;
    if (choice.kind == SessionKind::none) {
        missing = tr("Missing: a desktop session (neither WAYLAND_DISPLAY nor DISPLAY is set).");
    } else if (choice.lacks.empty()) {
        missing = tr("Missing: a screen backend for this desktop.");
    } else {
        QStringList lacks;
        for (const WaylandLack lack : choice.lacks) lacks << lackName(lack);
        missing = tr("Missing: %1.").arg(lacks.join(tr(" and ")));
    }
    // KWin tells the windows but keeps its screenshots from this program: it is not the one the
    // installed desktop entry starts.
    if (choice.lacks == std::vector{WaylandLack::kwinScreenshotsRefused}) {
        // Taken only when the refusal is the sole lack; any other lack beside it falls to the
        // general reason below. The newline keeps the "Missing" line out of firstSentence.
        found.offReason = tr("Recording is off: KWin refused Quillory its screenshots. KWin hands them only to the "
                             "program an installed desktop entry starts: start Quillory from the application menu.") +
                          QLatin1Char('\n') + missing;
        found.offBrief = tr("KWin refused Quillory its screenshots.");
        found.needs = kwinNeeds();
        return found;
    }
    found.offReason = tr("Recording is off: on this desktop Quillory cannot tell which application is in front or what "
                         "else is on screen, so it cannot promise that excluded applications are never captured.") +
                      QLatin1Char('\n') + missing;
    // The short form follows the session kind, since a missing session and a silent desktop need
    // different first answers.
    found.offBrief = choice.kind == SessionKind::none ? tr("No desktop session was found.")
                                                      : tr("This desktop does not tell Quillory what is on screen.");
    found.needs = tr("Recording needs a desktop that tells which application is in front and what else is on "
                     "screen: an X11 session, KDE Plasma's KWin, GNOME with the Quillory extension for GNOME "
                     "Shell, or a Wayland compositor that offers the wlroots window list and screen copy (Sway, "
                     "Hyprland, labwc, Wayfire).");
    return found;
}

ModelServices ModelServices::forThisDesktop(Recorder recorder) {
    SessionSignals::Options sessionOptions;
    // Sleep is held off so that recording can stop first; the same object is handed on as
    // sleepDelay.
    sessionOptions.delaySleep = true;
    // Made first: the centres, the lock state and the sleep delay below all come from it.
    std::shared_ptr<SessionSignals> session = SessionSignals::onDefaultBuses(sessionOptions);
    ModelServices services;
    services.clock = std::make_shared<SystemClock>();
    services.settings = std::make_shared<IniSettingsFile>();
    // Nothing X11 is opened unless the session is X11's.
    const ScreenChoice choice = chooseScreenBackend(platform::thisSession(), platform::screenBackends());
    // The screen is opened before describe, because describe needs the screen's ownWindows.
    // Without a backend, describe runs first, because its offReason becomes the unavailable
    // screen's reason, which brief later maps back to offBrief.
    if (choice.backend) {
        services.screen = choice.backend->openScreen();
        services.appSwitches = choice.backend->openAppSwitches();
        services.desktop = DesktopFound::describe(choice, services.screen->ownWindows());
    } else {
        services.desktop = DesktopFound::describe(choice);
        services.screen = unavailableScreen(services.desktop.offReason.value_or(QString()).toStdString());
        services.appSwitches = silentAppSwitchWatcher();
    }
    services.workspace = session->workspace();
    services.distributed = session->distributed();
    // Gets the backend even when it is null, together with the session signals.
    services.session = platform::lockStateFor(choice.backend, session);
    services.sleepDelay = session;
    services.keys = std::make_shared<SecretServiceKeyStore>();
    services.recognizer = std::make_shared<TesseractRecognizer>();
    // Read once and handed to the autostart entry, so the login item names this same file.
    services.executable = XdgAutostart::thisExecutable();
    services.loginItems = std::make_shared<XdgAutostart>(services.executable);
    services.colorScheme = PortalColorScheme::onSessionBus();
    // Time limits run on the model's clock.
    const accessibility::StartTimer timers = [clock = services.clock](std::chrono::milliseconds delay,
                                                                        std::function<void()> fire) -> std::function<void()> {
        // A duration<double> counts seconds, e.g. 250 ms becomes 0.25; the returned function
        // cancels just this timer, and holds the clock so the clock outlives it.
        const Clock::Timer timer = clock->schedule(std::chrono::duration<double>(delay).count(), std::move(fire));
        return [clock, timer] { clock->cancel(timer); };
    };
    // One bus is shared by the page-address source and the password-field source.
    const auto accessibilityBus = std::make_shared<accessibility::AccessibilityBus>();
    services.pageAddresses = std::make_shared<accessibility::AccessiblePageAddresses>(accessibilityBus, timers);
    services.passwordFields = std::make_shared<accessibility::AccessiblePasswordFields>(accessibilityBus, timers);
    // Only the recording instance touches the desktop's accessibility support; other instances get
    // an untouched one and leave lastWords empty.
    if (recorder == Recorder::yes) {
        const auto support = std::make_shared<accessibility::StatusAccessibility>(
            QDBusConnection::sessionBus(), accessibility::StatusAccessibility::standardMarker());
        // Runs before anything is turned on in this run, so a setting left by an earlier run is
        // given back first.
        support->giveBackLeftover();
        // The desktop is asked then: the entry may have gone since it was last read.
        services.lastWords = support->givingBackAtOnce([items = services.loginItems] {
            return items->status() == LoginItemBackend::Status::enabled;
        });
        services.desktopAccessibility = support;
    } else {
        services.desktopAccessibility = std::make_shared<accessibility::UntouchedAccessibility>();
    }
    services.arguments = QCoreApplication::arguments();
    // Keeps the session signals alive for as long as the services are.
    services.keepAlive.push_back(session);
    return services;
}

}  // namespace quillory
