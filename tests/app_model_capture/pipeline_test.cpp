// A kept screenshot from the grab to the library: what it records, which window and display
// it is of, the page address, and what becomes of a step that is overtaken at any of its
// waits (a stop, a newer generation, a cancelled switch capture, an app switch, a deletion).
#include "capture_support.h"

#include "core/store/image_vault.h"
#include "core/time/local_calendar.h"

#include <QImage>
#include <QRegularExpression>

#include <cstdlib>
#include <filesystem>
#include <mutex>

namespace quillory {
namespace {

using testing::CaptureFixture;
using testing::editorWindow;
using testing::onGuiThread;
using testing::windowOf;

using Reply = PageAddressSource::Reply;
using Outcome = PageAddressSource::Outcome;

const ScreenApp firefox{"firefox", "Firefox", 5151, false};

void record(CaptureFixture& capture) {
    capture.model().toggleRecording();
    capture.fixture.settle();
}

TEST(CapturePipeline, AKeptScreenshotIsSavedWithEverythingItShows) {
    CaptureFixture capture;
    capture.fixture.screen->setDisplays({{7, "wide", {0, 0, 2560, 1440}, true}});
    capture.showEditor();
    AppModel& model = capture.start();
    const double startedAt = capture.fixture.clock->now();
    record(capture);

    const auto rows = capture.rows();
    ASSERT_EQ(rows.size(), 1u);
    const Memory& memory = rows[0];
    static const QRegularExpression uuid("^[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}$");
    EXPECT_TRUE(uuid.match(QString::fromStdString(memory.id)).hasMatch()) << memory.id;
    EXPECT_EQ(memory.filename, memory.id + ".jpg");
    EXPECT_EQ(memory.timestamp, startedAt);
    EXPECT_EQ(memory.appName, "Editor");
    EXPECT_EQ(memory.bundleID, "org.example.editor");
    EXPECT_EQ(memory.title, "notes.txt");
    EXPECT_EQ(memory.text, "text 1");
    EXPECT_EQ(memory.link, "");

    const auto file = model.store()->images() / memory.filename;
    EXPECT_EQ(memory.bytes, std::int64_t(std::filesystem::file_size(file)));
    EXPECT_TRUE(std::filesystem::is_empty(model.libraryRoot() / "Pending"));
    const auto jpeg = ImageVault::picture(file, model.vault());
    ASSERT_TRUE(jpeg);
    const QImage picture = QImage::fromData(jpeg->data(), int(jpeg->size()), "JPEG");
    EXPECT_EQ(picture.size(), QSize(2048, 1152)) << "at most 2048 wide, in the display's shape";

    EXPECT_EQ(model.status(), QString::fromUtf8("Saved at 9:00\u202FAM"));
    EXPECT_EQ(model.stats().count, 1) << "the totals are read again";
    EXPECT_FALSE(model.isSaving());
    EXPECT_FALSE(model.isCapturing());
}

TEST(CapturePipeline, TheSavedTimeFollowsTheSystemsTimeZone) {
    const ScopedTimeZone home("Europe/Berlin");
    CaptureFixture capture;
    capture.showEditor();
    AppModel& model = capture.start();
    record(capture);
    ASSERT_EQ(model.status(), QString::fromUtf8("Saved at 9:00\u202FAM"));

    // The system's zone changes as /etc/localtime does: the C library is not told, the
    // session layer's notification is.
    setenv("TZ", "America/New_York", 1);
    capture.fixture.workspace->post(std::string(timeZoneChangedNotification));
    capture.fixture.settle();
    EXPECT_EQ(model.status(), QString::fromUtf8("Saved at 3:00\u202FAM")) << "the same moment on the new clock";

    capture.fixture.clock->setNow(capture.fixture.clock->now() + 3600);
    capture.paint(500);
    capture.fixture.advance(30);
    EXPECT_EQ(model.status(), QString::fromUtf8("Saved at 4:00\u202FAM"));
}

TEST(CapturePipeline, TheApplicationWithoutANameIsCalledByItsId) {
    CaptureFixture capture;
    capture.fixture.screen->setFront(windowOf({"tool", "", 9, false}, WindowKind::normal, {0, 0, 800, 600}, "tool"));
    capture.start();
    record(capture);
    const auto rows = capture.rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].appName, "tool");
    EXPECT_EQ(rows[0].title, "") << "a title that only names the application says nothing";
}

