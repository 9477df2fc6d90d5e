/*
 * Fakes the screen layer for tests: a list of displays and a stack of windows, front first, that
 * tests edit, and grabs painted from them. The setters and queries take mutex_, so a worker can
 * grab while the test changes the stack. App switches reach observers only after the lock is
 * released, and only once a watcher has an observer. Tests queue one-shot faults (a failure
 * sentence, a lock, missed replies, a change during the next grab) that the next matching call
 * consumes. Pictures hold four bytes a pixel in blue, green, red, alpha order, with rows stride
 * bytes apart.
 */
#include "fake_screen.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace quillory::testing {

namespace {

// paint() splits this into red, green and blue bytes with shifts.
constexpr std::uint32_t desktopColour = 0x204060;

void fillRect(ScreenImage& image, int x0, int y0, int x1, int y1, std::uint8_t red, std::uint8_t green,
              std::uint8_t blue) {
    // Clamping paints only the visible part of a rectangle that lies partly off the picture. A
    // rectangle wholly off it, or with x1 <= x0, paints nothing.
    x0 = std::clamp(x0, 0, image.width);
    x1 = std::clamp(x1, 0, image.width);
    y0 = std::clamp(y0, 0, image.height);
    y1 = std::clamp(y1, 0, image.height);
    for (int y = y0; y < y1; ++y) {
        std::uint8_t* p = image.pixels.data() + std::size_t(y) * image.stride + std::size_t(x0) * 4;
        for (int x = x0; x < x1; ++x, p += 4) {
            p[0] = blue;
            p[1] = green;
            p[2] = red;
            p[3] = 0xff;
        }
    }
}

ScreenImage blank(int width, int height) {
    ScreenImage image;
    image.width = width;
    image.height = height;
    image.stride = std::size_t(width) * 4;
    // Zeroed pixels stay transparent black until something fills them.
    image.pixels.assign(image.stride * std::size_t(height), 0);
    return image;
}

// The size a display's picture has: at most maxImageWidth wide, same aspect, never larger.
std::pair<int, int> cappedSize(double width, double height) {
    // A display no wider than maxImageWidth keeps its size. A display twice as wide gets half its
    // width and half its height, and each side is at least 1.
    const double scale = std::min(1.0, ScreenSource::maxImageWidth / width);
    return {std::max(1, int(width * scale)), std::max(1, int(height * scale))};
}

// Nearest-neighbour shrinking of a painter's full-size picture.
ScreenImage shrunk(const ScreenImage& full, int width, int height) {
    // When the sizes already match, the full picture is returned unchanged.
    if (full.width == width && full.height == height) return full;
    ScreenImage image = blank(width, height);
    for (int y = 0; y < height; ++y) {
        // Each target pixel copies the source pixel its position maps to, rounding down. The
        // 64-bit product keeps y * full.height from overflowing int. Shrinking 3840 to 1920 wide,
        // x = 5 reads sx = 10.
        const int sy = int(std::int64_t(y) * full.height / height);
        for (int x = 0; x < width; ++x) {
            const int sx = int(std::int64_t(x) * full.width / width);
            std::copy_n(full.pixels.data() + std::size_t(sy) * full.stride + std::size_t(sx) * 4, 4,
                        image.pixels.data() + std::size_t(y) * image.stride + std::size_t(x) * 4);
        }
    }
    return image;
}

}  // namespace

class FakeScreen::Watcher final : public AppSwitchWatcher {
public:
    explicit Watcher(FakeScreen& screen) : screen_(screen) {}
    Token addObserver(Handler handler) override {
        {
            std::lock_guard lock(screen_.mutex_);
            // The first observer records the app in front at that moment, so the next activate()
            // is compared against that app rather than against nothing.
            if (!screen_.watching_) {
                screen_.watching_ = true;
                screen_.lastApp_ = screen_.frontApp();
            }
        }
        return screen_.observers_.add(std::move(handler));
    }
    void removeObserver(Token token) override { screen_.observers_.remove(token); }

private:
    FakeScreen& screen_;
};

FakeScreen::FakeScreen() : displays_{{1, "screen", {0, 0, 1920, 1080}, true}} {}

void FakeScreen::setDisplays(std::vector<ScreenDisplay> displays) {
    std::lock_guard lock(mutex_);
    displays_ = std::move(displays);
}

std::uint32_t FakeScreen::addWindow(ScreenWindow window, std::uint32_t rgb) {
    std::lock_guard lock(mutex_);
    // An id of 0 takes a fresh one from nextId_. Any other id is kept as it is, even one already
    // in the stack.
    if (window.id == 0) window.id = nextId_++;
    const std::uint32_t id = window.id;
    // A new window goes to the front of the stack but is not active until activate().
    windows_.insert(windows_.begin(), Placed{std::move(window), rgb});
    return id;
}

