#include "platform/gnome/gnome_screen.h"

#include "core/capture/area_average.h"
#include "core/unique_fd.h"
#include "platform/x11/xwayland.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusUnixFileDescriptor>
#include <QImage>
#include <QObject>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <unistd.h>

namespace quillory::gnome {

int extensionVersion() { return QUILLORY_GNOME_EXTENSION_VERSION; }

namespace {

using Clock = std::chrono::steady_clock;
constexpr int callTimeoutMs = 5000;
constexpr auto screenshotWithin = std::chrono::seconds(20);
// Stands for what the shell draws over the windows (its prompts, the overview, the lock).
constexpr std::uint32_t shellModalWindowId = 0xffffffffu;

// Shell states (org.gnome.Shell.Extensions).
constexpr int stateEnabled = 1, stateFailed = 3, stateOutOfDate = 4, stateUninstalled = 99;

const QString shellService = QStringLiteral("org.gnome.Shell");
const QString shellExtensions = QStringLiteral("org.gnome.Shell.Extensions");
const QString shellPath = QStringLiteral("/org/gnome/Shell");

}  // namespace

// The relay of one D-Bus signal (or a name watcher's change) to a function, on the thread
// the relay lives on.
class SignalRelay : public QObject {
    Q_OBJECT
public:
    std::function<void(const QDBusMessage&)> handler;
public slots:
    void relay(const QDBusMessage& message) {
        if (handler) handler(message);
    }
};

namespace {

std::string text(const QString& s) { return s.toStdString(); }

QList<QVariantMap> mapsFrom(const QVariant& value) {
    QList<QVariantMap> list;
    if (!value.canConvert<QDBusArgument>()) return list;
    const QDBusArgument argument = value.value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd()) {
        QVariantMap map;
        argument >> map;
        list.push_back(map);
    }
    argument.endArray();
    return list;
}

QVariantMap mapFrom(const QVariant& value) {
    if (!value.canConvert<QDBusArgument>()) return value.toMap();
    QVariantMap map;
    value.value<QDBusArgument>() >> map;
    return map;
}

WindowKind kindOf(int metaType) {
    switch (metaType) {
    case 0: return WindowKind::normal;
    case 1: return WindowKind::desktop;
    case 2: return WindowKind::dock;
    case 3:
    case 4: return WindowKind::dialog;
    case 6:
    case 9:
    case 10:
    case 13: return WindowKind::menu;
    case 7: return WindowKind::utility;
    case 8: return WindowKind::splash;
    case 11: return WindowKind::tooltip;
    case 12: return WindowKind::notification;
    default: return WindowKind::other;
    }
}

std::string withoutDesktopSuffix(std::string id) {
    const std::string suffix = ".desktop";
    if (id.size() > suffix.size() && id.compare(id.size() - suffix.size(), suffix.size(), suffix) == 0)
        id.resize(id.size() - suffix.size());
    return id;
}

ScreenRect unite(const ScreenRect& a, const ScreenRect& b) {
    if (a.width <= 0 || a.height <= 0) return b;
    const double left = std::min(a.x, b.x), top = std::min(a.y, b.y);
    const double right = std::max(a.x + a.width, b.x + b.width), bottom = std::max(a.y + a.height, b.y + b.height);
    return {left, top, right - left, bottom - top};
}

// One reading of the desktop as the extension gives it.
struct Reading {
    std::vector<ScreenWindow> windows;  // on screen, front to back
    std::optional<ScreenWindow> focus;
    std::vector<ScreenDisplay> displays;  // primary first
    std::vector<int> monitorIndex;        // the shell's index of each display
    bool modal = false;
    bool locked = false;
};

}  // namespace

ExtensionInfo ExtensionInfo::fromShell(bool answered, const QVariantMap& info) {
    ExtensionInfo result;
    result.shellAnswered = answered;
    if (!answered || info.isEmpty()) return result;
    result.state = int(info.value(QStringLiteral("state")).toDouble());
    result.known = result.state != stateUninstalled;
    result.version = int(info.value(QStringLiteral("version")).toDouble());
    result.enabled = info.value(QStringLiteral("enabled")).toBool();
    result.error = text(info.value(QStringLiteral("error")).toString());
    return result;
}