// A screen whose active window the test chooses, on screen or not.
class ChosenActive final : public testing::FakeScreen {
public:
    std::optional<ScreenWindow> frontWindow() override { return active ? active : FakeScreen::frontWindow(); }
    std::optional<ScreenWindow> active;
};

TEST(CapturePipeline, TheFrontWindowIsTheActiveOneOfTheFrontApplicationElseItsLargest) {
    const ScreenApp editor = editorWindow().app;
    const ScreenWindow offScreen = windowOf(editor, WindowKind::normal, {0, 0, 10, 10}, "gone");
    struct Case {
        const char* name;
        std::vector<ScreenWindow> backToFront;
        std::optional<std::size_t> active;  // index in backToFront; none: a window not on screen
        std::string title;
    };
    const std::vector<Case> cases = {
        {"a dialog with focus over its larger main window",
         {windowOf(editor, WindowKind::normal, {0, 0, 1200, 800}, "Main"),
          windowOf(editor, WindowKind::dialog, {300, 300, 400, 300}, "Save As")},
         1, "Save As"},
        {"the active window is not on screen: the largest",
         {windowOf(editor, WindowKind::normal, {0, 0, 300, 200}, "Small"),
          windowOf(editor, WindowKind::normal, {0, 0, 1000, 700}, "Large"),
          windowOf({"other", "Other", 3, false}, WindowKind::normal, {0, 0, 1900, 1100}, "Other")},
         std::nullopt, "Large"},
        {"of equal sizes the one in front",
         {windowOf(editor, WindowKind::normal, {0, 0, 800, 600}, "Back"),
          windowOf(editor, WindowKind::normal, {500, 0, 800, 600}, "Front")},
         std::nullopt, "Front"},
        {"only a menu of it is on screen: no title",
         {windowOf(editor, WindowKind::menu, {0, 0, 300, 900}, "Menu")}, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CaptureFixture capture;
        auto screen = std::make_shared<ChosenActive>();
        capture.useScreen(screen);
        std::vector<std::uint32_t> ids;
        for (const ScreenWindow& window : c.backToFront) ids.push_back(screen->addWindow(window));
        if (c.active) {
            screen->activate(ids[*c.active]);
        } else {
            screen->active = offScreen;
        }
        capture.start();
        record(capture);
        const auto rows = capture.rows();
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].title, c.title);
    }
}

TEST(CapturePipeline, TheDisplayHoldingMostOfTheFrontWindowIsCapturedAndAnotherForgetsTheFlicker) {
    CaptureFixture capture;
    capture.fixture.settings->values["interval"] = 60;
    capture.fixture.screen->setDisplays({{1, "left", {0, 0, testing::displayWidth, testing::displayHeight}, true},
                                         {2, "right", {testing::displayWidth, 0, testing::displayWidth, testing::displayHeight}, false}});
    auto asked = std::make_shared<std::vector<std::string>>();
    auto mutex = std::make_shared<std::mutex>();
    auto cells = std::make_shared<int>(0);
    capture.fixture.screen->setPainter([asked, mutex, cells](const ScreenDisplay& display) {
        std::lock_guard lock(*mutex);
        asked->push_back(display.name);
        return testing::cellPicture(*cells);
    });
    const std::uint32_t editor = capture.showEditor();
    AppModel& model = capture.start();
    auto show = [&](int white, std::optional<ScreenRect> frame = std::nullopt) {
        {
            std::lock_guard lock(*mutex);
            *cells = white;
        }
        if (frame) capture.fixture.screen->moveWindow(editor, *frame);
        if (model.isRecording()) {
            capture.fixture.advance(60);
        } else {
            record(capture);
        }
    };
    // Cell 0 keeps changing on the left display: learnt, then ignored.
    for (const int white : {0, 1, 0, 1}) show(white);
    ASSERT_EQ(model.status(), "Skipped an unchanged screen");

    show(0, ScreenRect{1800, 100, 1000, 700});  // mostly on the right
    show(1, ScreenRect{100, 100, 1000, 700});   // back on the left
    EXPECT_TRUE(model.status().startsWith("Saved at ")) << "the flicker learnt before the move is forgotten";
    EXPECT_EQ(*asked, (std::vector<std::string>{"left", "left", "left", "left", "right", "left"}));
}

