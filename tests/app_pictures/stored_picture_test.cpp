// Reading a stored screenshot: plain or sealed, with or without the vault, whole or scaled
// down, and the answer coming back on the GUI thread only while its requester lives.
#include "app/views/pictures/stored_picture.h"
#include "picture_files.h"
#include "support/case_label.h"

#include <QObject>
#include <QThread>

#include <functional>
#include <future>
#include <memory>
#include <new>
#include <stdexcept>

#include <sys/stat.h>

namespace quillory {
namespace {

using quillory::testing::PrintTo;

using testing::PictureFiles;
using testing::testVault;

// The ways a file can sit at the screenshot's path. Each case below builds one of them.
enum class Stored { plain, sealed, sealedWithAnotherKey, missing, notAPicture, linkToZeros, fifo, linkOutside };

// gives is whether both the whole read and the scaled read are expected to return a picture.
struct ReadCase {
    const char* name;
    Stored stored;
    bool withVault;
    bool gives;
};

class ReadingAPicture : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadingAPicture, GivesAPictureOnlyWhenTheBytesCanBeOpenedAndDecoded) {
    const ReadCase& row = GetParam();
    PictureFiles files;
    // The default path is never written. The missing case keeps it, and the link and FIFO cases
    // reuse the name.
    std::filesystem::path path = files.images() / "absent.jpg";
    switch (row.stored) {
    case Stored::plain:
        path = files.jpeg("a.jpg", 320, 200);
        break;
    case Stored::sealed:
        path = files.jpeg("a.jpg", 320, 200, testVault());
        break;
    case Stored::sealedWithAnotherKey:
        path = files.jpeg("a.jpg", 320, 200, testVault(99));
        break;
    case Stored::notAPicture:
        // Ten bytes of text under a .jpg name, so the extension alone must not get them decoded.
        path = files.write("a.jpg", Bytes{'n', 'o', 't', ' ', 'a', ' ', 'j', 'p', 'e', 'g'});
        break;
    case Stored::missing:
        break;
    case Stored::linkToZeros:
        // Read through, an endless device fills memory until the decoding thread dies.
        std::filesystem::create_directories(files.images());
        // path is assigned inside the call, so the reads below go through the link.
        std::filesystem::create_symlink("/dev/zero", path = files.images() / "a.jpg");
        break;
    case Stored::fifo:
        // Opened for reading, a FIFO with no writer blocks the thread and the quit behind it.
        std::filesystem::create_directories(files.images());
        path = files.images() / "a.jpg";
        // The FIFO is created with owner read and write permission. The ASSERT ends the case if it
        // cannot be made.
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        break;
    case Stored::linkOutside: {
        // A picture from outside the library must not pass for a screenshot.
        const auto outside = files.jpeg("elsewhere.jpg", 320, 200, std::nullopt, "Outside");
        std::filesystem::create_directories(files.images());
        std::filesystem::create_symlink(outside, path = files.images() / "a.jpg");
        break;
    }
    }
    // When a vault is given, it is always testVault() with seed 7. Pictures sealed with seed 7
    // open, and those sealed with 99 do not.
    const std::optional<ImageVault> vault = row.withVault ? std::optional(testVault()) : std::nullopt;

