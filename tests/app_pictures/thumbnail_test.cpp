// The thumbnail view: its first frame from the cache, its load once shown, and the cache
// filled even when the view is gone before its picture is.
#include "app/look/palette.h"
#include "app/look/snapshot.h"
#include "app/views/pictures/thumbnail.h"
#include "app/views/pictures/thumbnail_cache.h"
#include "picture_files.h"
#include "support/case_label.h"
#include "support/view_harness.h"

#include <QSignalSpy>

#include <memory>

namespace quillory {
namespace {

using quillory::testing::PrintTo;

using testing::PictureFiles;
using testing::testVault;

// Every test here builds its views on the shared view harness.
class ThumbnailTest : public testing::ViewTest {};

// With no file there is nothing to load, so no work is queued and the whole frame is fill.
TEST_F(ThumbnailTest, WithoutAFileShowsOnlyItsFill) {
    Thumbnail thumbnail(std::nullopt, std::nullopt);
    thumbnail.resize(104, 62);
    thumbnail.show();
    testing::settlePictures();
    EXPECT_FALSE(thumbnail.image());
    EXPECT_EQ(PictureWork::pending(), 0);
    const QImage drawn = Snapshot::render(&thumbnail, 1);
    // (52, 31) is the centre of the 104x62 frame. It matches a corner, so nothing is drawn over
    // the fill.
    EXPECT_EQ(drawn.pixelColor(52, 31), drawn.pixelColor(2, 2));
}

TEST_F(ThumbnailTest, LoadsOnceShownAndShowsTheCachedPictureInItsFirstFrame) {
    PictureFiles files;
    const auto path = files.jpeg("first.jpg", 2048, 1280);
    Thumbnail thumbnail(path, std::nullopt);
    EXPECT_FALSE(thumbnail.image());
    EXPECT_EQ(PictureWork::pending(), 0) << "nothing is read before the thumbnail is shown";
    thumbnail.show();
    testing::settlePictures();
    ASSERT_TRUE(thumbnail.image());
    // 2048x1280 fitted to a width of 220 gives 220x138.
    EXPECT_EQ(thumbnail.image()->size(), QSize(220, 138));

    // Built again (as a list does while scrolling): the picture is there at once.
    Thumbnail again(files.root() / "Other" / "first.jpg", std::nullopt);
    // The view has not been shown yet, but its first frame already has the picture. The key is the
    // file name, so the "Other" folder makes no difference.
    ASSERT_TRUE(again.image());
    again.show();
    // Showing a view whose picture is already cached queues no work.
    EXPECT_EQ(PictureWork::pending(), 0);
}

// One row: whether the file is sealed, whether the view gets the vault, and whether a picture
// should appear.
struct SealCase {
    const char* name;
    bool sealed;
    bool withVault;
    bool shows;
};

class ThumbnailOfAFile : public testing::ViewTest, public ::testing::WithParamInterface<SealCase> {};

TEST_P(ThumbnailOfAFile, ShowsThePictureOnlyWhenItCanBeOpened) {
    const SealCase& row = GetParam();
    PictureFiles files;
    // The file is sealed with the test vault only on the sealed rows.
    const auto path = files.jpeg("seal.jpg", 400, 250, row.sealed ? std::optional(testVault()) : std::nullopt);
    Thumbnail thumbnail(path, row.withVault ? std::optional(testVault()) : std::nullopt);
    thumbnail.show();
    testing::settlePictures();
    EXPECT_EQ(thumbnail.image().has_value(), row.shows);
    // The cache agrees with the view, so a failed open leaves no entry.
    EXPECT_EQ(ThumbnailCache::shared().image(QStringLiteral("seal.jpg")).has_value(), row.shows);
}

// Only a sealed file opened without the vault fails. A vault given for a plain file does no harm.
INSTANTIATE_TEST_SUITE_P(Files, ThumbnailOfAFile,
                         ::testing::Values(SealCase{"PlainWithoutVault", false, false, true},
                                           SealCase{"PlainWithVault", false, true, true},
                                           SealCase{"SealedWithVault", true, true, true},
                                           SealCase{"SealedWithoutVault", true, false, false}),
                         ::testing::PrintToStringParamName());

// The view is destroyed while its fetch is still running, yet the decode still completes into the
// cache.
TEST_F(ThumbnailTest, AViewRemovedWhileDecodingStillFillsTheCache) {
    PictureFiles files;
    const auto path = files.jpeg("removed.jpg", 2048, 1280);
    {
        auto thumbnail = std::make_unique<Thumbnail>(path, std::nullopt);
        thumbnail->show();
        ASSERT_TRUE(ThumbnailCache::shared().isFetching(QStringLiteral("removed.jpg")));
    }
    testing::settlePictures();
    EXPECT_TRUE(ThumbnailCache::shared().image(QStringLiteral("removed.jpg")));

    Thumbnail next(path, std::nullopt);
    // A view built afterwards finds the picture at construction.
    EXPECT_TRUE(next.image());
}

TEST_F(ThumbnailTest, ANewFileKeepsThePreviousPictureUntilItsOwnArrives) {
    PictureFiles files;
    const auto first = files.jpeg("one.jpg", 300, 200);
    const auto second = files.jpeg("two.jpg", 200, 300);
    const auto missing = files.images() / "three.jpg";
    Thumbnail thumbnail(first, std::nullopt);
    thumbnail.show();
    testing::settlePictures();
    ASSERT_TRUE(thumbnail.image());

    // Right after the switch, the view still shows one.jpg. 300x200 fitted to 220 wide is 220x147,
    // since 200 × 220 / 300 = 146.7.
    thumbnail.setSource(second, std::nullopt);
    ASSERT_TRUE(thumbnail.image());
    EXPECT_EQ(thumbnail.image()->size(), QSize(220, 147));
    testing::settlePictures();
    ASSERT_TRUE(thumbnail.image());
    // two.jpg at 200x300 fitted to 220 high is 147x220.
    EXPECT_EQ(thumbnail.image()->size(), QSize(147, 220));

    thumbnail.setSource(missing, std::nullopt);
    testing::settlePictures();
    // A file that does not exist clears the held picture instead of keeping it.
    EXPECT_FALSE(thumbnail.image());
}

// The source changes before the first load can finish. Only the second result, 1280x2048 to
// 138x220, is shown.
TEST_F(ThumbnailTest, AnOlderLoadArrivingLateIsDropped) {
    PictureFiles files;
    const auto first = files.jpeg("late-one.jpg", 2048, 1280);
    const auto second = files.jpeg("late-two.jpg", 1280, 2048);
    Thumbnail thumbnail(first, std::nullopt);
    thumbnail.show();
    thumbnail.setSource(second, std::nullopt);
    testing::settlePictures();
    ASSERT_TRUE(thumbnail.image());
    EXPECT_EQ(thumbnail.image()->size(), QSize(138, 220));
    // The late first result is not shown but is still kept in the cache.
    EXPECT_TRUE(ThumbnailCache::shared().image(QStringLiteral("late-one.jpg")));
}

// A picture of another shape than the frame shows whole, with the fill in the bands.
TEST_F(ThumbnailTest, FitsThePictureWholeWithBandsOfTheFill) {
    QImage tall(100, 400, QImage::Format_RGB32);
    tall.fill(Qt::red);
    // Putting the picture straight into the cache lets the view draw it without any file.
    ThumbnailCache::shared().keep(tall, QStringLiteral("tall.jpg"));
    // The folder does not exist. Only the file name is used to find the cached picture.
    Thumbnail thumbnail(std::filesystem::path("/nowhere/tall.jpg"), std::nullopt);
    // 100x400 fitted into 200x100 is 25x100, centred near x = 100, which leaves fill bands on the
    // left and right.
    thumbnail.resize(200, 100);
    const QImage drawn = Snapshot::render(&thumbnail, 1);
    EXPECT_EQ(drawn.pixelColor(100, 50), QColor(Qt::red));
    // y = 1 is still red, so the picture spans the full height of the frame.
    EXPECT_EQ(drawn.pixelColor(100, 1), QColor(Qt::red));
    EXPECT_NE(drawn.pixelColor(10, 50), QColor(Qt::red));
    EXPECT_NE(drawn.pixelColor(190, 50), QColor(Qt::red));
}

}  // namespace
}  // namespace quillory