TEST(CapturePipeline, AKnownBrowserIsAskedForItsPageWhileThePictureIsRead) {
    struct Case {
        const char* name;
        bool savesAddresses;
        std::optional<Reply> reply;  // none: not asked
        std::string link;
        QStringList refused;
    };
    const std::vector<Case> cases = {
        {"a web page", true, Reply{Outcome::answered, "https://example.org/a?b=c"}, "https://example.org/a?b=c", {}},
        {"a local file", true, Reply{Outcome::answered, "file:///home/owner/notes.html"}, "", {}},
        {"a refusal", true, Reply{Outcome::refused, ""}, "", {"Firefox"}},
        {"no answer", true, Reply{Outcome::failed, ""}, "", {}},
        {"addresses are not kept", false, std::nullopt, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CaptureFixture capture;
        capture.fixture.settings->values["savesAddresses"] = c.savesAddresses;
        capture.fixture.screen->setFront(windowOf(firefox, WindowKind::normal, {0, 0, 1600, 1000}, "A page"));
        AppModel& model = capture.start();
        record(capture);
        EXPECT_EQ(capture.recognizer->calls(), 1) << "read while the browser is asked";
        ASSERT_EQ(capture.addresses->waiting(), c.reply ? 1u : 0u);
        if (c.reply) {
            EXPECT_TRUE(model.isSaving());
            EXPECT_TRUE(capture.rows().empty());
            capture.addresses->answer(*c.reply);
            capture.fixture.settle();
        }
        const auto rows = capture.rows();
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].link, c.link);
        EXPECT_EQ(model.refusedBrowsers(), c.refused);
    }
}

// Where the step waits, and how a test overtakes it right there.
enum class Wait { windowList, grab, reading, address };

