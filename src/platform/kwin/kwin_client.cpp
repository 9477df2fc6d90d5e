#include "platform/kwin/kwin_client.h"

#include "core/capture/screen_source.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>
#include <QDBusVirtualObject>
#include <QDir>
#include <QMetaObject>
#include <QTemporaryFile>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace quillory::kwin {

namespace {

using namespace std::chrono_literals;

const QString kwinService = QStringLiteral("org.kde.KWin");
const QString scriptingPath = QStringLiteral("/Scripting");
const QString scriptingInterface = QStringLiteral("org.kde.kwin.Scripting");
const QString screenshot2Path = QStringLiteral("/org/kde/KWin/ScreenShot2");
const QString screenshot2Interface = QStringLiteral("org.kde.KWin.ScreenShot2");
const QString screenshot3Path = QStringLiteral("/org/kde/KWin/ScreenShot3");
const QString screenshot3Interface = QStringLiteral("org.kde.KWin.ScreenShot3");
const QString reportPath = QStringLiteral("/org/quillory/KWinWindows");
const QString reportInterface = QStringLiteral("org.quillory.KWinWindows");
const QString reportMethod = QStringLiteral("Report");

constexpr int callTimeoutMs = 3000;
// KWin answers a screenshot once it painted the next frame, which a busy machine may hold back.
constexpr int screenshotTimeoutMs = 10000;
constexpr auto firstReportWithin = 5s;
constexpr auto pixelsWithin = 5s;
// No screen is larger: a bigger size is not a picture.
constexpr std::uint32_t largestSide = 32768;

std::string unreachableText() { return "KWin does not answer on the session bus."; }

std::string scriptFailedText() { return "KWin did not run Quillory's window script."; }

const char* const serverName = "KWin";
const char* const keepsSilentAdvice =
    "If your computer is very busy, turn recording on again once it is quieter. If KWin keeps not answering, log out "
    "and back in to restart it.";

ScreenNotAnswering silentFor(ScreenRequest request, const std::string& message) {
    return ScreenNotAnswering(serverName, request, keepsSilentAdvice, message);
}

// Whether a call ended without KWin's answer: none came in time, or KWin's name had no owner
// for a moment (KWin starting again). Asked again, KWin may answer.
bool unanswered(const QDBusMessage& reply) {
    if (reply.type() != QDBusMessage::ErrorMessage) return false;
    const QString name = reply.errorName();
    return name == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
           name == QLatin1String("org.freedesktop.DBus.Error.Timeout") ||
           name == QLatin1String("org.freedesktop.DBus.Error.TimedOut") ||
           name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
           name == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner");
}

// How an attempt to reach KWin ended.
enum class Reached { yes, unanswered, failed };

std::atomic<int> connectionCount{0};

// QImage's formats as KWin names them: 4 bytes per pixel, in memory blue-green-red-x, or
// red-green-blue-x.
enum class Layout { bgrx, rgbx };
std::optional<Layout> layoutOf(std::uint32_t format) {
    switch (format) {
    case 4:  // RGB32
    case 5:  // ARGB32
    case 6:  // ARGB32_Premultiplied
        return Layout::bgrx;
    case 16:  // RGBX8888
    case 17:  // RGBA8888
    case 18:  // RGBA8888_Premultiplied
        return Layout::rgbx;
    default:
        return std::nullopt;
    }
}

// Reads `size` bytes from `fd`, or fewer when it ends first; none when the deadline passed
// or reading failed.
std::optional<std::vector<std::uint8_t>> readAll(int fd, std::size_t size, std::chrono::steady_clock::time_point deadline) {
    std::vector<std::uint8_t> data;
    data.reserve(size);
    std::uint8_t chunk[65536];
    while (data.size() < size) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return std::nullopt;
        pollfd p{fd, POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return std::nullopt;
        const ssize_t n = read(fd, chunk, std::min(sizeof chunk, size - data.size()));
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        data.insert(data.end(), chunk, chunk + n);
    }
    return data;
}

// The picture KWin described in `results` from `data`; throws ScreenError when they do not
// agree.
ScreenImage imageFrom(const QVariantMap& results, std::vector<std::uint8_t> data) {
    const auto number = [&](const char* key) -> std::uint32_t {
        bool ok = false;
        const std::uint32_t value = results.value(QLatin1String(key)).toUInt(&ok);
        return ok ? value : 0;
    };
    const std::uint32_t width = number("width"), height = number("height"), stride = number("stride");
    const auto layout = layoutOf(number("format"));
    if (results.value(QStringLiteral("type")).toString() != QLatin1String("raw") || !layout || width == 0 ||
        height == 0 || width > largestSide || height > largestSide || stride < width * 4 ||
        data.size() < std::size_t(stride) * (height - 1) + std::size_t(width) * 4)
        throw ScreenError("KWin sent a screenshot Quillory cannot read.");
    ScreenImage image;
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    image.stride = std::size_t(width) * 4;
    image.pixels.resize(image.stride * height);
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint8_t* from = data.data() + std::size_t(y) * stride;
        std::uint8_t* to = image.pixels.data() + std::size_t(y) * image.stride;
        if (*layout == Layout::bgrx) {
            std::memcpy(to, from, image.stride);
        } else {
            for (std::uint32_t x = 0; x < width; ++x) {
                to[x * 4] = from[x * 4 + 2];
                to[x * 4 + 1] = from[x * 4 + 1];
                to[x * 4 + 2] = from[x * 4];
                to[x * 4 + 3] = 0xff;
            }
        }
    }
    return image;
}

