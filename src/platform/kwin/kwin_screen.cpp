#include "platform/kwin/kwin_screen.h"

#include "core/capture/area_average.h"
#include "core/capture/rect_region.h"
#include "core/capture/screen_cover.h"
#include "platform/kwin/kwin_client.h"
#include "platform/x11/xwayland.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>
#include <QHash>

#include <algorithm>
#include <mutex>
#include <unordered_map>

#include <fcntl.h>
#include <unistd.h>

namespace quillory::kwin {

namespace {

// The same number for the same text, in every process and every session (a hash with a
// fixed seed), never 0.
std::uint32_t stableId(const std::string& text) {
    const std::size_t hash = qHash(QByteArray::fromStdString(text), 0);
    const auto folded = static_cast<std::uint32_t>(hash ^ (std::uint64_t(hash) >> 32));
    return folded == 0 ? 1 : folded;
}

// KWin 5.27 names no output to its scripts: the place in KWin's order stands in.
std::string displayName(const KWinOutput& output, std::size_t index) {
    return output.name.empty() ? "Screen " + std::to_string(index + 1) : output.name;
}

std::vector<ScreenDisplay> displaysOf(const KWinReading& reading) {
    std::vector<ScreenDisplay> list;
    for (std::size_t i = 0; i < reading.outputs.size(); ++i) {
        ScreenDisplay d;
        d.name = displayName(reading.outputs[i], i);
        d.id = stableId(d.name);
        d.frame = reading.outputs[i].frame;
        // Wayland knows no primary output: KWin's first stands in.
        d.primary = i == 0;
        list.push_back(d);
    }
    return list;
}

std::int32_t ownPidOf(const KWinScreenOptions& options) {
    return options.ownPid != 0 ? options.ownPid : static_cast<std::int32_t>(getpid());
}

using X11Processes = std::unordered_map<std::uint32_t, x11::WindowProcess>;

// `processes`: the process here of each X11 window (by X window), as XWayland tells it.
ScreenWindow windowOf(const KWinWindow& w, AppIdentities& identities, std::int32_t ownPid,
                      const X11Processes& processes) {
    ScreenWindow window;
    window.id = stableId(w.internalId);
    std::optional<x11::WindowProcess> x11;
    if (w.xwindow != 0) {
        const auto found = processes.find(w.xwindow);
        x11 = found != processes.end() ? found->second : x11::WindowProcess{0, x11::WindowOrigin::unknown};
    }
    window.app = appOf(w, identities, ownPid, x11);
    window.frame = w.frame;
    window.title = w.caption;
    window.kind = w.kind;
    window.managed = w.managed;
    return window;
}

// The windows on screen, front to back: every window not minimised.
std::vector<ScreenWindow> visible(const KWinReading& reading, AppIdentities& identities, std::int32_t ownPid,
                                  const X11Processes& processes) {
    std::vector<ScreenWindow> list;
    for (const KWinWindow& w : reading.windows)
        if (!w.minimized) list.push_back(windowOf(w, identities, ownPid, processes));
    return list;
}

// Where this process's windows show in either reading: each one's frame less the windows
// stacked above it that stood still, at the same place in both readings.
std::vector<ScreenRect> ownAreas(const KWinReading& before, const KWinReading& after, std::int32_t ownPid) {
    const auto stillIn = [](const KWinReading& reading, const KWinWindow& w) {
        return std::any_of(reading.windows.begin(), reading.windows.end(), [&](const KWinWindow& o) {
            return o.internalId == w.internalId && o.frame == w.frame && !o.minimized;
        });
    };
    std::vector<ScreenRect> areas;
    for (const KWinReading* reading : {&before, &after}) {
        const KWinReading& other = reading == &before ? after : before;
        for (std::size_t i = 0; i < reading->windows.size(); ++i) {
            const KWinWindow& w = reading->windows[i];
            if (w.pid != ownPid || w.minimized) continue;
            std::vector<PixelRect> region{RectRegion::pixelRect(w.frame)};
            for (std::size_t above = 0; above < i; ++above) {
                const KWinWindow& cover = reading->windows[above];
                if (cover.pid != ownPid && !cover.minimized && stillIn(other, cover))
                    region = RectRegion::subtract(region, RectRegion::pixelRect(cover.frame));
            }
            for (const PixelRect& r : region) areas.push_back(r.screenRect());
        }
    }
    return areas;
}

class KWinScreen : public ScreenSource {
public:
    explicit KWinScreen(const KWinScreenOptions& options)
        : identities_(options.identities ? options.identities : std::make_shared<AppIdentities>()),
          ownPid_(ownPidOf(options)) {}