std::optional<std::string> extensionProblem(const ExtensionInfo& info, int wantedVersion) {
    if (!info.shellAnswered)
        return "GNOME Shell does not answer. Without it Quillory cannot tell which application is in front or what "
               "else is on screen.";
    if (!info.known)
        return "The Quillory extension for GNOME Shell is not installed or not loaded yet. Log out and back in, then "
               "turn on Quillory in the Extensions app.";
    if (info.state == stateOutOfDate)
        return "The Quillory extension does not support this version of GNOME Shell. Install the Quillory made for "
               "this system.";
    if (info.state == stateFailed)
        return "GNOME Shell stopped the Quillory extension after an error." +
               (info.error.empty() ? std::string() : " GNOME Shell says: " + info.error);
    if (info.state != stateEnabled) return "The Quillory extension for GNOME Shell is turned off. Turn it on in the Extensions app to record.";
    if (info.version != wantedVersion)
        return "The Quillory extension for GNOME Shell is version " + std::to_string(info.version) +
               ", but this Quillory needs version " + std::to_string(wantedVersion) +
               ". Log out and back in to load the extension installed with it.";
    return std::nullopt;
}

std::string refusedReason() {
    return "The Quillory extension for GNOME Shell refused this program. It answers only the Quillory installed with "
           "it: start that one.";
}

std::optional<std::uint32_t> xwindowOf(const QVariantMap& fields) {
    if (!fields.value(QStringLiteral("x11")).toBool()) return std::nullopt;
    return std::uint32_t(fields.value(QStringLiteral("xwindow")).toULongLong());
}

ScreenWindow windowFrom(const QVariantMap& fields, AppIdentities& identities, std::int32_t ownPid,
                        const std::unordered_map<std::uint32_t, x11::WindowProcess>& processes) {
    const auto str = [&](const char* key) { return text(fields.value(QLatin1String(key)).toString()); };
    const auto num = [&](const char* key) { return fields.value(QLatin1String(key)).toLongLong(); };
    ScreenWindow w;
    w.id = std::uint32_t(fields.value(QStringLiteral("id")).toULongLong());
    const std::string sandboxed = str("sandboxed"), tracked = withoutDesktopSuffix(str("app"));
    WindowHints hints;
    // A Flatpak's id comes from its sandbox, which the application cannot choose; otherwise
    // the shell's window tracker has matched the window to a desktop entry.
    hints.gtkApplicationId = !sandboxed.empty() ? sandboxed : !tracked.empty() ? tracked : str("gtk");
    hints.kdeDesktopFile = tracked != hints.gtkApplicationId ? tracked : std::string();
    hints.instance = str("instance");
    hints.windowClass = str("class");
    if (!hints.gtkApplicationId.empty() || !hints.instance.empty() || !hints.windowClass.empty()) {
        w.app = identities.identify(hints);
        const std::string gtk = str("gtk");
        if (!gtk.empty() && std::find(w.app.names.begin(), w.app.names.end(), gtk) == w.app.names.end())
            w.app.names.push_back(gtk);
    }
    const auto xwindow = xwindowOf(fields);
    const auto x11 = xwindow ? processes.find(*xwindow) : processes.end();
    std::int32_t pid = std::int32_t(num("pid"));
    if (x11 != processes.end()) {
        w.app.remote = x11->second.origin == x11::WindowOrigin::elsewhere;
        w.app.processUnknown = x11->second.origin == x11::WindowOrigin::unknown;
        if (x11->second.pid != 0) pid = x11->second.pid;
    }
    if (!w.app.remote && !w.app.processUnknown) {
        w.app.pid = pid;
        w.app.ours = pid > 0 && pid == ownPid;
    }
    w.title = str("title");
    w.frame = {double(num("x")), double(num("y")), double(num("width")), double(num("height"))};
    w.kind = kindOf(int(num("type")));
    w.managed = fields.value(QStringLiteral("managed"), true).toBool();
    return w;
}