bool refusal(const QDBusMessage& reply) {
    return reply.type() == QDBusMessage::ErrorMessage &&
           (reply.errorName().endsWith(QLatin1String("NoAuthorized")) ||
            reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.AccessDenied"));
}

}  // namespace

std::string refusedScreenshotsText() {
    return "KWin refuses Quillory its screenshots: it allows them only to a program installed with its "
           "desktop entry (quillory.desktop listing org.kde.KWin.ScreenShot2 in X-KDE-DBUS-Restricted-Interfaces). "
           "Install Quillory with cmake --install or its package, then start it again.";
}

// Takes the script's reports on the client's thread.
class Receiver : public QDBusVirtualObject {
public:
    explicit Receiver(KWinClient::ActiveChanged onActive) : onActive_(std::move(onActive)) {}

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() != reportInterface || message.member() != reportMethod ||
            message.arguments().size() != 1) {
            connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
                                                     QStringLiteral("No such method")));
            return true;
        }
        std::optional<KWinReading> now;
        {
            std::lock_guard lock(mutex_);
            if (kwinOwner_.isEmpty() || message.service() != kwinOwner_) {
                connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"),
                                                         QStringLiteral("Only KWin reports here")));
                return true;
            }
            now = parseReport(message.arguments().at(0).toString().toUtf8());
            // A report that cannot be read leaves the desktop unknown.
            if (!now) spoiled_ = true;
            else if (!latest_ || now->serial > latest_->serial) {
                latest_ = now;
                spoiled_ = false;
            } else {
                now.reset();
            }
        }
        // Told before anyone waiting for the first report goes on: the first active window
        // is the starting point of a watcher, not a switch.
        if (now && onActive_) onActive_(*now);
        {
            std::lock_guard lock(mutex_);
            if (now) told_ = true;
        }
        arrived_.notify_all();
        connection.send(message.createReply());
        return true;
    }

    QString introspect(const QString&) const override { return {}; }

    // A new run of the script on the KWin that owns `owner`: its reports count from 1.
    void expect(const QString& owner) {
        std::lock_guard lock(mutex_);
        kwinOwner_ = owner;
        latest_.reset();
        spoiled_ = false;
        told_ = false;
    }

    bool waitForFirst(std::chrono::steady_clock::duration within) {
        std::unique_lock lock(mutex_);
        return arrived_.wait_for(lock, within, [&] { return told_; });
    }

    std::optional<KWinReading> latest() {
        std::lock_guard lock(mutex_);
        if (spoiled_) return std::nullopt;
        return latest_;
    }

private:
    KWinClient::ActiveChanged onActive_;
    std::mutex mutex_;
    std::condition_variable arrived_;
    QString kwinOwner_;
    std::optional<KWinReading> latest_;
    bool spoiled_ = false;
    bool told_ = false;  // a report of this run was taken in whole
};

