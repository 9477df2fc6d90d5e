// The real program on an X display, looked at through the screen layer as the recorder sees
// the desktop.
#include "app_shell/program.h"
#include "platform/x11/x11_screen.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QSet>

#include <xcb/xcb.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <memory>

#include <unistd.h>

namespace quillory {
namespace {

using testing::Home;
using testing::Program;
using testing::within;

// The program runs on its own: its windows are looked for again until they come, within
// the program's patience.
std::optional<ScreenWindow> awaitWindow(ScreenSource& screen, const Program& program,
                                        const std::function<bool(const ScreenWindow&)>& wanted) {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < Program::patience && program.isRunning()) {
        for (const ScreenWindow& window : screen.windows()) {
            if (window.app.pid == program.pid() && window.isApplicationWindow() && wanted(window)) return window;
        }
        usleep(50'000);
    }
    return std::nullopt;
}

// The window's frame as the screen shows it.
QImage pictureOf(ScreenSource& screen, const ScreenWindow& window) {
    const std::vector<ScreenDisplay> displays = screen.displays();
    if (displays.empty()) return {};
    const Screenshot shot = screen.screenshot(displays.front());
    const QImage whole(shot.image.pixels.data(), shot.image.width, shot.image.height,
                       static_cast<qsizetype>(shot.image.stride), QImage::Format_RGB32);
    return whole.copy(window.frame.x, window.frame.y, window.frame.width, window.frame.height);
}

int coloursIn(const QImage& image) {
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 2) {
        for (int x = 0; x < image.width(); x += 2) colours.insert(image.pixel(x, y));
    }
    return static_cast<int>(colours.size());
}

QString picturePath(const QString& name) {
    const char* folder = std::getenv("QUILLORY_SNAPSHOT_DIR");
    QDir().mkpath(QString::fromLocal8Bit(folder));
    return QString::fromLocal8Bit(folder) + "/" + name + ".png";
}

std::unique_ptr<ScreenSource> openScreen() {
    auto screen = x11::openScreen();
    EXPECT_EQ(screen->unavailableReason(), std::nullopt);
    return screen;
}

// A tray panel of the classic kind (XEmbed: the icons are windows it takes in), running until
// the end of the test.
class XEmbedTray {
public:
    XEmbedTray() {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QStringLiteral("trayer"), {QStringLiteral("--edge"), QStringLiteral("bottom"),
                                                 QStringLiteral("--align"), QStringLiteral("right"),
                                                 QStringLiteral("--widthtype"), QStringLiteral("request"),
                                                 QStringLiteral("--height"), QStringLiteral("24")});
        EXPECT_TRUE(process_.waitForStarted(Program::patience)) << "trayer is installed by scripts/install-deps";
    }
    ~XEmbedTray() {
        process_.terminate();
        if (!process_.waitForFinished(Program::patience)) process_.kill();
        process_.waitForFinished(Program::patience);
    }
    qint64 pid() const { return process_.processId(); }

private:
    QProcess process_;
};

// The desktop as X11 sees it: who holds the tray's selection, and which windows lie where.
class X11Tree {
public:
    X11Tree() : connection_(xcb_connect(nullptr, &screenNumber_), xcb_disconnect) {
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection_.get()));
        for (int i = 0; i < screenNumber_; ++i) xcb_screen_next(&screens);
        root_ = screens.data->root;
        trayAtom_ = atom("_NET_SYSTEM_TRAY_S" + std::to_string(screenNumber_));
        pidAtom_ = atom("_NET_WM_PID");
    }

    bool hasTray() {
        auto* reply = xcb_get_selection_owner_reply(connection_.get(), xcb_get_selection_owner(connection_.get(), trayAtom_), nullptr);
        const bool owned = reply && reply->owner != XCB_NONE;
        std::free(reply);
        return owned;
    }

    // Whether a window of process `icon` lies inside a window of process `tray`.
    bool holds(qint64 tray, qint64 icon) { return holds(root_, tray, icon, false); }

private:
    xcb_atom_t atom(const std::string& name) {
        auto* reply = xcb_intern_atom_reply(
            connection_.get(), xcb_intern_atom(connection_.get(), 0, static_cast<uint16_t>(name.size()), name.c_str()), nullptr);
        const xcb_atom_t found = reply ? reply->atom : XCB_NONE;
        std::free(reply);
        return found;
    }

    qint64 pidOf(xcb_window_t window) {
        auto* reply = xcb_get_property_reply(
            connection_.get(), xcb_get_property(connection_.get(), 0, window, pidAtom_, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        qint64 pid = 0;
        if (reply && xcb_get_property_value_length(reply) == 4) pid = *static_cast<const uint32_t*>(xcb_get_property_value(reply));
        std::free(reply);
        return pid;
    }

    bool holds(xcb_window_t window, qint64 tray, qint64 icon, bool inTray) {
        const qint64 pid = pidOf(window);
        if (inTray && pid == icon) return true;
        inTray = inTray || pid == tray;
        auto* reply = xcb_query_tree_reply(connection_.get(), xcb_query_tree(connection_.get(), window), nullptr);
        if (!reply) return false;
        const xcb_window_t* children = xcb_query_tree_children(reply);
        bool found = false;
        for (int i = 0; i < xcb_query_tree_children_length(reply) && !found; ++i) found = holds(children[i], tray, icon, inTray);
        std::free(reply);
        return found;
    }

    int screenNumber_ = 0;
    std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)> connection_;
    xcb_window_t root_ = XCB_NONE;
    xcb_atom_t trayAtom_ = XCB_NONE;
    xcb_atom_t pidAtom_ = XCB_NONE;
};