void FakeScreen::removeWindow(std::uint32_t id) {
    std::lock_guard lock(mutex_);
    std::erase_if(windows_, [&](const Placed& p) { return p.window.id == id; });
    // Removing the active window leaves no window active.
    if (active_ == id) active_.reset();
}

void FakeScreen::moveWindow(std::uint32_t id, const ScreenRect& frame) {
    std::lock_guard lock(mutex_);
    for (Placed& p : windows_)
        if (p.window.id == id) p.window.frame = frame;
}

void FakeScreen::activate(std::uint32_t id) {
    std::optional<ScreenApp> report;
    {
        std::lock_guard lock(mutex_);
        const auto found = std::find_if(windows_.begin(), windows_.end(), [&](const Placed& p) { return p.window.id == id; });
        // An unknown id changes nothing and reports nothing.
        if (found == windows_.end()) return;
        // Rotating brings the window to the front and keeps the others in order: activating C in
        // A, B, C gives C, A, B.
        std::rotate(windows_.begin(), found, found + 1);
        active_ = id;
        const ScreenApp now = windows_.front().window.app;
        if (watching_ && AppSwitchWatcher::isSwitch(lastApp_, now)) {
            lastApp_ = now;
            report = now;
        }
    }
    // Observers are notified only after mutex_ is released, so a handler that queries the screen
    // does not run inside the lock.
    if (report) observers_.notify(*report);
}

void FakeScreen::deactivate() {
    std::lock_guard lock(mutex_);
    active_.reset();
}

void FakeScreen::setFront(std::optional<ScreenWindow> window) {
    // Each call adds a new window (with a fresh id unless one is set) and activates it. Passing no
    // window only clears the active one and leaves the stack as it was.
    if (window) activate(addWindow(std::move(*window)));
    else deactivate();
}

void FakeScreen::setSecureInput(bool active) {
    std::lock_guard lock(mutex_);
    secureInput_ = active;
}

void FakeScreen::setXwaylandTrouble(std::optional<XwaylandTrouble> trouble) {
    std::lock_guard lock(mutex_);
    trouble_ = trouble;
}

void FakeScreen::setDisplayAsleep(bool asleep) {
    std::lock_guard lock(mutex_);
    asleep_ = asleep;
}

void FakeScreen::setUnavailable(std::optional<std::string> reason) {
    std::lock_guard lock(mutex_);
    unavailable_ = std::move(reason);
}

void FakeScreen::setPainter(std::function<ScreenImage(const ScreenDisplay&)> painter) {
    std::lock_guard lock(mutex_);
    painter_ = std::move(painter);
}

void FakeScreen::duringNextGrab(std::function<void(FakeScreen&)> change) {
    std::lock_guard lock(mutex_);
    duringGrab_ = std::move(change);
}

void FakeScreen::failNextScreenshot(std::string sentence) {
    std::lock_guard lock(mutex_);
    failure_ = std::move(sentence);
}

void FakeScreen::lockDuringNextScreenshot() {
    std::lock_guard lock(mutex_);
    lockedForNext_ = true;
}

void FakeScreen::missReplies(ScreenRequest request, int count, std::string server) {
    std::lock_guard lock(mutex_);
    // A later call for the same request replaces its count. The server name is shared by all
    // requests.
    toMiss_[request] = count;
    silentServer_ = std::move(server);
}

int FakeScreen::repliesMissed() const {
    std::lock_guard lock(mutex_);
    return missed_;
}

// Callers hold mutex_. Each call uses up one miss and throws, and the lock_guard releases the lock
// as the exception leaves. With a count of 2, two calls throw and the third answers. displays(),
// windows() and frontWindow() all draw on the windows count.
void FakeScreen::answerOrMiss(ScreenRequest request) {
    int& left = toMiss_[request];
    if (left <= 0) return;
    --left;
    ++missed_;
    throw ScreenNotAnswering(silentServer_, request, fakeAdvice, silentServer_ + " did not answer in time.");
}

int FakeScreen::screenshotsTaken() const {
    std::lock_guard lock(mutex_);
    return screenshots_;
}

int FakeScreen::secureInputProbes() const {
    std::lock_guard lock(mutex_);
    return probes_;
}

std::unique_ptr<AppSwitchWatcher> FakeScreen::watcher() { return std::make_unique<Watcher>(*this); }

void FakeScreen::checkAvailable() const {
    if (unavailable_) throw ScreenError(*unavailable_);
}

std::optional<std::string> FakeScreen::unavailableReason() {
    std::lock_guard lock(mutex_);
    return unavailable_;
}

std::vector<ScreenDisplay> FakeScreen::displays() {
    std::lock_guard lock(mutex_);
    // An unavailable screen gives an empty list here; only screenshot() throws for it.
    if (unavailable_) return {};
    answerOrMiss(ScreenRequest::windows);
    auto result = displays_;
    // Primary displays come first, and each group keeps its order.
    std::stable_partition(result.begin(), result.end(), [](const ScreenDisplay& d) { return d.primary; });
    return result;
}