struct KWinClient::State {
    explicit State(ActiveChanged onActive)
        : name(QStringLiteral("quillory-kwin-%1").arg(connectionCount.fetch_add(1))),
          bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, name)),
          receiver(std::move(onActive)) {}

    QDBusMessage call(const QString& path, const QString& interface, const QString& method, const QVariantList& args = {}) {
        QDBusMessage message = QDBusMessage::createMethodCall(kwinService, path, interface, method);
        message.setArguments(args);
        return bus.call(message, QDBus::Block, callTimeoutMs);
    }

    // The version of a screenshot interface: 0 when KWin does not offer it; none when KWin did
    // not answer.
    std::optional<std::uint32_t> version(const QString& path, const QString& interface) {
        const QDBusMessage reply = call(path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                                        {interface, QStringLiteral("Version")});
        if (unanswered(reply)) return std::nullopt;
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return 0;
        bool ok = false;
        const std::uint32_t v = reply.arguments().at(0).value<QDBusVariant>().variant().toUInt(&ok);
        return ok ? v : 0;
    }

    // Loads the script into the KWin that owns its name now and waits for its first report.
    Reached loadScript() {
        QDBusConnectionInterface* daemon = bus.interface();
        if (!daemon) return Reached::failed;
        const QDBusReply<QString> owner = daemon->serviceOwner(kwinService);
        if (!owner.isValid()) return unanswered(QDBusMessage::createError(owner.error())) ? Reached::unanswered : Reached::failed;
        receiver.expect(owner.value());
        if (!scriptFile) {
            scriptFile = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/quillory-kwin-XXXXXX.js"));
            if (!scriptFile->open()) return Reached::failed;
            scriptFile->write(windowScript(bus.baseService(), reportPath, reportInterface, reportMethod).toUtf8());
            scriptFile->flush();
        }
        pluginName = QStringLiteral("quillory-windows-%1-%2").arg(QCoreApplication::applicationPid()).arg(name);
        call(scriptingPath, scriptingInterface, QStringLiteral("unloadScript"), {pluginName});
        const QDBusMessage loaded = call(scriptingPath, scriptingInterface, QStringLiteral("loadScript"),
                                         {scriptFile->fileName(), pluginName});
        if (unanswered(loaded)) return Reached::unanswered;
        if (loaded.type() != QDBusMessage::ReplyMessage || loaded.arguments().isEmpty() ||
            loaded.arguments().at(0).toInt() < 0)
            return Reached::failed;
        const QDBusMessage started = call(scriptingPath, scriptingInterface, QStringLiteral("start"));
        if (unanswered(started)) return Reached::unanswered;
        if (started.type() != QDBusMessage::ReplyMessage) return Reached::failed;
        // A script that runs but has not reported yet: KWin is busy.
        return receiver.waitForFirst(firstReportWithin) ? Reached::yes : Reached::unanswered;
    }

    // Registers the report object, loads the script and learns the screenshot interfaces; a
    // KWin that does not answer is asked again at the next call (ready stays false), one that
    // cannot serve sets `failure`.
    Reached setUp() {
        if (!registered) {
            if (!bus.isConnected() || !bus.registerVirtualObject(reportPath, &receiver)) {
                failure = unreachableText();
                return Reached::failed;
            }
            registered = true;
        }
        switch (loadScript()) {
        case Reached::yes:
            break;
        case Reached::unanswered:
            return Reached::unanswered;
        case Reached::failed:
            failure = scriptLoaded().has_value() ? scriptFailedText() : unreachableText();
            return Reached::failed;
        }
        const std::optional<std::uint32_t> three = version(screenshot3Path, screenshot3Interface);
        const std::optional<std::uint32_t> two = version(screenshot2Path, screenshot2Interface);
        if (!three || !two) return Reached::unanswered;
        screenshot3 = *three;
        screenshot2 = *two;
        if (screenshot2 == 0 && screenshot3 == 0) {
            failure = "KWin offers no screenshots (its screenshot interface needs OpenGL compositing).";
            return Reached::failed;
        }
        ready = true;
        return Reached::yes;
    }

    // Throws unless KWin serves: as `failure` says, or ScreenNotAnswering for `request` while
    // KWin does not answer.
    void requireReady(ScreenRequest request) {
        if (failure) throw ScreenError(*failure);
        if (ready) return;
        if (setUp() == Reached::unanswered) throw silentFor(request, "KWin did not answer in time.");
        if (failure) throw ScreenError(*failure);
    }

    // Whether the script still runs, asked on KWin's own thread: its answer comes after every
    // report KWin sent before. None when KWin could not be asked; `silent` then tells whether
    // it merely did not answer.
    std::optional<bool> scriptLoaded(bool* silent = nullptr) {
        const QDBusMessage reply = call(scriptingPath, scriptingInterface, QStringLiteral("isScriptLoaded"), {pluginName});
        if (silent) *silent = unanswered(reply);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
        return reply.arguments().at(0).toBool();
    }

    // Every report that reached this process before now has been taken in.
    void settle() {
        QMetaObject::invokeMethod(&receiver, [] {}, Qt::BlockingQueuedConnection);
    }

    QString name;
    QDBusConnection bus;
    Receiver receiver;
    QThread thread;
    std::unique_ptr<QTemporaryFile> scriptFile;
    QString pluginName;
    std::optional<std::string> failure;
    bool registered = false;  // the report object is on the bus
    bool ready = false;       // the script reported and the screenshot interfaces are known
    std::uint32_t screenshot2 = 0;  // version; 0: not offered
    std::uint32_t screenshot3 = 0;
    std::mutex calls;
};