    std::optional<std::string> unavailableReason() override { return client_.unavailableReason(); }

    std::vector<ScreenDisplay> displays() override {
        if (client_.unavailableReason()) return {};
        return displaysOf(client_.read());
    }

    std::vector<ScreenWindow> windows() override {
        const KWinReading reading = client_.read();
        return visible(reading, *identities_, ownPid_, processes(reading.windows));
    }

    std::optional<ScreenWindow> frontWindow() override {
        const KWinReading reading = client_.read();
        const KWinWindow* active = reading.activeWindow();
        if (!active) return std::nullopt;
        return windowOf(*active, *identities_, ownPid_, processes({*active}));
    }

    OwnWindows ownWindows() const override {
        return client_.hidesOwnWindows() ? OwnWindows::leftOut : OwnWindows::paintedOver;
    }

    Screenshot screenshot(const ScreenDisplay& display) override {
        const KWinReading before = client_.read();
        const std::vector<ScreenDisplay> displays = displaysOf(before);
        const auto at = std::find_if(displays.begin(), displays.end(), [&](const ScreenDisplay& d) {
            return d.id == display.id || (!display.name.empty() && d.name == display.name);
        });
        if (at == displays.end()) throw ScreenError("The display to record is no longer connected.");
        const ScreenDisplay& target = *at;
        ScreenImage image = client_.capture(before.outputs[std::size_t(at - displays.begin())]);
        const KWinReading after = client_.read();

        if (!client_.hidesOwnWindows()) {
            // Where KWin placed our windows just before and just after the picture.
            for (const ScreenRect& rect : ownAreas(before, after, ownPid_)) ScreenCover::paint(image, target, rect);
        }

        Screenshot shot;
        const ImageSize size = AreaAverage::cappedSize(image.width, image.height, maxImageWidth);
        if (size.width != image.width || size.height != image.height)
            shot.image = AreaAverage::shrink(image.pixels.data(), image.width, image.height, image.stride, size);
        else
            shot.image = std::move(image);
        shot.windowsBefore = visible(before, *identities_, ownPid_, processes(before.windows));
        shot.windowsAfter = visible(after, *identities_, ownPid_, processes(after.windows));
        return shot;
    }

    // Wayland lets no client see another's keyboard grab; XWayland's keyboard is asked as an
    // X11 desktop's is, and password fields of Wayland clients are read on the accessibility
    // bus instead.
    bool secureInputActive() override { return xwayland_.keyboardHeld(); }

    std::optional<XwaylandTrouble> xwaylandTrouble() override { return xwayland_.trouble(); }

    bool displayAsleep() override { return false; }

private:
    // KWin names an X11 window's process by its _NET_WM_PID, which for a program of another
    // machine is a number there, and is none for many programs of this one (Tk, Xt): XWayland
    // tells the process of each of `windows`.
    X11Processes processes(const std::vector<KWinWindow>& windows) {
        std::vector<std::uint32_t> xwindows;
        for (const KWinWindow& w : windows)
            if (w.xwindow != 0) xwindows.push_back(w.xwindow);
        return xwindows.empty() ? X11Processes{} : xwayland_.processes(xwindows);
    }

    std::shared_ptr<AppIdentities> identities_;
    std::int32_t ownPid_;
    KWinClient client_;
    x11::Xwayland xwayland_;
};

class KWinSwitchWatcher : public AppSwitchWatcher {
public:
    explicit KWinSwitchWatcher(const KWinScreenOptions& options)
        : identities_(options.identities ? options.identities : std::make_shared<AppIdentities>()),
          ownPid_(ownPidOf(options)),
          client_([this](const KWinReading& reading) { changed(reading); }) {}

    Token addObserver(Handler handler) override { return observers_.add(std::move(handler)); }
    void removeObserver(Token token) override { observers_.remove(token); }

private:
    // On the client's thread; the first active window is the starting point (the script
    // reports it while it loads, before anyone observes).
    void changed(const KWinReading& reading) {
        const KWinWindow* active = reading.activeWindow();
        if (!active) return;
        observers_.frontChanged(appOf(*active, *identities_, ownPid_));
    }

