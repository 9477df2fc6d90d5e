// The viewer image: fitting, the previous picture held dimmed while the next loads, the
// unavailable state, only the last of a quick run of selections, and double-click to enlarge.
#include "app/look/motion.h"
#include "app/views/pictures/viewer_image.h"
#include "picture_files.h"
#include "support/case_label.h"
#include "support/view_harness.h"

#include <QSignalSpy>
#include <QTest>

#include <sys/stat.h>

namespace quillory {
namespace {

using quillory::testing::PrintTo;

using testing::PictureFiles;

// Fills the id, timestamp, app name and file name of a Memory, and leaves the other fields at
// their defaults.
Memory memoryOf(const std::string& id, const std::string& filename) {
    Memory memory;
    memory.id = id;
    memory.timestamp = 1772701620;  // 2026-03-05 10:07 in Berlin
    memory.appName = "Notes";
    memory.filename = filename;
    return memory;
}

// One row: the image size, the room it must fit in, and the size it should be drawn at.
struct FitCase {
    QSizeF image;
    QSizeF room;
    QSizeF drawn;
};

// Names a case such as "2048x1280In1000x500".
void PrintTo(const FitCase& c, std::ostream* out) {
    *out << c.image.width() << "x" << c.image.height() << "In" << c.room.width() << "x" << c.room.height();
}

class Fitting : public ::testing::TestWithParam<FitCase> {};

TEST_P(Fitting, ScalesToFitWholeAndFallsBackToTheRoom) {
    EXPECT_EQ(ViewerImage::fitted(GetParam().image, GetParam().room), GetParam().drawn);
}

// Cases: 2048x1280 in 1000x500 takes the smaller factor, 500/1280 = 0.390625, giving 800x500. In
// 512x800 it takes 512/2048 = 0.25, giving 512x320. A zero side in either the image or the room
// returns the room unchanged.
INSTANTIATE_TEST_SUITE_P(Sizes, Fitting,
                         ::testing::Values(FitCase{{2048, 1280}, {1000, 500}, {800, 500}},
                                           FitCase{{2048, 1280}, {512, 800}, {512, 320}},
                                           // smaller than the room: enlarged to fill one side
                                           FitCase{{100, 50}, {400, 400}, {400, 200}},
                                           FitCase{{0, 50}, {400, 300}, {400, 300}},
                                           FitCase{{100, 0}, {400, 300}, {400, 300}},
                                           FitCase{{100, 50}, {0, 300}, {0, 300}},
                                           FitCase{{100, 50}, {400, 0}, {400, 0}}),
                         ::testing::PrintToStringParamName());

// The viewer is shown at 640x400 before each test, because a hidden viewer does not start loading.
class ViewerImageTest : public testing::ViewTest {
protected:
    ViewerImageTest() {
        viewer.resize(640, 400);
        viewer.show();
    }
    PictureFiles files;
    ViewerImage viewer;
};

TEST_F(ViewerImageTest, ShowsThePictureOfTheMemory) {
    viewer.setMemory(memoryOf("a", "a.jpg"), files.jpeg("a.jpg", 2048, 1280), std::nullopt);
    // Nothing is shown until the load has settled.
    EXPECT_FALSE(viewer.shownID());
    EXPECT_FALSE(viewer.isMissing());
    testing::settlePictures();
    EXPECT_EQ(viewer.shownID(), "a");
    EXPECT_FALSE(viewer.isDimmed());
    EXPECT_FALSE(viewer.isMissing());
    ASSERT_TRUE(viewer.pictureRect());
    // 640/2048 and 400/1280 are both 0.3125, so the picture fills the whole room exactly.
    EXPECT_EQ(*viewer.pictureRect(), QRectF(0, 0, 640, 400));
    // The accessible name combines the app name with the memory's time.
    EXPECT_EQ(viewer.accessibleName(), QString::fromUtf8("Screenshot of Notes at 3/5/26, 10:07\u202fAM"));
}

TEST_F(ViewerImageTest, KeepsThePreviousPictureDimmedUntilTheNextArrives) {
    viewer.setMemory(memoryOf("a", "a.jpg"), files.jpeg("a.jpg", 320, 200), std::nullopt);
    testing::settlePictures();
    viewer.setMemory(memoryOf("b", "b.jpg"), files.jpeg("b.jpg", 200, 320), std::nullopt);
    // The new memory's picture has not arrived, so the old one stays on screen, dimmed.
    EXPECT_EQ(viewer.shownID(), "a");
    EXPECT_TRUE(viewer.isDimmed());
    testing::settlePictures();
    EXPECT_EQ(viewer.shownID(), "b");
    EXPECT_FALSE(viewer.isDimmed());
}

// A missing file gives the unavailable state and also drops the previous picture.
TEST_F(ViewerImageTest, AMissingFileShowsUnavailableAndThePreviousPictureGoes) {
    viewer.setMemory(memoryOf("a", "a.jpg"), files.jpeg("a.jpg", 320, 200), std::nullopt);
    testing::settlePictures();
    viewer.setMemory(memoryOf("gone", "gone.jpg"), files.images() / "gone.jpg", std::nullopt);
    testing::settlePictures();
    EXPECT_TRUE(viewer.isMissing());
    EXPECT_FALSE(viewer.shownID());
}

// With no path, the viewer is unavailable at once and reads nothing.
TEST_F(ViewerImageTest, AMemoryWithoutAFileIsUnavailableAtOnceWithoutReading) {
    viewer.setMemory(memoryOf("a", "a.jpg"), std::nullopt, std::nullopt);
    EXPECT_TRUE(viewer.isMissing());
    EXPECT_EQ(PictureWork::pending(), 0);

    // A picture arriving for the same memory later (the store opened) does not load again.
    viewer.setMemory(memoryOf("a", "a.jpg"), files.jpeg("a.jpg", 320, 200), std::nullopt);
    EXPECT_EQ(PictureWork::pending(), 0);
    EXPECT_TRUE(viewer.isMissing());
}

// A sealed file with no vault cannot be opened, which shows as unavailable.
TEST_F(ViewerImageTest, ASealedFileWithoutTheVaultIsUnavailable) {
    viewer.setMemory(memoryOf("a", "a.jpg"), files.jpeg("a.jpg", 320, 200, testing::testVault()), std::nullopt);
    testing::settlePictures();
    EXPECT_TRUE(viewer.isMissing());
}

// Something under a picture's name that Quillory did not save there: a link (to a picture
// outside the library), a FIFO, or bytes that are no picture.
std::filesystem::path linkTo(const std::filesystem::path& target, const std::filesystem::path& link) {
    // create_symlink throws filesystem_error if the link cannot be made.
    std::filesystem::create_symlink(target, link);
    return link;
}
// Makes a named pipe that only its owner can read and write, where a picture file is expected.
std::filesystem::path fifoAt(const std::filesystem::path& path) {
    ::mkfifo(path.c_str(), 0600);
    return path;
}

// A picture this key cannot open was not moved, nor was something Quillory never saved: the
// unavailable state says which it is, and a picture that opens after one that did not is
// shown.
TEST_F(ViewerImageTest, SaysWhetherAPictureIsGoneOrSealedUnderAnotherKey) {
    using Reason = PictureUnavailable::Reason;
    // One row: a reason of none means the picture must be shown.
    struct Case {
        const char* name;
        std::filesystem::path file;
        std::optional<ImageVault> vault;
        std::optional<Reason> reason;  // none: shown
    };
    // testVault(99) seals with a different key than testVault(). The order matters: "this key"
    // follows a row that failed, and "plain" follows the FIFO, so a success after a failure is
    // checked.
    const Case cases[] = {
        {"another key", files.jpeg("other.jpg", 320, 200, testing::testVault(99)), testing::testVault(), Reason::otherKey},
        {"no key", files.jpeg("sealed.jpg", 320, 200, testing::testVault()), std::nullopt, Reason::keyWithheld},
        {"this key", files.jpeg("own.jpg", 320, 200, testing::testVault()), testing::testVault(), std::nullopt},
        {"gone", files.images() / "gone.jpg", testing::testVault(), Reason::missing},
        {"not a picture", files.write("text.jpg", Bytes{'t', 'e', 'x', 't'}), testing::testVault(), Reason::notAPicture},
        {"a link", linkTo(files.jpeg("outside.jpg", 320, 200, std::nullopt, "Outside"), files.images() / "link.jpg"), testing::testVault(),
         Reason::notAPicture},
        {"a FIFO", fifoAt(files.images() / "fifo.jpg"), testing::testVault(), Reason::notAPicture},
        {"plain", files.jpeg("plain.jpg", 320, 200), testing::testVault(), std::nullopt},
    };
    // All rows reuse one viewer, and each row's name is a distinct memory id, so every row starts
    // a fresh load.
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        viewer.setMemory(memoryOf(row.name, row.file.filename().string()), row.file, row.vault);
        testing::settlePictures();
        EXPECT_EQ(viewer.isMissing(), row.reason.has_value());
        if (row.reason) {
            EXPECT_EQ(viewer.missingReason(), *row.reason);
        }
        // What a screen reader hears beside the screenshot's name.
        EXPECT_EQ(viewer.accessibleDescription(),
                  row.reason ? "Screenshot unavailable. " + PictureUnavailable::description(*row.reason) : QString());
    }
    // The wording of three of the reasons is fixed here as well.
    EXPECT_EQ(PictureUnavailable::description(Reason::otherKey),
              "This screenshot was sealed with another key and cannot be opened with this one.");
    EXPECT_EQ(PictureUnavailable::description(Reason::missing),
              "The image may have been moved or removed from the library folder.");
    EXPECT_EQ(PictureUnavailable::description(Reason::notAPicture),
              "The file in the library folder is not a picture Quillory saved.");
}

// A keyring that stays locked at start (its prompt cancelled) gives no key: the pictures it
// sealed are not under another key, and the owner learns how to have them opened.
TEST_F(ViewerImageTest, ASealedPictureWithoutAKeySaysTheKeyringHasNotGivenIt) {
    // Sealed and given no vault: the reason is keyWithheld, not otherKey.
    const auto file = files.jpeg("held.jpg", 320, 200, testing::testVault());
    viewer.setMemory(memoryOf("held", "held.jpg"), file, std::nullopt);
    testing::settlePictures();
    ASSERT_TRUE(viewer.isMissing());
    const QString heard = viewer.accessibleDescription();
    EXPECT_FALSE(heard.contains("another key")) << heard.toStdString();
    EXPECT_EQ(heard, "Screenshot unavailable. The keyring has not given Quillory its key this time. Quit Quillory, "
                     "open it again and unlock the keyring when it asks.");
    testing::snapshot(&viewer, QStringLiteral("viewer_image_key_withheld"));
}

// Twelve selections are made before anything settles. Only the last one is ever shown, and
// shownChanged fires just once.
TEST_F(ViewerImageTest, AQuickRunThroughTheListShowsOnlyTheLastPicture) {
    std::vector<std::string> shown;
    QObject::connect(&viewer, &ViewerImage::shownChanged, [&] { shown.push_back(viewer.shownID().value_or("none")); });
    for (int i = 0; i < 12; ++i) {
        const std::string name = "quick-" + std::to_string(i);
        viewer.setMemory(memoryOf(name, name + ".jpg"), files.jpeg(name + ".jpg", 1024, 640), std::nullopt);
    }
    testing::settlePictures();
    EXPECT_EQ(shown, std::vector<std::string>{"quick-11"});
}

// While hidden, the viewer queues no work. Being shown again starts the load.
TEST_F(ViewerImageTest, AHiddenViewerLoadsOnlyOnceShownAgain) {
    viewer.hide();
    viewer.setMemory(memoryOf("a", "a.jpg"), files.jpeg("a.jpg", 320, 200), std::nullopt);
    EXPECT_EQ(PictureWork::pending(), 0);
    viewer.show();
    testing::settlePictures();
    EXPECT_EQ(viewer.shownID(), "a");
}

// One row: single or double click, where it lands, and whether enlarge should fire.
struct ClickCase {
    const char* name;
    bool twice;
    QPoint at;
    bool enlarges;
};

class ViewerClicks : public ViewerImageTest, public ::testing::WithParamInterface<ClickCase> {};

// A 400x400 picture in the 640x400 room is drawn at scale 1, from x = 120 to 520. (320, 200) lands
// on it, and (40, 200) lands in the left band.
TEST_P(ViewerClicks, OnlyADoubleClickOnThePictureEnlarges) {
    const ClickCase& row = GetParam();
    // A square picture in a wide room: bands left and right of it.
    viewer.setMemory(memoryOf("a", "a.jpg"), files.jpeg("a.jpg", 400, 400), std::nullopt);
    testing::settlePictures();
    ASSERT_EQ(*viewer.pictureRect(), QRectF(120, 0, 400, 400));
    QSignalSpy enlarge(&viewer, &ViewerImage::enlarge);
    if (row.twice) QTest::mouseDClick(&viewer, Qt::LeftButton, {}, row.at);
    else QTest::mouseClick(&viewer, Qt::LeftButton, {}, row.at);
    EXPECT_EQ(enlarge.count(), row.enlarges ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Clicks, ViewerClicks,
                         ::testing::Values(ClickCase{"SingleOnThePicture", false, {320, 200}, false},
                                           ClickCase{"DoubleOnThePicture", true, {320, 200}, true},
                                           ClickCase{"DoubleBesideThePicture", true, {40, 200}, false}),
                         ::testing::PrintToStringParamName());

// Even at the centre, a double click on the unavailable state does not fire enlarge.
TEST_F(ViewerImageTest, AnUnavailablePictureDoesNotEnlarge) {
    viewer.setMemory(memoryOf("gone", "gone.jpg"), files.images() / "gone.jpg", std::nullopt);
    testing::settlePictures();
    QSignalSpy enlarge(&viewer, &ViewerImage::enlarge);
    QTest::mouseDClick(&viewer, Qt::LeftButton, {}, QPoint(320, 200));
    EXPECT_EQ(enlarge.count(), 0);
}

// One row: whether motion is reduced, and whether the switch should cross-fade.
struct MotionCase {
    const char* name;
    bool reduced;
    bool fades;
};

class ViewerMotion : public ViewerImageTest, public ::testing::WithParamInterface<MotionCase> {
protected:
    // Puts reduced motion back so that the tests that follow do not fade.
    void TearDown() override { Motion::setReduced(true); }
};

// The fade needs a previous picture, so only the second setMemory can fade.
TEST_P(ViewerMotion, CrossFadesUnlessMotionIsReduced) {
    Motion::setReduced(GetParam().reduced);
    viewer.setMemory(memoryOf("a", "a.jpg"), files.jpeg("a.jpg", 320, 200), std::nullopt);
    testing::settlePictures();
    EXPECT_FALSE(viewer.isFading()) << "the first picture has nothing to fade from";
    viewer.setMemory(memoryOf("b", "b.jpg"), files.jpeg("b.jpg", 320, 200), std::nullopt);
    testing::settlePictures();
    EXPECT_EQ(viewer.shownID(), "b");
    EXPECT_EQ(viewer.isFading(), GetParam().fades);
    if (!GetParam().fades) return;
    auto* fade = viewer.findChild<QVariantAnimation*>();
    ASSERT_TRUE(fade);
    EXPECT_EQ(fade->duration(), 160);
    // Jumping the animation to its end finishes the fade without waiting the 160 ms.
    fade->setCurrentTime(fade->duration());
    EXPECT_FALSE(viewer.isFading());
}

INSTANTIATE_TEST_SUITE_P(Motion, ViewerMotion,
                         ::testing::Values(MotionCase{"Reduced", true, false}, MotionCase{"Full", false, true}),
                         ::testing::PrintToStringParamName());

}  // namespace
}  // namespace quillory
