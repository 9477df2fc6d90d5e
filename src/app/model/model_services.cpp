#include "app/model/model_services.h"

#include "platform/accessibility/accessibility_bus.h"
#include "platform/accessibility/accessible_page_addresses.h"
#include "platform/accessibility/accessible_password_fields.h"
#include "platform/appearance/portal_color_scheme.h"
#include "platform/keyring/secret_service_key_store.h"
#include "platform/session/session_signals.h"
#include "platform/x11/x11_screen.h"
#include "platform/xdg/xdg_autostart.h"

#include <QCoreApplication>

namespace quillory {

ModelServices ModelServices::forThisDesktop() {
    SessionSignals::Options sessionOptions;
    sessionOptions.delaySleep = true;
    std::shared_ptr<SessionSignals> session = SessionSignals::onDefaultBuses(sessionOptions);
    ModelServices services;
    services.clock = std::make_shared<SystemClock>();
    services.settings = std::make_shared<IniSettingsFile>();
    services.screen = x11::openScreen();
    services.appSwitches = x11::openAppSwitchWatcher();
    services.workspace = session->workspace();
    services.distributed = session->distributed();
    services.session = session;
    services.sleepDelay = session;
    services.keys = std::make_shared<SecretServiceKeyStore>();
    services.recognizer = std::make_shared<TesseractRecognizer>();
    services.executable = XdgAutostart::thisExecutable();
    services.loginItems = std::make_shared<XdgAutostart>(services.executable);
    services.colorScheme = PortalColorScheme::onSessionBus();
    // Time limits run on the model's clock.
    const accessibility::StartTimer timers = [clock = services.clock](std::chrono::milliseconds delay,
                                                                        std::function<void()> fire) -> std::function<void()> {
        const Clock::Timer timer = clock->schedule(std::chrono::duration<double>(delay).count(), std::move(fire));
        return [clock, timer] { clock->cancel(timer); };
    };
    const auto accessibilityBus = std::make_shared<accessibility::AccessibilityBus>();
    services.pageAddresses = std::make_shared<accessibility::AccessiblePageAddresses>(accessibilityBus, timers);
    services.passwordFields = std::make_shared<accessibility::AccessiblePasswordFields>(accessibilityBus, timers);
    services.arguments = QCoreApplication::arguments();
    services.keepAlive.push_back(session);
    return services;
}

}  // namespace quillory
