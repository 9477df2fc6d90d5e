/*
 * A shared contract suite for any ScreenWorld: each TEST_P asks world() for its screen source,
 * watcher or a window it opens, then checks listings, screenshots, secure input and app-switch
 * reports. The helpers in the anonymous namespace only read what the screen source returned. Every
 * test runs once per WorldFactory the binary instantiates the suite with. Where the world changes
 * asynchronously, checks go through eventually() rather than reading once.
 */
#include "screen_contract.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace quillory::testing {
namespace {

// Keeps the listing's own order but only the ids in `among`, so the relative stacking of the
// test's windows can be compared while other windows on the desktop are ignored.
std::vector<std::uint32_t> idsOf(const std::vector<ScreenWindow>& windows, std::initializer_list<std::uint32_t> among) {
    std::vector<std::uint32_t> order;
    for (const auto& w : windows)
        if (std::find(among.begin(), among.end(), w.id) != among.end()) order.push_back(w.id);
    return order;
}

// Returns a pointer into `windows`, valid only while that vector lives; null when the id is
// absent.
const ScreenWindow* find(const std::vector<ScreenWindow>& windows, std::uint32_t id) {
    for (const auto& w : windows)
        if (w.id == id) return &w;
    return nullptr;
}

// Maps a point in desktop coordinates to a pixel by scaling with image size over display frame
// size, since a screenshot may be smaller than the display; e.g. a 1920-wide display shot at 1280
// puts x = 400 at pixel 266. Pixels are four bytes with blue first, so the result is reordered to
// red, green, blue.
std::vector<int> colourAt(const ScreenImage& image, const ScreenDisplay& display, double x, double y) {
    const int px = int((x - display.frame.x) * image.width / display.frame.width);
    const int py = int((y - display.frame.y) * image.height / display.frame.height);
    const std::uint8_t* p = image.pixels.data() + std::size_t(py) * image.stride + std::size_t(px) * 4;
    return {p[2], p[1], p[0]};
}

}  // namespace

TEST_P(ScreenContract, DisplaysListThePrimaryFirst) {
    const auto displays = world().screen().displays();
    ASSERT_FALSE(displays.empty());
    EXPECT_TRUE(displays.front().primary);
    // Exactly one display may be primary, not just the first.
    EXPECT_EQ(std::count_if(displays.begin(), displays.end(), [](const ScreenDisplay& d) { return d.primary; }), 1);
    EXPECT_FALSE(world().screen().unavailableReason());
}

TEST_P(ScreenContract, WindowsAreListedFrontToBackWithTheActiveOneInFront) {
    const auto alpha = world().openWindow("Alpha", "alpha notes", {100, 100, 400, 300}, 0x204080);
    const auto beta = world().openWindow("Beta", "beta report", {300, 200, 400, 300}, 0x802040);
    EXPECT_EQ(alpha.app.id, "alpha");
    EXPECT_EQ(alpha.app.name, "Alpha");
    EXPECT_EQ(alpha.title, "alpha notes");
    EXPECT_FALSE(alpha.app.ours);
    EXPECT_EQ(alpha.kind, WindowKind::normal);
    EXPECT_TRUE(alpha.isApplicationWindow());
    // Each window is brought to the front in turn, so the order is checked both ways and not just
    // as opening order.
    for (const auto& [front, back] : {std::pair{alpha.id, beta.id}, std::pair{beta.id, alpha.id}}) {
        world().activate(front);
        // The listing lags activation on a real server, so the order is polled instead of read
        // once.
        EXPECT_TRUE(world().eventually([&] {
            return idsOf(world().screen().windows(), {alpha.id, beta.id}) == std::vector<std::uint32_t>{front, back};
        }));
        const auto active = world().screen().frontWindow();
        ASSERT_TRUE(active);
        EXPECT_EQ(active->id, front);
    }
}

// An excluded application's menus and pop-ups are in a root grab like its main windows.
TEST_P(ScreenContract, MenusAreListedWithTheirApplicationAndKind) {
    const auto menu = world().openMenu("Vault", {500, 400, 200, 150});
    EXPECT_EQ(menu.app.id, "vault");
    EXPECT_EQ(menu.kind, WindowKind::menu);
    // Menus are unmanaged, so they never count as application windows even though they carry the
    // application's id.
    EXPECT_FALSE(menu.managed);
    EXPECT_FALSE(menu.isApplicationWindow());
}