    const auto full = StoredPicture::read(path, vault);
    // For the 320 by 200 picture, 220/320 × 200 = 137.5, which rounds to 138.
    const auto scaled = StoredPicture::readScaled(path, vault, 220);
    // These are ASSERTs, so the sizes below are read only when both results are present.
    ASSERT_EQ(full.has_value(), row.gives);
    ASSERT_EQ(scaled.has_value(), row.gives);
    if (row.gives) {
        EXPECT_EQ(full->size(), QSize(320, 200));
        EXPECT_EQ(scaled->size(), QSize(220, 138));
    }
}

// Plain pictures open with or without a vault. Sealed ones open only with the matching vault.
// Every other kind of file gives nothing.
INSTANTIATE_TEST_SUITE_P(Files, ReadingAPicture,
                         ::testing::Values(ReadCase{"PlainWithoutVault", Stored::plain, false, true},
                                           ReadCase{"PlainWithVault", Stored::plain, true, true},
                                           ReadCase{"SealedWithVault", Stored::sealed, true, true},
                                           ReadCase{"SealedWithoutVault", Stored::sealed, false, false},
                                           ReadCase{"SealedUnderAnotherKey", Stored::sealedWithAnotherKey, true, false},
                                           ReadCase{"Missing", Stored::missing, true, false},
                                           ReadCase{"NotAPicture", Stored::notAPicture, false, false},
                                           ReadCase{"LinkToAnEndlessDevice", Stored::linkToZeros, true, false},
                                           ReadCase{"Fifo", Stored::fifo, true, false},
                                           ReadCase{"LinkToAPictureOutside", Stored::linkOutside, true, false},
                                           ReadCase{"LinkToAPictureOutsideWithoutVault", Stored::linkOutside, false,
                                                    false}),
                         ::testing::PrintToStringParamName());

struct ScaleCase {
    QSize full;
    const char* format;
    QSize thumbnail;
};

// Prints a case as its format followed by the size, for example JPG2048x1280.
// PrintToStringParamName uses this to name each test.
void PrintTo(const ScaleCase& c, std::ostream* out) { *out << c.format << c.full.width() << "x" << c.full.height(); }

class ScaledDecoding : public ::testing::TestWithParam<ScaleCase> {};

// The longer side becomes 220 with the shape kept (rounded to whole pixels); smaller pictures
// keep their size.
TEST_P(ScaledDecoding, LongerSideIsAtMost220) {
    const ScaleCase& row = GetParam();
    // The drawn picture is encoded in the case's format at quality 90.
    const Bytes bytes = testing::encoded(testing::drawnPicture(row.full.width(), row.full.height()), row.format);
    const auto image = StoredPicture::decodeScaled(bytes, 220);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), row.thumbnail);
}

// The longer side becomes 220. For example, 1280 × 220/2048 = 137.5 gives 138, 1080 × 220/1920 =
// 123.75 gives 124, and 40 × 220/5000 = 1.76 gives 2. For 8000 by 10 the short side computes to
// 0.275 but comes out as 1. Pictures already no larger than 220 are unchanged.
INSTANTIATE_TEST_SUITE_P(Sizes, ScaledDecoding,
                         ::testing::Values(ScaleCase{{2048, 1280}, "JPG", {220, 138}},
                                           ScaleCase{{1280, 2048}, "JPG", {138, 220}},
                                           ScaleCase{{1920, 1080}, "JPG", {220, 124}},
                                           ScaleCase{{5000, 40}, "JPG", {220, 2}},
                                           ScaleCase{{8000, 10}, "PNG", {220, 1}},
                                           ScaleCase{{640, 640}, "PNG", {220, 220}},
                                           ScaleCase{{220, 100}, "JPG", {220, 100}},
                                           ScaleCase{{100, 50}, "JPG", {100, 50}}),
                         ::testing::PrintToStringParamName());

TEST(StoredPictureUrl, IsTheImagesFolderAndAPlainFileName) {
    const std::filesystem::path images = "/library/Images";
    struct Case {
        std::optional<std::filesystem::path> folder;
        std::string filename;
        std::optional<std::filesystem::path> url;
    };
    // Only a plain file name under a known folder gives a path. A missing folder, an empty name,
    // "..", a parent step, an absolute path or an embedded NUL each give none.
    const Case cases[] = {
        {images, "1F6A.jpg", images / "1F6A.jpg"},
        {std::nullopt, "1F6A.jpg", std::nullopt},
        {images, "", std::nullopt},
        {images, "..", std::nullopt},
        {images, "../outside.jpg", std::nullopt},
        {images, "/etc/passwd", std::nullopt},
        {images, std::string("a\0b.jpg", 7), std::nullopt},
    };
    for (const Case& row : cases) EXPECT_EQ(StoredPicture::url(row.folder, row.filename), row.url) << row.filename;
}