namespace {

bool onScreen(const QVariantMap& fields) {
    return fields.value(QStringLiteral("shown")).toBool() && !fields.value(QStringLiteral("minimized")).toBool();
}

// Whether a call's answer did not come in time: a shell busy with other work (or held back on a
// busy machine) answers when asked again.
bool late(const QDBusMessage& reply) {
    if (reply.type() != QDBusMessage::ErrorMessage) return false;
    const QString name = reply.errorName();
    return name == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
           name == QLatin1String("org.freedesktop.DBus.Error.Timeout") ||
           name == QLatin1String("org.freedesktop.DBus.Error.TimedOut");
}

ScreenNotAnswering silentShell(ScreenRequest request, const std::string& message) {
    return ScreenNotAnswering("GNOME Shell", request,
                              "If your computer is very busy, turn recording on again once it is quieter. If GNOME Shell "
                              "keeps not answering, turn Quillory off and on again in the Extensions app, or log out and "
                              "back in.",
                              message);
}

// The extension's service, and what the last call learned of it.
class ShellClient {
public:
    // `xwayland`: asked which process here shows each X11 window; none: each names the process
    // the shell gives.
    explicit ShellClient(const GnomeScreenOptions& options, x11::Xwayland* xwayland = nullptr)
        : bus_(options.bus ? *options.bus : QDBusConnection::sessionBus()),
          identities_(options.identities ? options.identities : std::make_shared<AppIdentities>()),
          ownPid_(options.ownPid ? options.ownPid : std::int32_t(::getpid())),
          xwayland_(xwayland) {
        refresh();
    }

    QDBusConnection& bus() { return bus_; }

    std::optional<std::string> reason() const {
        std::lock_guard lock(mutex_);
        return reason_;
    }

    // Asks the shell about the extension again; false when the shell did not answer in time (the
    // reason then stays as it was, and the shell is asked again by the next call).
    bool refresh() {
        QDBusMessage ask = QDBusMessage::createMethodCall(shellService, shellPath, shellExtensions,
                                                          QStringLiteral("GetExtensionInfo"));
        ask << QString::fromLatin1(extensionUuid);
        const QDBusMessage reply = bus_.call(ask, QDBus::Block, callTimeoutMs);
        if (late(reply)) {
            std::lock_guard lock(mutex_);
            told_ = false;
            return false;
        }
        const bool answered = reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty();
        const auto info = ExtensionInfo::fromShell(answered, answered ? mapFrom(reply.arguments().at(0)) : QVariantMap());
        std::optional<std::string> problem = extensionProblem(info);
        if (!problem && !bus_.isConnected()) problem = "Quillory cannot reach the session bus.";
        setReason(problem);
        std::lock_guard lock(mutex_);
        told_ = true;
        return true;
    }

    // Throws when the extension cannot serve (asking the shell again first): ScreenError with
    // the reason, or ScreenNotAnswering for `request` while the shell does not answer.
    void ensureServing(ScreenRequest request) {
        {
            std::lock_guard lock(mutex_);
            if (told_ && !reason_) return;
        }
        if (!refresh()) throw silentShell(request, "GNOME Shell did not say in time whether the Quillory extension runs.");
        if (const auto why = reason()) throw ScreenError(*why);
    }

    // The reply of a call. A refusal becomes the reason; a reply that did not come is
    // ScreenNotAnswering, unless the shell says the extension no longer serves, which becomes
    // the reason.
    QDBusMessage checked(const QDBusMessage& reply, ScreenRequest request) {
        if (reply.type() == QDBusMessage::ReplyMessage) return reply;
        if (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.AccessDenied")) {
            setReason(refusedReason());
            throw ScreenError(refusedReason());
        }
        if (reply.errorName() == QLatin1String("org.quillory.Shell.Error.Locked")) throw ScreenLocked(text(reply.errorMessage()));
        if (reply.errorName().startsWith(QLatin1String("org.quillory.Shell.Error."))) {
            // The service works; it could not do this one thing.
            throw ScreenError(text(reply.errorMessage()));
        }
        // Gone from the bus: the shell tells why (turned off, failed), or it was a moment.
        if (!late(reply) && refresh()) {
            if (const auto why = reason()) throw ScreenError(*why);
        }
        throw silentShell(request, "The Quillory extension for GNOME Shell did not answer in time. " +
                                       text(reply.errorMessage()));
    }