    std::shared_ptr<AppIdentities> identities_;
    AppSwitchObservers observers_;
    std::int32_t ownPid_;
    KWinClient client_;  // last: its thread calls changed() until it is gone
};

}  // namespace

ScreenApp appOf(const KWinWindow& window, AppIdentities& identities, std::int32_t ownPid,
                const std::optional<x11::WindowProcess>& x11) {
    // A window that names no application cannot be told apart from an excluded one.
    if (window.resourceClass.empty() && window.desktopFileName.empty()) return {};
    WindowHints hints;
    hints.kdeDesktopFile = window.desktopFileName;
    hints.windowClass = window.resourceClass;
    hints.instance = window.resourceName;
    ScreenApp app = identities.identify(hints);
    std::int32_t pid = window.pid;
    if (x11) {
        app.remote = x11->origin == x11::WindowOrigin::elsewhere;
        app.processUnknown = x11->origin == x11::WindowOrigin::unknown;
        if (x11->origin != x11::WindowOrigin::here) return app;
        if (x11->pid != 0) pid = x11->pid;
    }
    app.pid = pid;
    app.ours = pid != 0 && pid == ownPid;
    return app;
}

KWinOffer probeKWin() {
    KWinOffer offer;
    const QString name = QStringLiteral("quillory-kwin-probe");
    {
        QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
        QDBusConnectionInterface* daemon = bus.isConnected() ? bus.interface() : nullptr;
        if (daemon && daemon->isServiceRegistered(QStringLiteral("org.kde.KWin")).value()) {
            offer.running = true;
            const auto call = [&](const QString& path, const QString& interface, const QString& method,
                                  const QVariantList& args) {
                QDBusMessage message = QDBusMessage::createMethodCall(QStringLiteral("org.kde.KWin"), path, interface, method);
                message.setArguments(args);
                return bus.call(message, QDBus::Block, 3000);
            };
            offer.scripting = call(QStringLiteral("/Scripting"), QStringLiteral("org.kde.kwin.Scripting"),
                                   QStringLiteral("isScriptLoaded"), {QStringLiteral("quillory-probe")})
                                  .type() == QDBusMessage::ReplyMessage;
            const auto offers = [&](const QString& path, const QString& interface) {
                return call(path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                            {interface, QStringLiteral("Version")})
                           .type() == QDBusMessage::ReplyMessage;
            };
            const bool three = offers(QStringLiteral("/org/kde/KWin/ScreenShot3"), QStringLiteral("org.kde.KWin.ScreenShot3"));
            const bool two = offers(QStringLiteral("/org/kde/KWin/ScreenShot2"), QStringLiteral("org.kde.KWin.ScreenShot2"));
            offer.screenshots = two || three;
            if (offer.screenshots) {
                // One pixel tells whether KWin lets this program take screenshots.
                const QVariantList area{0, 0, 1u, 1u, QVariantMap{}};
                QDBusMessage reply;
                if (three) {
                    reply = call(QStringLiteral("/org/kde/KWin/ScreenShot3"), QStringLiteral("org.kde.KWin.ScreenShot3"),
                                 QStringLiteral("CaptureArea"), area);
                } else {
                    int ends[2];
                    if (pipe2(ends, O_CLOEXEC) == 0) {
                        QVariantList args = area;
                        args.append(QVariant::fromValue(QDBusUnixFileDescriptor(ends[1])));
                        close(ends[1]);
                        // One pixel fits the pipe: KWin's write does not wait for a reader.
                        reply = call(QStringLiteral("/org/kde/KWin/ScreenShot2"), QStringLiteral("org.kde.KWin.ScreenShot2"),
                                     QStringLiteral("CaptureArea"), args);
                        close(ends[0]);
                    }
                }
                offer.refused = reply.type() == QDBusMessage::ErrorMessage &&
                                (reply.errorName().endsWith(QLatin1String("NoAuthorized")) ||
                                 reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.AccessDenied"));
            }
        }
    }
    QDBusConnection::disconnectFromBus(name);
    return offer;
}

std::unique_ptr<ScreenSource> openScreen(KWinScreenOptions options) { return std::make_unique<KWinScreen>(options); }

std::unique_ptr<AppSwitchWatcher> openAppSwitchWatcher(KWinScreenOptions options) {
    return std::make_unique<KWinSwitchWatcher>(options);
}

}  // namespace quillory::kwin