TEST(ProgramOnX11, ShowsTheSampleHistoryInItsMainWindow) {
    const auto screen = openScreen();
    Home home;
    Program quillory(home, {"--demo"}, false);
    const auto window = awaitWindow(*screen, quillory, [](const ScreenWindow& w) { return QString::fromStdString(w.title).endsWith("Quillory Demo"); });
    ASSERT_TRUE(window.has_value());
    EXPECT_EQ(window->kind, WindowKind::normal);
    EXPECT_GE(window->frame.width, 1000);
    EXPECT_GE(window->frame.height, 680);

    // Drawn once the sample pictures are listed: a screenshot of a desktop has many colours,
    // the loading state a few.
    QImage picture;
    QElapsedTimer waited;
    waited.start();
    do {
        picture = pictureOf(*screen, *window);
    } while (coloursIn(picture) < 2000 && waited.elapsed() < Program::patience && (usleep(100'000), true));
    EXPECT_TRUE(picture.save(picturePath("main_window")));
    EXPECT_GE(coloursIn(picture), 2000) << "the window shows a sample screenshot";

    quillory.signal(SIGTERM);
    EXPECT_EQ(quillory.exitCode(), 0);
}

// While recording, an ordinary quit asks; a TERM that comes meanwhile ends the program
// without an answer and keeps the state a relaunch or a restart resumes from.
TEST(ProgramOnX11, ATermWhileItAsksEndsItAndKeepsTheKeys) {
    const auto screen = openScreen();
    Home home;
    home.setSetting("recordsAtLaunch", true);
    Program quillory(home, {}, false);
    ASSERT_TRUE(quillory.answers());
    ASSERT_TRUE(quillory.answers());

    quillory.signal(SIGINT);
    const auto alert = awaitWindow(*screen, quillory, [](const ScreenWindow& w) { return w.kind == WindowKind::dialog; });
    ASSERT_TRUE(alert.has_value()) << "recording: the program asks before it quits";
    EXPECT_TRUE(pictureOf(*screen, *alert).save(picturePath("quit_alert_on_screen")));
    const double now = QDateTime::currentSecsSinceEpoch();
    home.setSetting("pausedUntil", now + 3600);
    home.setSetting("recordsAfterRelaunch", now);

    quillory.signal(SIGTERM);
    EXPECT_EQ(quillory.exitCode(), 0);
    EXPECT_TRUE(home.hasSetting("pausedUntil"));
    EXPECT_TRUE(home.hasSetting("recordsAfterRelaunch"));
}

// Started again with only its icon in an XEmbed tray on screen (the icon is a window of the
// program's own), the program shows its main window.
TEST(ProgramOnX11, StartedAgainWithItsIconInAnXEmbedTrayItShowsTheMainWindow) {
    const auto screen = openScreen();
    X11Tree tree;
    XEmbedTray tray;
    ASSERT_TRUE(within([&] { return tree.hasTray(); })) << "trayer takes the tray's selection";
    Home home;
    Program quillory(home, {"--launched-at-login"}, false);
    ASSERT_TRUE(within([&] { return tree.holds(tray.pid(), quillory.pid()); })) << "the tray holds the program's icon";
    // The main window, never under 1000 by 680; the tray's icon is a window of the program too.
    const auto isMain = [](const ScreenWindow& w) {
        return w.isApplicationWindow() && w.kind == WindowKind::normal && w.frame.width >= 1000 && w.frame.height >= 680;
    };
    const auto mainShows = [&] {
        const std::vector<ScreenWindow> windows = screen->windows();
        return std::any_of(windows.begin(), windows.end(),
                           [&](const ScreenWindow& w) { return w.app.pid == quillory.pid() && isMain(w); });
    };
    ASSERT_TRUE(within([&] { return !mainShows(); })) << "a launch at login leaves only the tray";

    ASSERT_TRUE(quillory.answers());
    EXPECT_TRUE(awaitWindow(*screen, quillory, isMain).has_value()) << "the second start brings the main window";

    quillory.signal(SIGTERM);
    EXPECT_EQ(quillory.exitCode(), 0);
}

// A tray that comes after the program (a panel started or restarted later) gets its icon.
TEST(ProgramOnX11, ATrayThatComesLaterGetsTheIcon) {
    X11Tree tree;
    ASSERT_FALSE(tree.hasTray());
    Home home;
    Program quillory(home, {"--launched-at-login"}, false);
    ASSERT_TRUE(quillory.answers());

    XEmbedTray tray;
    ASSERT_TRUE(within([&] { return tree.hasTray(); })) << "trayer takes the tray's selection";
    EXPECT_TRUE(within([&] { return tree.holds(tray.pid(), quillory.pid()); })) << "the tray holds the program's icon";

    quillory.signal(SIGTERM);
    EXPECT_EQ(quillory.exitCode(), 0);
}

}  // namespace
}  // namespace quillory