TEST(StoredPictureLoad, AnswersOnTheGuiThread) {
    PictureFiles files;
    const auto path = files.jpeg("a.jpg", 64, 40, testVault());
    QObject requester;
    std::optional<QImage> answer;
    bool answered = false;
    QThread* thread = nullptr;
    // The callback captures locals by reference. They outlive it because settlePictures runs
    // before the test returns.
    StoredPicture::load(path, testVault(), &requester, [&](std::optional<QImage> image) {
        answered = true;
        answer = std::move(image);
        thread = QThread::currentThread();
    });
    // load does not answer at once. The answer comes only through the event loop.
    EXPECT_FALSE(answered);
    testing::settlePictures();
    ASSERT_TRUE(answered);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->size(), QSize(64, 40));
    EXPECT_EQ(thread, QCoreApplication::instance()->thread());
}

TEST(StoredPictureLoad, AnswersAMissingFileWithNoPicture) {
    PictureFiles files;
    QObject requester;
    bool answered = false;
    // answer starts as a 1 by 1 image, so a delivered empty result can be told apart from the
    // callback never running.
    std::optional<QImage> answer = QImage(1, 1, QImage::Format_RGB32);
    StoredPicture::load(files.images() / "gone.jpg", std::nullopt, &requester, [&](std::optional<QImage> image) {
        answered = true;
        answer = std::move(image);
    });
    testing::settlePictures();
    EXPECT_TRUE(answered);
    EXPECT_FALSE(answer);
}

TEST(StoredPictureLoad, DropsTheAnswerForARequesterThatHasGone) {
    PictureFiles files;
    const auto path = files.jpeg("a.jpg", 64, 40);
    auto requester = std::make_unique<QObject>();
    bool answered = false;
    StoredPicture::load(path, std::nullopt, requester.get(), [&](std::optional<QImage>) { answered = true; });
    // The requester is destroyed before the event loop runs, so the callback must never be called.
    requester.reset();
    testing::settlePictures();
    EXPECT_FALSE(answered);
}

TEST(PictureWork, AJobThatThrowsGivesNoPicture) {
    struct Case {
        const char* name;
        std::function<std::optional<QImage>()> job;
    };
    // Three kinds of throw: a standard out-of-memory error, a runtime error, and a plain int that
    // derives from no exception type.
    const Case cases[] = {
        {"out of memory", []() -> std::optional<QImage> { throw std::bad_alloc(); }},
        {"runtime error", []() -> std::optional<QImage> { throw std::runtime_error("decoder"); }},
        {"anything", []() -> std::optional<QImage> { throw 7; }},
    };
    for (const Case& row : cases) {
        bool answered = false;
        // As above, answer starts non-empty so that an empty result proves the callback ran with
        // no picture.
        std::optional<QImage> answer = QImage(1, 1, QImage::Format_RGB32);
        PictureWork::run(PictureWork::Priority::picture, row.job, [&](std::optional<QImage> image) {
            answered = true;
            answer = std::move(image);
        });
        testing::settlePictures();
        EXPECT_TRUE(answered) << row.name;
        EXPECT_FALSE(answer) << row.name;
    }
}

// A read that never returns must not hold the quit: the wait for running jobs ends.
TEST(PictureWork, StoppingWaitsOnlyABoundedTimeForAStuckJob) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<void> started;
    PictureWork::run(
        PictureWork::Priority::picture,
        [released, &started]() -> std::optional<QImage> {
            started.set_value();
            released.wait();
            return std::nullopt;
        },
        [](std::optional<QImage>) {});
    // The test waits until the job is actually running, so stop faces a job that is truly stuck.
    started.get_future().wait();
    // Fifty milliseconds is not enough while the job is blocked, so stop reports false. Once the
    // job is released, a long bound lets it finish and stop reports true.
    EXPECT_FALSE(PictureWork::stop(std::chrono::milliseconds(50)));
    release.set_value();
    EXPECT_TRUE(PictureWork::stop(std::chrono::seconds(30)));
    // Settling delivers the job's empty callback, so no pending work is left for later tests.
    testing::settlePictures();
}

}  // namespace
}  // namespace quillory
