// The real program on an X display, looked at through the screen layer as the recorder sees
// the desktop.
#include "app_shell/program.h"
#include "platform/x11/x11_screen.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QSet>

#include <csignal>
#include <functional>

#include <unistd.h>

namespace quillory {
namespace {

using testing::Home;
using testing::Program;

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

}  // namespace
}  // namespace quillory