TEST(CapturePipeline, AStepOvertakenAtAnyWaitSavesNothingAndSaysNothing) {
    struct Case {
        const char* name;
        Wait wait;
        std::function<void(AppModel&)> overtake;
    };
    const auto stop = [](AppModel& model) { model.stop(); };
    const std::vector<Case> cases = {
        {"stopped while the windows are listed", Wait::windowList, stop},
        {"stopped during the grab", Wait::grab, stop},
        {"stopped while the text is read", Wait::reading, stop},
        {"stopped while the browser is asked", Wait::address, stop},
        {"the interval changed during the grab", Wait::grab, [](AppModel& model) { model.setInterval(60); }},
        {"the exclusions changed while the text is read", Wait::reading,
         [](AppModel& model) { model.setExcludedBundles({"firefox"}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CaptureFixture capture;
        capture.fixture.screen->setFront(windowOf(firefox, WindowKind::normal, {0, 0, 1600, 1000}, "A page"));
        AppModel& model = capture.start();
        auto overtake = [&model, f = c.overtake] { onGuiThread([&model, f] { f(model); }); };
        if (c.wait == Wait::grab) capture.fixture.screen->duringNextGrab([overtake](testing::FakeScreen&) { overtake(); });
        if (c.wait == Wait::reading) capture.recognizer->duringNextRead(overtake);

        model.toggleRecording();
        if (c.wait == Wait::windowList) c.overtake(model);
        capture.fixture.settle();
        if (c.wait == Wait::address) {
            ASSERT_EQ(capture.addresses->waiting(), 1u);
            c.overtake(model);
            capture.addresses->answer({Outcome::answered, "https://example.org/"});
            capture.fixture.settle();
        }
        EXPECT_TRUE(capture.rows().empty());
        EXPECT_FALSE(model.status().startsWith("Saved at ")) << model.status().toStdString();
        EXPECT_EQ(model.errorMessage(), std::nullopt);
        EXPECT_FALSE(model.isSaving());
        EXPECT_FALSE(model.isCapturing());
    }
}

TEST(CapturePipeline, AStepStoppedDuringTheSaveKeepsTheScreenshotAndItsFingerprint) {
    CaptureFixture capture;
    capture.fixture.screen->setFront(windowOf(firefox, WindowKind::normal, {0, 0, 1600, 1000}, "A page"));
    AppModel& model = capture.start();
    record(capture);
    ASSERT_EQ(capture.addresses->waiting(), 1u);
    capture.addresses->answer({Outcome::answered, "https://example.org/"});  // the step goes on to the save
    ASSERT_TRUE(model.isSaving());
    model.stop();
    capture.fixture.settle();
    EXPECT_EQ(capture.rows().size(), 1u);
    EXPECT_EQ(model.status(), AppModel::idleStatus()) << "the status is left to the stop";
    EXPECT_EQ(model.stats().count, 1);
    EXPECT_FALSE(model.isSaving());

    record(capture);
    EXPECT_EQ(model.status(), "Skipped an unchanged screen") << "compared with the screenshot saved at the stop";
}

TEST(CapturePipeline, AScreenshotSavedAcrossADeletionOfEverythingLeavesNothingBehind) {
    CaptureFixture capture;
    capture.fixture.screen->setFront(windowOf(firefox, WindowKind::normal, {0, 0, 1600, 1000}, "A page"));
    AppModel& model = capture.start();
    record(capture);
    capture.addresses->answer({Outcome::answered, "https://example.org/"});
    ASSERT_TRUE(model.isSaving());
    auto deletion = model.deleteAll();
    capture.fixture.settle();
    EXPECT_TRUE(capture.rows().empty());
    EXPECT_EQ(model.stats().count, 0);

    record(capture);
    capture.addresses->answer({Outcome::answered, "https://example.org/"});
    capture.fixture.settle();
    EXPECT_EQ(capture.rows().size(), 1u) << "the same screen is kept again: the deleted one is not remembered";
    EXPECT_EQ(capture.recognizer->calls(), 2) << "and its text is read again";
}

TEST(CapturePipeline, ACancelledSwitchCaptureSavesNothing) {
    CaptureFixture capture;
    capture.showEditor();
    AppModel& model = capture.start();
    record(capture);
    ASSERT_EQ(capture.rows().size(), 1u);
    const QString status = model.status();

    capture.paint(400);
    CancelToken token;
    capture.recognizer->duringNextRead([token] { onGuiThread([token] { token.cancel(); }); });
    auto step = model.capture(token);
    capture.fixture.settle();
    EXPECT_EQ(capture.rows().size(), 1u);
    EXPECT_EQ(model.status(), status);
    EXPECT_TRUE(model.isRecording());
    EXPECT_FALSE(model.isSaving());
    EXPECT_FALSE(model.isCapturing());
}

TEST(CapturePipeline, AnAppSwitchWhileThePictureIsReadDropsIt) {
    CaptureFixture capture;
    capture.showEditor();
    const std::uint32_t other =
        capture.fixture.screen->addWindow(windowOf({"org.example.mail", "Mail", 88, false}, WindowKind::normal, {0, 0, 900, 900}));
    AppModel& model = capture.start();
    auto screen = capture.fixture.screen;
    capture.recognizer->duringNextRead([screen, other] { screen->activate(other); });
    record(capture);
    EXPECT_EQ(model.status(), "Skipped a screen during an app switch");
    EXPECT_TRUE(capture.rows().empty());
    EXPECT_TRUE(model.isRecording());
    EXPECT_FALSE(model.isSaving());
    EXPECT_FALSE(model.isCapturing());

    capture.fixture.advance(30);
    const auto rows = capture.rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].appName, "Mail");
}

}  // namespace
}  // namespace quillory