    QDBusMessage call(const QString& method) {
        ensureServing(ScreenRequest::windows);
        const auto ask = QDBusMessage::createMethodCall(QString::fromLatin1(busName), QString::fromLatin1(objectPath),
                                                        QString::fromLatin1(interfaceName), method);
        return checked(bus_.call(ask, QDBus::Block, callTimeoutMs), ScreenRequest::windows);
    }

    std::vector<ScreenWindow> windowsFrom(const QVariant& list, bool modal, const std::vector<ScreenDisplay>& displays) {
        std::vector<ScreenWindow> windows;
        if (modal) {
            ScreenWindow shell;
            shell.id = shellModalWindowId;
            shell.kind = WindowKind::dialog;
            for (const ScreenDisplay& d : displays) shell.frame = unite(shell.frame, d.frame);
            if (shell.frame.width <= 0) shell.frame = {0, 0, 1e6, 1e6};
            windows.push_back(shell);
        }
        const QList<QVariantMap> described = mapsFrom(list);
        const auto x11 = processes(described);
        for (const QVariantMap& fields : described)
            if (onScreen(fields)) windows.push_back(windowFrom(fields, *identities_, ownPid_, x11));
        return windows;
    }

    Reading read() {
        const QDBusMessage reply = call(QStringLiteral("Desktop"));
        const auto args = reply.arguments();
        if (args.size() < 4) throw ScreenError("The Quillory extension for GNOME Shell gave an answer Quillory cannot read.");
        Reading r;
        for (const QVariantMap& m : mapsFrom(args.at(1))) {
            ScreenDisplay d;
            const int index = m.value(QStringLiteral("index")).toInt();
            d.id = std::uint32_t(index) + 1;
            d.name = "Monitor " + std::to_string(index + 1);
            d.frame = {m.value(QStringLiteral("x")).toDouble(), m.value(QStringLiteral("y")).toDouble(),
                       m.value(QStringLiteral("width")).toDouble(), m.value(QStringLiteral("height")).toDouble()};
            d.primary = m.value(QStringLiteral("primary")).toBool();
            const auto at = d.primary ? r.displays.begin() : r.displays.end();
            r.monitorIndex.insert(r.monitorIndex.begin() + (at - r.displays.begin()), index);
            r.displays.insert(at, d);
        }
        r.modal = args.at(2).toBool();
        r.locked = args.at(3).toBool();
        r.windows = windowsFrom(args.at(0), r.modal, r.displays);
        for (const QVariantMap& fields : mapsFrom(args.at(0)))
            if (fields.value(QStringLiteral("focus")).toBool())
                r.focus = windowFrom(fields, *identities_, ownPid_, processes({fields}));
        return r;
    }

    ScreenWindow window(const QVariantMap& fields) { return windowFrom(fields, *identities_, ownPid_); }

    std::int32_t ownPid() const { return ownPid_; }

private:
    // The process here of each X11 window among `described`, as XWayland tells it.
    std::unordered_map<std::uint32_t, x11::WindowProcess> processes(const QList<QVariantMap>& described) {
        std::vector<std::uint32_t> xwindows;
        for (const QVariantMap& fields : described)
            if (const auto xwindow = xwindowOf(fields)) xwindows.push_back(*xwindow);
        if (!xwayland_ || xwindows.empty()) return {};
        return xwayland_->processes(xwindows);
    }

    void setReason(std::optional<std::string> why) {
        std::lock_guard lock(mutex_);
        reason_ = std::move(why);
    }