std::vector<ScreenWindow> FakeScreen::windows() {
    std::lock_guard lock(mutex_);
    if (unavailable_) return {};
    answerOrMiss(ScreenRequest::windows);
    std::vector<ScreenWindow> result;
    for (const Placed& p : windows_) result.push_back(p.window);
    return result;
}

// This takes no lock because its caller, addObserver, already holds mutex_.
std::optional<ScreenApp> FakeScreen::frontApp() const {
    for (const Placed& p : windows_)
        if (active_ == p.window.id) return p.window.app;
    return std::nullopt;
}

std::optional<ScreenWindow> FakeScreen::frontWindow() {
    std::lock_guard lock(mutex_);
    if (unavailable_) return std::nullopt;
    answerOrMiss(ScreenRequest::windows);
    for (const Placed& p : windows_)
        if (active_ == p.window.id) return p.window;
    return std::nullopt;
}

Screenshot FakeScreen::screenshot(const ScreenDisplay& display) {
    std::function<void(FakeScreen&)> during;
    Screenshot shot;
    {
        std::lock_guard lock(mutex_);
        checkAvailable();
        // The checks run in this order: unavailable, then the queued failure, then the queued
        // lock, then a missed reply. Each queued fault is cleared as it fires.
        if (failure_) {
            const std::string sentence = *failure_;
            failure_.reset();
            throw ScreenError(sentence);
        }
        if (std::exchange(lockedForNext_, false)) throw ScreenLocked("The screen is locked.");
        answerOrMiss(ScreenRequest::screenshot);
        // Only grabs that pass every check are counted.
        ++screenshots_;
        for (const Placed& p : windows_) shot.windowsBefore.push_back(p.window);
        // The change runs after mutex_ is released because it calls this screen's own setters,
        // which take the lock. windowsBefore and windowsAfter show what it did.
        during = std::move(duringGrab_);
        duringGrab_ = nullptr;
    }
    if (during) during(*this);
    std::lock_guard lock(mutex_);
    shot.image = paint(display);
    for (const Placed& p : windows_) shot.windowsAfter.push_back(p.window);
    return shot;
}

ScreenImage FakeScreen::paint(const ScreenDisplay& display) const {
    const auto [width, height] = cappedSize(display.frame.width, display.frame.height);
    // A painter's picture ignores the window stack and is only shrunk to the capped size.
    if (painter_) return shrunk(painter_(display), width, height);
    ScreenImage image = blank(width, height);
    fillRect(image, 0, 0, width, height, desktopColour >> 16, desktopColour >> 8 & 0xff, desktopColour & 0xff);
    // at() maps desktop coordinates to picture pixels relative to the display's origin. For a
    // 1920-wide display at x 1920 that keeps its size, the scale is 1 and a window at x 2020
    // starts at pixel 100.
    const double scale = width / display.frame.width;
    auto at = [&](double v, double origin) { return int(std::lround((v - origin) * scale)); };
    // Windows are painted back to front, so the front window covers the ones beneath it.
    for (auto it = windows_.rbegin(); it != windows_.rend(); ++it) {
        const ScreenRect& f = it->window.frame;
        // Under leftOut, the program's own windows are skipped. Under paintedOver, they are filled
        // with the cover colour instead of their own.
        if (it->window.app.ours && own_ == OwnWindows::leftOut) continue;
        const bool ours = it->window.app.ours && own_ == OwnWindows::paintedOver;
        const std::uint8_t red = ours ? coverRed : std::uint8_t(it->rgb >> 16);
        const std::uint8_t green = ours ? coverGreen : std::uint8_t(it->rgb >> 8);
        const std::uint8_t blue = ours ? coverBlue : std::uint8_t(it->rgb);
        fillRect(image, at(f.x, display.frame.x), at(f.y, display.frame.y), at(f.x + f.width, display.frame.x),
                 at(f.y + f.height, display.frame.y), red, green, blue);
    }
    return image;
}

bool FakeScreen::secureInputActive() {
    std::lock_guard lock(mutex_);
    if (unavailable_) return false;
    // Probes are counted only while the screen is available.
    ++probes_;
    // Xwayland trouble also reports secure input as active.
    return secureInput_ || trouble_.has_value();
}

std::optional<XwaylandTrouble> FakeScreen::xwaylandTrouble() {
    std::lock_guard lock(mutex_);
    return trouble_;
}

void FakeScreen::setOwnWindows(OwnWindows own) {
    std::lock_guard lock(mutex_);
    own_ = own;
}

OwnWindows FakeScreen::ownWindows() const {
    std::lock_guard lock(mutex_);
    return own_;
}

bool FakeScreen::displayAsleep() {
    std::lock_guard lock(mutex_);
    // An unavailable screen reports the display as awake.
    if (unavailable_) return false;
    return asleep_;
}

}  // namespace quillory::testing
