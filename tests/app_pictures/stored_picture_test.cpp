// Reading a stored screenshot: plain or sealed, with or without the vault, whole or scaled
// down, and the answer coming back on the GUI thread only while its requester lives.
#include "app/views/pictures/stored_picture.h"
#include "picture_files.h"
#include "support/case_label.h"

#include <QObject>
#include <QThread>

#include <memory>

namespace quillory {
namespace {

using quillory::testing::PrintTo;

using testing::PictureFiles;
using testing::testVault;

enum class Stored { plain, sealed, sealedWithAnotherKey, missing, notAPicture };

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
        path = files.write("a.jpg", Bytes{'n', 'o', 't', ' ', 'a', ' ', 'j', 'p', 'e', 'g'});
        break;
    case Stored::missing:
        break;
    }
    const std::optional<ImageVault> vault = row.withVault ? std::optional(testVault()) : std::nullopt;

    const auto full = StoredPicture::read(path, vault);
    const auto scaled = StoredPicture::readScaled(path, vault, 220);
    ASSERT_EQ(full.has_value(), row.gives);
    ASSERT_EQ(scaled.has_value(), row.gives);
    if (row.gives) {
        EXPECT_EQ(full->size(), QSize(320, 200));
        EXPECT_EQ(scaled->size(), QSize(220, 138));
    }
}

INSTANTIATE_TEST_SUITE_P(Files, ReadingAPicture,
                         ::testing::Values(ReadCase{"PlainWithoutVault", Stored::plain, false, true},
                                           ReadCase{"PlainWithVault", Stored::plain, true, true},
                                           ReadCase{"SealedWithVault", Stored::sealed, true, true},
                                           ReadCase{"SealedWithoutVault", Stored::sealed, false, false},
                                           ReadCase{"SealedUnderAnotherKey", Stored::sealedWithAnotherKey, true, false},
                                           ReadCase{"Missing", Stored::missing, true, false},
                                           ReadCase{"NotAPicture", Stored::notAPicture, false, false}),
                         ::testing::PrintToStringParamName());

struct ScaleCase {
    QSize full;
    const char* format;
    QSize thumbnail;
};

void PrintTo(const ScaleCase& c, std::ostream* out) { *out << c.format << c.full.width() << "x" << c.full.height(); }

class ScaledDecoding : public ::testing::TestWithParam<ScaleCase> {};

// The longer side becomes 220 with the shape kept (rounded to whole pixels); smaller pictures
// keep their size.
TEST_P(ScaledDecoding, LongerSideIsAtMost220) {
    const ScaleCase& row = GetParam();
    const Bytes bytes = testing::encoded(testing::drawnPicture(row.full.width(), row.full.height()), row.format);
    const auto image = StoredPicture::decodeScaled(bytes, 220);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), row.thumbnail);
}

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
    StoredPicture::load(path, testVault(), &requester, [&](std::optional<QImage> image) {
        answered = true;
        answer = std::move(image);
        thread = QThread::currentThread();
    });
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
    requester.reset();
    testing::settlePictures();
    EXPECT_FALSE(answered);
}

}  // namespace
}  // namespace quillory