    QDBusConnection bus_;
    std::shared_ptr<AppIdentities> identities_;
    std::int32_t ownPid_;
    x11::Xwayland* xwayland_;
    mutable std::mutex mutex_;
    std::optional<std::string> reason_;
    bool told_ = false;  // the shell has answered about the extension since it last did not
};

class GnomeScreen : public ScreenSource {
public:
    explicit GnomeScreen(const GnomeScreenOptions& options) : client_(options, &xwayland_) {}

    std::optional<std::string> unavailableReason() override { return client_.reason(); }

    std::vector<ScreenDisplay> displays() override {
        std::lock_guard lock(mutex_);
        try {
            return client_.read().displays;
        } catch (const ScreenNotAnswering&) {
            throw;
        } catch (const ScreenError&) {
            return {};
        }
    }

    std::vector<ScreenWindow> windows() override {
        std::lock_guard lock(mutex_);
        return client_.read().windows;
    }

    OwnWindows ownWindows() const override { return OwnWindows::leftOut; }

    std::optional<ScreenWindow> frontWindow() override {
        std::lock_guard lock(mutex_);
        return client_.read().focus;
    }

    Screenshot screenshot(const ScreenDisplay& display) override {
        std::lock_guard lock(mutex_);
        const Reading reading = client_.read();
        const auto at = std::find_if(reading.displays.begin(), reading.displays.end(),
                                     [&](const ScreenDisplay& d) { return d.id == display.id; });
        if (at == reading.displays.end()) throw ScreenError("The display to record is no longer connected.");
        const int monitor = reading.monitorIndex[std::size_t(at - reading.displays.begin())];

        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) throw ScreenError("Quillory cannot open a pipe for the screenshot.");
        UniqueFd readEnd(ends[0]);
        QDBusPendingCall pending = [&] {
            UniqueFd writeEnd(ends[1]);
            auto ask = QDBusMessage::createMethodCall(QString::fromLatin1(busName), QString::fromLatin1(objectPath),
                                                      QString::fromLatin1(interfaceName), QStringLiteral("Screenshot"));
            // Our windows are left out of the picture.
            ask << QVariant::fromValue(QDBusUnixFileDescriptor(writeEnd.get())) << monitor << client_.ownPid();
            return client_.bus().asyncCall(ask, int(std::chrono::milliseconds(screenshotWithin).count()));
        }();  // every copy of the write end here is closed: the shell's closing it ends the picture
        const QByteArray png = readAll(readEnd.get(), pending);
        pending.waitForFinished();
        const QDBusMessage reply = client_.checked(pending.reply(), ScreenRequest::screenshot);
        const auto args = reply.arguments();
        if (args.size() < 3) throw ScreenError("The Quillory extension for GNOME Shell gave an answer Quillory cannot read.");

        QImage picture;
        if (!picture.loadFromData(png, "PNG") || picture.isNull())
            throw ScreenError("The Quillory extension for GNOME Shell handed over no picture.");
        picture = picture.convertToFormat(QImage::Format_RGB32);  // blue, green, red, unused in memory
        Screenshot shot;
        const ImageSize to = AreaAverage::cappedSize(picture.width(), picture.height(), maxImageWidth);
        shot.image = AreaAverage::shrink(picture.constBits(), picture.width(), picture.height(),
                                      std::size_t(picture.bytesPerLine()), to);
        const bool modal = args.at(2).toBool();
        shot.windowsBefore = client_.windowsFrom(args.at(0), modal || reading.modal, reading.displays);
        shot.windowsAfter = client_.windowsFrom(args.at(1), modal, reading.displays);
        return shot;
    }

    // The shell's own prompts (polkit, keyring) hold the keyboard as a password prompt does;
    // so does an X11 application's prompt, of XWayland's keyboard.
    bool secureInputActive() override {
        {
            std::lock_guard lock(mutex_);
            try {
                if (client_.read().modal) return true;
            } catch (const ScreenNotAnswering&) {
                throw;
            } catch (const ScreenError&) {
                return true;
            }
        }
        return xwayland_.keyboardHeld();
    }

    std::optional<XwaylandTrouble> xwaylandTrouble() override { return xwayland_.trouble(); }

