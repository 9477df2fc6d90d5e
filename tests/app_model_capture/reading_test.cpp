// Reading the text of a kept screen: where cells moved since the last kept screen only, the
// whole screen when most of it moved, and the recognition engine let go after idle minutes.
#include "capture_support.h"

#include <climits>
#include <mutex>

namespace quillory {
namespace {

using testing::CaptureFixture;
using testing::displayHeight;
using testing::displayWidth;

// Sees the white cells of the fixture's screens: one line around all white pixels of what
// it is given, named by its size, and the area of every picture it was given.
class WhiteCells final : public TextRecognizer {
public:
    std::string recognize(const ImageView& image) override { return read(image).text(); }

    PageText read(const ImageView& image) override {
        PixelBox white{INT_MAX, INT_MAX, -1, -1};
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < image.width; ++x) {
                if (image.pixels[std::size_t(y) * image.stride + std::size_t(x) * 4] != 0xff) continue;
                white = white.united({x, y, x + 1, y + 1});
            }
        }
        PageText page;
        page.placed = true;
        if (white.right >= 0) {
            page.lines.push_back({"white " + std::to_string(white.width()) + "x" + std::to_string(white.height()), white});
        }
        std::lock_guard lock(mutex_);
        areas_.push_back(double(image.width) * image.height / (displayWidth * displayHeight));
        return page;
    }

    // The share of the screen each read was given, in order.
    std::vector<double> areas() {
        std::lock_guard lock(mutex_);
        return areas_;
    }

private:
    std::mutex mutex_;
    std::vector<double> areas_;
};

struct Reading {
    explicit Reading(bool skipsUnchanged = true) {
        capture.fixture.settings->values["interval"] = 60;
        capture.fixture.settings->values["skipsUnchangedScreens"] = skipsUnchanged;
        capture.showEditor();
        ModelServices services = capture.fixture.services();
        services.session = capture.lock;
        services.recognizer = reader;
        capture.fixture.start(std::move(services));
    }

    // Paints `cells` white cells and runs the next capture.
    void next(int cells) {
        capture.paint(cells);
        if (!capture.model().isRecording()) {
            capture.model().toggleRecording();
            capture.fixture.settle();
        } else {
            capture.fixture.advance(60);
        }
    }

    CaptureFixture capture;
    std::shared_ptr<WhiteCells> reader = std::make_shared<WhiteCells>();
};

TEST(CaptureReading, CellsThatMovedAreReadAloneAndTheirLinesJoinTheLastText) {
    Reading reading;
    reading.next(3);
    ASSERT_EQ(reading.capture.rows().front().text, "white 30x6");
    ASSERT_EQ(reading.reader->areas(), std::vector<double>{1.0});

    // Two more cells on the same line: the place grows over the line that was there and the
    // text is what a whole read gives.
    reading.next(5);
    ASSERT_EQ(reading.capture.rows().size(), 2u);
    EXPECT_EQ(reading.capture.rows().front().text, "white 50x6");
    const auto areas = reading.reader->areas();
    ASSERT_GT(areas.size(), 1u);
    for (std::size_t i = 1; i < areas.size(); ++i) EXPECT_LT(areas[i], 0.01) << "read " << i;

    // Most of the screen moved: read whole, once.
    reading.next(192 * 150);
    EXPECT_EQ(reading.capture.rows().front().text, "white 1920x900");
    EXPECT_EQ(reading.reader->areas().size(), areas.size() + 1);
    EXPECT_EQ(reading.reader->areas().back(), 1.0);
}

TEST(CaptureReading, WithoutSkippingUnchangedScreensEveryScreenIsReadWhole) {
    Reading reading(false);
    for (const int cells : {3, 5}) reading.next(cells);
    EXPECT_EQ(reading.capture.rows().front().text, "white 50x6");
    EXPECT_EQ(reading.reader->areas(), (std::vector<double>{1.0, 1.0}));
}

TEST(CaptureReading, TheEngineIsLetGoFiveMinutesAfterTheLastReadAndComesBackForTheNext) {
    Reading reading;
    reading.next(3);
    // Held by the test, the model's services and the processor that reads with it.
    const long held = reading.reader.use_count();
    // Unchanged screens read nothing; four minutes on, the engine is still there.
    for (int minute = 1; minute <= 4; ++minute) reading.next(3);
    EXPECT_EQ(reading.reader.use_count(), held);
    reading.next(3);
    EXPECT_EQ(reading.reader.use_count(), held - 1);

    reading.next(4);
    EXPECT_EQ(reading.capture.rows().front().text, "white 40x6");
    EXPECT_EQ(reading.reader.use_count(), held);
}

}  // namespace
}  // namespace quillory