KWinClient::KWinClient(ActiveChanged onActive) : state_(std::make_unique<State>(std::move(onActive))) {
    State& s = *state_;
    s.thread.setObjectName(QStringLiteral("KWin reports"));
    s.thread.start();
    s.receiver.moveToThread(&s.thread);
    // A KWin too busy to answer now is asked again at the first reading.
    s.setUp();
}

KWinClient::~KWinClient() {
    State& s = *state_;
    if (s.registered) {
        if (!s.pluginName.isEmpty()) s.call(scriptingPath, scriptingInterface, QStringLiteral("unloadScript"), {s.pluginName});
        s.bus.unregisterObject(reportPath);
    }
    s.thread.quit();
    s.thread.wait();
    QDBusConnection::disconnectFromBus(s.name);
}

std::optional<std::string> KWinClient::unavailableReason() const {
    std::lock_guard lock(state_->calls);
    return state_->failure;
}

KWinReading KWinClient::read() {
    State& s = *state_;
    std::lock_guard lock(s.calls);
    s.requireReady(ScreenRequest::windows);
    bool silent = false;
    std::optional<bool> loaded = s.scriptLoaded(&silent);
    if (!loaded && silent) throw silentFor(ScreenRequest::windows, "KWin did not say in time which windows are on screen.");
    if (!loaded) throw ScreenError(unreachableText());
    // KWin started again, or unloaded the script: load it once more.
    if (!*loaded) {
        switch (s.loadScript()) {
        case Reached::yes:
            break;
        case Reached::unanswered:
            throw silentFor(ScreenRequest::windows, "KWin did not run Quillory's window script in time.");
        case Reached::failed:
            throw ScreenError(scriptFailedText());
        }
    }
    s.settle();
    auto reading = s.receiver.latest();
    if (!reading) throw ScreenError(scriptFailedText());
    return *reading;
}

bool KWinClient::hidesOwnWindows() const {
    std::lock_guard lock(state_->calls);
    // Not known before KWin answered: covered, as where it does not hide them.
    // The option that hides the caller's windows came with version 5.
    return state_->screenshot3 > 0 || state_->screenshot2 >= 5;
}