    bool displayAsleep() override { return false; }

private:
    // The picture as the shell writes it. Qt keeps a copy of the write end while the call is
    // pending, so the end of the picture is its answer (the shell closes the pipe before it
    // answers), not the end of the file.
    static QByteArray readAll(int fd, QDBusPendingCall& pending) {
        QByteArray data;
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        const auto deadline = Clock::now() + screenshotWithin;
        char buffer[65536];
        bool answered = false;
        while (Clock::now() < deadline) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n > 0) {
                data.append(buffer, n);
                continue;
            }
            if (n == 0 || (errno != EAGAIN && errno != EINTR)) break;
            // Empty now: once the answer has come, nothing more will.
            if (answered) break;
            answered = pending.isFinished();
            if (answered) continue;
            pollfd p{fd, POLLIN, 0};
            ::poll(&p, 1, 20);
        }
        return data;
    }

    std::mutex mutex_;
    x11::Xwayland xwayland_;
    ShellClient client_;
};

class GnomeSwitchWatcher : public AppSwitchWatcher {
public:
    explicit GnomeSwitchWatcher(const GnomeScreenOptions& options) : client_(options) {
        relay_.handler = [this](const QDBusMessage& message) { changed(message); };
        names_.handler = [this](const QDBusMessage& message) {
            const auto args = message.arguments();
            if (args.size() == 3 && args.at(0).toString() == QLatin1String(busName) && !args.at(2).toString().isEmpty())
                subscribe();
        };
        thread_.start();
        relay_.moveToThread(&thread_);
        names_.moveToThread(&thread_);
        QDBusConnection& bus = client_.bus();
        bus.connect(QString::fromLatin1(busName), QString::fromLatin1(objectPath), QString::fromLatin1(interfaceName),
                    QStringLiteral("FocusChanged"), &relay_, SLOT(relay(QDBusMessage)));
        // A name taken again (the extension turned off and on, the shell restarted): ask again.
        bus.connect(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                    QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameOwnerChanged"), QStringLiteral("sss"),
                    &names_, SLOT(relay(QDBusMessage)));
        QMetaObject::invokeMethod(&names_, [this] { subscribe(); });
    }

    ~GnomeSwitchWatcher() override {
        QDBusConnection& bus = client_.bus();
        bus.disconnect(QString::fromLatin1(busName), QString::fromLatin1(objectPath), QString::fromLatin1(interfaceName),
                       QStringLiteral("FocusChanged"), &relay_, SLOT(relay(QDBusMessage)));
        bus.disconnect(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameOwnerChanged"), QStringLiteral("sss"),
                       &names_, SLOT(relay(QDBusMessage)));
        thread_.quit();
        thread_.wait();
    }

    Token addObserver(Handler handler) override { return observers_.add(std::move(handler)); }
    void removeObserver(Token token) override { observers_.remove(token); }

private:
    // On the watcher's thread: asks for the focus changes, and takes the application in
    // front now as the starting point.
    void subscribe() {
        try {
            client_.call(QStringLiteral("Subscribe"));
            const Reading now = client_.read();
            if (now.focus) observers_.startFrom(now.focus->app);
        } catch (const ScreenError&) {
            // Not serving yet: asked again when the extension takes its name.
        }
    }

    void changed(const QDBusMessage& message) {
        if (message.arguments().isEmpty()) return;
        observers_.frontChanged(client_.window(mapFrom(message.arguments().at(0))).app);
    }

    ShellClient client_;
    AppSwitchObservers observers_;
    QThread thread_;
    SignalRelay relay_;
    SignalRelay names_;
};