TEST_P(ScreenContract, AScreenshotComesWithTheWindowsBeforeAndAfterIt) {
    const auto alpha = world().openWindow("Alpha", "alpha", {200, 150, 400, 300}, 0xc83214);
    world().activate(alpha.id);
    const auto display = world().screen().displays().at(0);
    const Screenshot shot = world().screen().screenshot(display);
    EXPECT_LE(shot.image.width, ScreenSource::maxImageWidth);
    // The shot may be scaled down to the width limit, but must keep the display's aspect ratio to
    // within one percent.
    EXPECT_NEAR(double(shot.image.height) / shot.image.width, display.frame.height / display.frame.width, 0.01);
    EXPECT_TRUE(shot.image.view().isValid());
    EXPECT_TRUE(find(shot.windowsBefore, alpha.id));
    EXPECT_TRUE(find(shot.windowsAfter, alpha.id));
    // A match is on the whole application id in any case; "alph" is only a prefix of "alpha" and
    // must not match.
    EXPECT_TRUE(shot.showedAnyOf({"nobody", "alpha"}));
    EXPECT_TRUE(shot.showedAnyOf({"ALPHA"})) << "an exclusion names an application in any letter case";
    EXPECT_FALSE(shot.showedAnyOf({"nobody", "alph"}));
    // The point (400, 350) lies inside alpha's frame, which spans x 200 to 600 and y 150 to 450.
    EXPECT_EQ(colourAt(shot.image, display, 400, 350), (std::vector<int>{0xc8, 0x32, 0x14}));
}

TEST_P(ScreenContract, OurOwnWindowsArePaintedOver) {
    const auto own = world().openOwnWindow({700, 500, 300, 200});
    EXPECT_TRUE(own.app.ours);
    const auto display = world().screen().displays().at(0);
    const Screenshot shot = world().screen().screenshot(display);
    // The centre of our own window must show the cover colour, not its contents.
    EXPECT_EQ(colourAt(shot.image, display, own.frame.x + own.frame.width / 2, own.frame.y + own.frame.height / 2),
              (std::vector<int>{ScreenSource::coverRed, ScreenSource::coverGreen, ScreenSource::coverBlue}));
}

TEST_P(ScreenContract, SecureInputIsSeenWhileAnotherClientHoldsTheKeyboard) {
    EXPECT_FALSE(world().screen().secureInputActive());
    world().holdKeyboard(true);
    EXPECT_TRUE(world().screen().secureInputActive());
    world().holdKeyboard(false);
    EXPECT_FALSE(world().screen().secureInputActive());
}

TEST_P(ScreenContract, EveryObserverHearsEachApplicationSwitchOnce) {
    const auto alpha1 = world().openWindow("Alpha", "alpha one", {100, 100, 300, 200}, 0x204080);
    const auto alpha2 = world().openWindow("Alpha", "alpha two", {150, 150, 300, 200}, 0x204080);
    const auto beta = world().openWindow("Beta", "beta", {600, 300, 300, 200}, 0x802040);
    // Beta is made active first so that activating alpha1 afterwards is a real switch of
    // application.
    world().activate(beta.id);
    world().eventually([&] {
        const auto front = world().screen().frontWindow();
        return front && front->id == beta.id;
    });

    // Observers may be called on the watcher's thread, so both lists are only touched under this
    // mutex.
    std::mutex mutex;
    std::vector<std::string> first, second;
    auto heard = [&](std::vector<std::string>& into) {
        return [&mutex, &into](const ScreenApp& app) {
            std::lock_guard lock(mutex);
            into.push_back(app.id);
        };
    };
    auto count = [&](const std::vector<std::string>& list) {
        std::lock_guard lock(mutex);
        return list.size();
    };
    AppSwitchWatcher& watcher = world().watcher();
    const auto firstToken = watcher.addObserver(heard(first));
    const auto secondToken = watcher.addObserver(heard(second));

    world().activate(alpha1.id);
    // Waits on `second`, which stays registered for every switch the test makes.
    ASSERT_TRUE(world().eventually([&] { return count(second) >= 1; }));
    // Alpha2 belongs to the same application as alpha1, so only the beta activation adds an entry
    // here.
    world().activate(alpha2.id);  // another window of the same application: no switch
    world().activate(beta.id);
    ASSERT_TRUE(world().eventually([&] { return count(second) >= 2; }));
    // Removing the first observer before the last switch leaves it with two entries while the
    // second gets three.
    watcher.removeObserver(firstToken);
    world().activate(alpha1.id);
    ASSERT_TRUE(world().eventually([&] { return count(second) >= 3; }));
    watcher.removeObserver(secondToken);

    std::lock_guard lock(mutex);
    EXPECT_EQ(first, (std::vector<std::string>{"alpha", "beta"}));
    EXPECT_EQ(second, (std::vector<std::string>{"alpha", "beta", "alpha"}));
}

}  // namespace quillory::testing
