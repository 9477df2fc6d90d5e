// The one thumbnail cache: keys are file names, entries cost width x height x 4, and the
// least recently used go once 500 entries or 32 MiB are passed.
#include "app/views/pictures/thumbnail_cache.h"
#include "picture_files.h"

#include <QSignalSpy>

namespace quillory {
namespace {

using testing::PictureFiles;

// Builds a gray RGB32 image; only its size matters here, since the cost is taken from width and
// height alone.
QImage sized(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::gray);
    return image;
}

// One row of the cost table: an image size and the cost the cache must give it.
struct CostCase {
    QSize size;
    std::int64_t cost;
};

// Names each instantiated case by its size, such as "220x138", through PrintToStringParamName.
void PrintTo(const CostCase& c, std::ostream* out) { *out << c.size.width() << "x" << c.size.height(); }

class ThumbnailCost : public ::testing::TestWithParam<CostCase> {};

TEST_P(ThumbnailCost, IsWidthTimesHeightTimesFour) {
    // For the 220x138 row: 220 × 138 × 4 = 121,440.
    EXPECT_EQ(ThumbnailCache::cost(sized(GetParam().size.width(), GetParam().size.height())), GetParam().cost);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ThumbnailCost,
                         ::testing::Values(CostCase{{220, 220}, 193'600}, CostCase{{220, 138}, 121'440},
                                           CostCase{{1, 1}, 4}, CostCase{{220, 1}, 880}),
                         ::testing::PrintToStringParamName());

// Only the last path component is kept, so two folders holding the same file name share one entry.
TEST(ThumbnailCache, TheKeyIsTheFileNameWhateverTheFolder) {
    EXPECT_EQ(ThumbnailCache::key("/a/Images/1F6A.jpg"), QStringLiteral("1F6A.jpg"));
    EXPECT_EQ(ThumbnailCache::key("/a/Images/1F6A.jpg"), ThumbnailCache::key("/b/Other/1F6A.jpg"));
}

// The cache is shared by every test in the process, so the cost is measured as a difference from
// what was there before. A second keep under the same name replaces the first, and the first one's
// 121,440 is not counted: only 100 × 100 × 4 = 40,000 remains.
TEST(ThumbnailCache, KeepsEveryEntryUnderItsNameReplacingAnOldOne) {
    ThumbnailCache& cache = ThumbnailCache::shared();
    const std::int64_t before = cache.totalCost();
    cache.keep(sized(220, 138), QStringLiteral("replaced.jpg"));
    cache.keep(sized(100, 100), QStringLiteral("replaced.jpg"));
    ASSERT_TRUE(cache.image(QStringLiteral("replaced.jpg")));
    EXPECT_EQ(cache.image(QStringLiteral("replaced.jpg"))->size(), QSize(100, 100));
    EXPECT_EQ(cache.totalCost() - before, 40'000);
}

// Each 2x2 entry costs 16, so 500 of them stay far under the cost limit and only the count limit
// can bind.
TEST(ThumbnailCache, PassingTheCountLimitDropsTheLeastRecentlyUsed) {
    ThumbnailCache& cache = ThumbnailCache::shared();
    for (int i = 0; i < ThumbnailCache::countLimit; ++i) cache.keep(sized(2, 2), QString::number(i));
    ASSERT_EQ(cache.count(), 500);
    ASSERT_TRUE(cache.image(QStringLiteral("0")));  // now the most recently used
    // "0" was just read, so the least recently used are now "1" and then "2". The two additions
    // push out exactly those two.
    cache.keep(sized(2, 2), QStringLiteral("new"));
    cache.keep(sized(2, 2), QStringLiteral("newer"));
    EXPECT_EQ(cache.count(), 500);
    EXPECT_TRUE(cache.image(QStringLiteral("0")));
    EXPECT_FALSE(cache.image(QStringLiteral("1")));
    EXPECT_FALSE(cache.image(QStringLiteral("2")));
    EXPECT_TRUE(cache.image(QStringLiteral("3")));
    EXPECT_TRUE(cache.image(QStringLiteral("newer")));
}

// Thumbnails of 16:10 screens: the cost limit binds long before the count limit.
TEST(ThumbnailCache, PassingTheCostLimitDropsTheLeastRecentlyUsed) {
    ThumbnailCache& cache = ThumbnailCache::shared();
    // 300 × 121,440 = 36,432,000 passes the 33,554,432 limit. Entries left by the tests above are
    // older than every screen, so they go first, and then the oldest screens go.
    for (int i = 0; i < 300; ++i) cache.keep(sized(220, 138), QStringLiteral("screen-%1").arg(i));
    EXPECT_LE(cache.totalCost(), ThumbnailCache::costLimit);
    EXPECT_EQ(cache.count(), 276);  // 33,554,432 / 121,440
    // 300 − 276 = 24 screens are dropped: screen-0 to screen-23.
    EXPECT_FALSE(cache.image(QStringLiteral("screen-23")));
    EXPECT_TRUE(cache.image(QStringLiteral("screen-24")));
    EXPECT_TRUE(cache.image(QStringLiteral("screen-299")));
}

TEST(ThumbnailCache, AnImageCostingMoreThanTheWholeCacheIsNotKept) {
    ThumbnailCache& cache = ThumbnailCache::shared();
    cache.keep(sized(220, 138), QStringLiteral("small.jpg"));
    // 3000 × 3000 × 4 = 36,000,000 is more than the whole cost limit. It is refused outright, so
    // it does not push small.jpg out on its way.
    cache.keep(sized(3000, 3000), QStringLiteral("huge.jpg"));
    // A null image is not kept either.
    cache.keep(QImage(), QStringLiteral("null.jpg"));
    EXPECT_FALSE(cache.image(QStringLiteral("huge.jpg")));
    EXPECT_FALSE(cache.image(QStringLiteral("null.jpg")));
    EXPECT_TRUE(cache.image(QStringLiteral("small.jpg")));
}

// Two requesters ask for one file name. One decode answers both, so kept fires once.
TEST(ThumbnailCache, FetchingDecodesOnceForEveryoneWaitingAndKeepsTheResult) {
    PictureFiles files;
    const auto path = files.jpeg("shared.jpg", 2048, 1280);
    ThumbnailCache& cache = ThumbnailCache::shared();
    QSignalSpy kept(&cache, &ThumbnailCache::kept);
    QObject first;
    QObject second;
    std::optional<QImage> firstAnswer;
    std::optional<QImage> secondAnswer;
    cache.fetch(path, std::nullopt, &first, [&](std::optional<QImage> image) { firstAnswer = image; });
    // The same file name in another folder is the same entry.
    cache.fetch(files.root() / "Elsewhere" / "shared.jpg", std::nullopt, &second,
                [&](std::optional<QImage> image) { secondAnswer = image; });
    EXPECT_TRUE(cache.isFetching(QStringLiteral("shared.jpg")));
    testing::settlePictures();
    ASSERT_EQ(kept.count(), 1);
    EXPECT_EQ(kept.first().first().toString(), QStringLiteral("shared.jpg"));
    ASSERT_TRUE(firstAnswer);
    ASSERT_TRUE(secondAnswer);
    // 2048x1280 scaled to a width of 220 gives a height of 137.5, which comes out as 138.
    EXPECT_EQ(firstAnswer->size(), QSize(220, 138));
    ASSERT_TRUE(cache.image(QStringLiteral("shared.jpg")));
    // Once the answer has come in, the name no longer counts as being fetched.
    EXPECT_FALSE(cache.isFetching(QStringLiteral("shared.jpg")));
}

// The file is sealed, and the first fetch passes no vault, so the decode fails. The requester is
// still answered, with an empty optional.
TEST(ThumbnailCache, AFailureIsNotRememberedAndTheNextFetchTriesAgain) {
    PictureFiles files;
    const auto path = files.jpeg("sealed.jpg", 320, 200, testing::testVault());
    ThumbnailCache& cache = ThumbnailCache::shared();
    bool answered = false;
    std::optional<QImage> answer;
    QObject requester;
    cache.fetch(path, std::nullopt, &requester, [&](std::optional<QImage> image) {
        answered = true;
        answer = image;
    });
    testing::settlePictures();
    EXPECT_TRUE(answered);
    EXPECT_FALSE(answer);
    // The failure leaves no entry behind, which is why the next fetch below reads the file again.
    EXPECT_FALSE(cache.image(QStringLiteral("sealed.jpg")));

    // The same path with the vault now succeeds and fills the cache.
    cache.fetch(path, testing::testVault(), &requester, [&](std::optional<QImage> image) { answer = image; });
    testing::settlePictures();
    ASSERT_TRUE(answer);
    EXPECT_TRUE(cache.image(QStringLiteral("sealed.jpg")));
}

// The requester is destroyed before the decode ends, so its callback is never called, yet the
// result is still kept.
TEST(ThumbnailCache, ARequesterThatHasGoneStillFillsTheCache) {
    PictureFiles files;
    const auto path = files.jpeg("orphan.jpg", 640, 400);
    ThumbnailCache& cache = ThumbnailCache::shared();
    bool answered = false;
    {
        QObject requester;
        cache.fetch(path, std::nullopt, &requester, [&](std::optional<QImage>) { answered = true; });
    }
    testing::settlePictures();
    EXPECT_FALSE(answered);
    EXPECT_TRUE(cache.image(QStringLiteral("orphan.jpg")));
}

// Quitting while pictures are being decoded: the process ends cleanly after this test, with
// jobs queued and running when the application object goes.
TEST(ThumbnailCache, TheApplicationCanEndWhileDecoding) {
    // static keeps the picture files on disk after the test returns, while queued decodes may
    // still be reading them.
    static PictureFiles files;
    for (int i = 0; i < 40; ++i) {
        const auto path = files.jpeg("busy-" + std::to_string(i) + ".jpg", 2048, 1280);
        // Fetching with no requester and no callback only fills the cache.
        ThumbnailCache::shared().fetch(path, std::nullopt);
    }
    // Forty large decodes cannot all finish at once, so work is still pending when the test ends.
    EXPECT_GT(PictureWork::pending(), 0);
}

}  // namespace
}  // namespace quillory