class GnomeLockState : public SessionState {
public:
    GnomeLockState(SessionSignals& source, const GnomeScreenOptions& options)
        : signals_(source), bus_(options.bus ? *options.bus : QDBusConnection::sessionBus()) {
        relay_.handler = [this](const QDBusMessage& message) {
            if (!message.arguments().isEmpty()) shieldLocked_ = message.arguments().at(0).toBool();
        };
        bus_.connect(QString::fromLatin1(busName), QString::fromLatin1(objectPath), QString::fromLatin1(interfaceName),
                     QStringLiteral("LockedChanged"), &relay_, SLOT(relay(QDBusMessage)));
        watcher_ = std::make_unique<QDBusServiceWatcher>(
            QString::fromLatin1(busName), bus_,
            QDBusServiceWatcher::WatchForRegistration | QDBusServiceWatcher::WatchForUnregistration);
        QObject::connect(watcher_.get(), &QDBusServiceWatcher::serviceRegistered, &relay_, [this] { ask(); });
        QObject::connect(watcher_.get(), &QDBusServiceWatcher::serviceUnregistered, &relay_, [this] { known_ = false; });
        ask();
    }

    ~GnomeLockState() override {
        bus_.disconnect(QString::fromLatin1(busName), QString::fromLatin1(objectPath), QString::fromLatin1(interfaceName),
                        QStringLiteral("LockedChanged"), &relay_, SLOT(relay(QDBusMessage)));
    }

    bool screenLocked() const override { return known_ && (shieldLocked_ || signals_.screenLocked()); }
    LockState lockState() const override {
        if (!known_) return LockState::unknown;
        return screenLocked() ? LockState::locked : LockState::unlocked;
    }
    bool sessionActive() const override { return signals_.sessionActive(); }

private:
    // Subscribes, then reads the lock: a change after the reading comes as a signal.
    void ask() {
        const auto method = [](const char* name) {
            return QDBusMessage::createMethodCall(QString::fromLatin1(busName), QString::fromLatin1(objectPath),
                                                  QString::fromLatin1(interfaceName), QString::fromLatin1(name));
        };
        auto* subscribed = new QDBusPendingCallWatcher(bus_.asyncCall(method("Subscribe"), callTimeoutMs), &relay_);
        QObject::connect(subscribed, &QDBusPendingCallWatcher::finished, &relay_,
                         [this, method](QDBusPendingCallWatcher* call) {
                             call->deleteLater();
                             if (call->isError()) {
                                 missed(call->reply());
                                 return;
                             }
                             auto* read = new QDBusPendingCallWatcher(bus_.asyncCall(method("Desktop"), callTimeoutMs), &relay_);
                             QObject::connect(read, &QDBusPendingCallWatcher::finished, &relay_,
                                              [this](QDBusPendingCallWatcher* answer) {
                                                  answer->deleteLater();
                                                  const auto args = answer->reply().arguments();
                                                  if (answer->isError() || args.size() < 4) {
                                                      missed(answer->reply());
                                                      return;
                                                  }
                                                  shieldLocked_ = args.at(3).toBool();
                                                  known_ = true;
                                                  misses_ = 0;
                                              });
                         });
    }

    // The lock is unknown until the extension answers. One that took its name answers when it
    // is asked again (its taking the name asks again too); a busy shell is asked again after a
    // pause that doubles with each miss, a minute at most.
    void missed(const QDBusMessage& reply) {
        known_ = false;
        if (!late(reply)) return;
        const int pause = 1000 << std::min(misses_++, 6);
        QTimer::singleShot(std::min(pause, 60000), &relay_, [this] {
            if (!known_) ask();
        });
    }

    SessionSignals& signals_;
    QDBusConnection bus_;
    std::atomic<bool> known_ = false;
    std::atomic<bool> shieldLocked_ = true;
    int misses_ = 0;  // the late answers in a row, on the thread the lock state lives on
    SignalRelay relay_;
    std::unique_ptr<QDBusServiceWatcher> watcher_;
};

}  // namespace

std::unique_ptr<ScreenSource> openScreen(GnomeScreenOptions options) { return std::make_unique<GnomeScreen>(options); }

std::unique_ptr<AppSwitchWatcher> openAppSwitchWatcher(GnomeScreenOptions options) {
    return std::make_unique<GnomeSwitchWatcher>(options);
}

std::shared_ptr<SessionState> openLockState(SessionSignals& source, GnomeScreenOptions options) {
    return std::make_shared<GnomeLockState>(source, options);
}

}  // namespace quillory::gnome

#include "gnome_screen.moc"