ScreenImage KWinClient::capture(const KWinOutput& output) {
    State& s = *state_;
    std::lock_guard lock(s.calls);
    s.requireReady(ScreenRequest::screenshot);
    QVariantMap options{{QStringLiteral("include-cursor"), false}, {QStringLiteral("native-resolution"), false}};
    const bool hides = s.screenshot3 > 0 || s.screenshot2 >= 5;
    if (hides) options.insert(QStringLiteral("hide-caller-windows"), true);
    const auto request = [&](const QString& path, const QString& interface) {
        QDBusMessage message;
        if (!output.name.empty()) {
            message = QDBusMessage::createMethodCall(kwinService, path, interface, QStringLiteral("CaptureScreen"));
            message.setArguments({QString::fromStdString(output.name), options});
        } else {
            // Without a name (KWin 5.27) the output is taken by its frame.
            message = QDBusMessage::createMethodCall(kwinService, path, interface, QStringLiteral("CaptureArea"));
            message.setArguments({static_cast<int>(output.frame.x), static_cast<int>(output.frame.y),
                                  static_cast<uint>(output.frame.width), static_cast<uint>(output.frame.height), options});
        }
        return message;
    };
    const std::size_t limit = std::size_t(largestSide) * largestSide * 4;

    if (s.screenshot3 > 0) {
        // The picture comes back in a memory file of KWin's.
        const QDBusMessage reply =
            s.bus.call(request(screenshot3Path, screenshot3Interface), QDBus::Block, screenshotTimeoutMs);
        if (refusal(reply)) throw ScreenError(refusedScreenshotsText());
        if (unanswered(reply))
            throw silentFor(ScreenRequest::screenshot, "KWin did not take a screenshot in time: " +
                                                           reply.errorMessage().toStdString());
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2)
            throw ScreenError("KWin could not take a screenshot: " + reply.errorMessage().toStdString());
        const auto fd = reply.arguments().at(0).value<QDBusUnixFileDescriptor>();
        const QVariantMap results = qdbus_cast<QVariantMap>(reply.arguments().at(1));
        if (!fd.isValid()) throw ScreenError("KWin sent a screenshot Quillory cannot read.");
        std::vector<std::uint8_t> data;
        std::uint8_t chunk[65536];
        for (off_t at = 0;;) {
            const ssize_t n = pread(fd.fileDescriptor(), chunk, sizeof chunk, at);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) throw ScreenError("KWin sent a screenshot Quillory cannot read.");
            if (n == 0) break;
            if (data.size() + std::size_t(n) > limit) throw ScreenError("KWin sent a screenshot Quillory cannot read.");
            data.insert(data.end(), chunk, chunk + n);
            at += n;
        }
        return imageFrom(results, std::move(data));
    }

    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) throw ScreenError("Quillory could not make a pipe for the screenshot.");
    QDBusMessage reply;
    {
        QDBusPendingCall pending = [&] {
            QDBusMessage message = request(screenshot2Path, screenshot2Interface);
            QVariantList args = message.arguments();
            args.append(QVariant::fromValue(QDBusUnixFileDescriptor(pipeEnds[1])));
            message.setArguments(args);
            return s.bus.asyncCall(message, screenshotTimeoutMs);
        }();
        close(pipeEnds[1]);
        // KWin answers once the frame is taken and then writes it: the pending call keeps a copy
        // of the writing end, so the pixels are read by their size rather than to the end.
        pending.waitForFinished();
        reply = pending.reply();
    }
    if (refusal(reply)) {
        close(pipeEnds[0]);
        throw ScreenError(refusedScreenshotsText());
    }
    if (unanswered(reply)) {
        close(pipeEnds[0]);
        throw silentFor(ScreenRequest::screenshot,
                        "KWin did not take a screenshot in time: " + reply.errorMessage().toStdString());
    }
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        close(pipeEnds[0]);
        throw ScreenError("KWin could not take a screenshot: " + reply.errorMessage().toStdString());
    }
    const QVariantMap results = qdbus_cast<QVariantMap>(reply.arguments().at(0));
    const std::size_t expected = std::size_t(results.value(QStringLiteral("stride")).toUInt()) *
                                 results.value(QStringLiteral("height")).toUInt();
    const auto data = readAll(pipeEnds[0], std::min(expected, limit), std::chrono::steady_clock::now() + pixelsWithin);
    close(pipeEnds[0]);
    if (!data) throw silentFor(ScreenRequest::screenshot, "KWin sent no screenshot in time.");
    return imageFrom(results, std::move(*data));
}

}  // namespace quillory::kwin
