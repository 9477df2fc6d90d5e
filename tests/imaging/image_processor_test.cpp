/*
 * Tests the image processor, which turns a screen picture into recognized text and a JPEG.
 * Tesseract reads real fixtures, and fake readers count their calls or fail on purpose. Each JPEG
 * is checked by decoding it again with turbojpeg. The tests also cover quality clamping, a given
 * text that replaces recognition, re-reading only the changed places of an earlier text, the order
 * in which errors are reported, several calls at once, and choosing recognition languages from a
 * locale.
 */
#include "core/imaging/image_processor.h"

#include "core/store/store_error.h"
#include "imaging/reading_test_support.h"
#include "imaging/test_images.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <atomic>
#include <cmath>
#include <thread>

using namespace quillory;
using quillory::testing::fixture;
using quillory::testing::plainImage;
using quillory::testing::readPng;
using quillory::testing::ScriptedReader;
using quillory::testing::words;
using quillory::testing::wordsInOrder;

namespace {

// Subsampling stays -1 and the size stays 0 when the header cannot be read. rgb is left empty when
// decoding fails, so tests that need pixels assert it is non-empty.
struct Decoded {
    int width = 0, height = 0, subsampling = -1;
    std::vector<std::uint8_t> rgb;
};

// Reads the header first to size a packed RGB buffer of width * height * 3 bytes, then
// decompresses into it. A pitch of 0 lets turbojpeg use width * 3. The handle is destroyed on
// every path.
Decoded decode(const std::vector<std::uint8_t>& jpeg) {
    Decoded d;
    tjhandle handle = tjInitDecompress();
    int colourspace = 0;
    if (tjDecompressHeader3(handle, jpeg.data(), jpeg.size(), &d.width, &d.height, &d.subsampling, &colourspace) == 0) {
        d.rgb.resize(static_cast<std::size_t>(d.width) * d.height * 3);
        if (tjDecompress2(handle, jpeg.data(), jpeg.size(), d.rgb.data(), d.width, 0, d.height, TJPF_RGB, 0) != 0) {
            d.rgb.clear();
        }
    }
    tjDestroy(handle);
    return d;
}

// Counts its calls and answers with a fixed text, or fails.
class FakeRecognizer : public TextRecognizer {
public:
    // When it fails, it still counts the call and records the thread and image first, so a failing
    // recognition is visible afterwards. calls is atomic because process runs recognition off the
    // caller's thread.
    explicit FakeRecognizer(std::string answer, bool fails = false) : answer_(std::move(answer)), fails_(fails) {}
    std::string recognize(const ImageView& image) override {
        ++calls;
        thread = std::this_thread::get_id();
        sawValidImage = image.isValid();
        if (fails_) throw std::runtime_error("recognition failed");
        return answer_;
    }
    std::atomic<int> calls{0};
    std::thread::id thread;
    bool sawValidImage = false;

private:
    std::string answer_;
    bool fails_;
};

// Splits on '\n' and keeps empty pieces. For "a\nb" the first find gives 1 and pushes "a", the
// next gives npos and pushes "b". A trailing newline would add a final "" and an empty text gives
// {""}, so the expected list also shows there is no blank line.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::size_t start = 0;
    for (;;) {
        const auto end = text.find('\n', start);
        result.push_back(text.substr(start, end - start));
        if (end == std::string::npos) return result;
        start = end + 1;
    }
}

}  // namespace

TEST(ImageProcessor, ReadsTheLinesOfAFixture) {
    const auto image = readPng(fixture("three-lines.png"));
    const std::string text = ImageProcessor::recognize(image->view(), false, std::vector<std::string>{"eng"});
    // Tesseract splits these lines into two blocks; the empty line between them is dropped.
    EXPECT_EQ(lines(text), (std::vector<std::string>{"Quarterly budget review", "Meeting notes for Tuesday",
                                                     "Invoice number 4821 paid"}));
    // Exactly two newlines: no trailing newline and no kept blank line between the blocks.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
}

TEST(ImageProcessor, ReadsTurkishLettersWithTurkishData) {
    const auto image = readPng(fixture("turkish.png"));
    TesseractRecognizer recognizer(std::vector<std::string>{"eng", "tur"});
    const std::string text = recognizer.recognize(image->view());
    for (const char* word : {"Günaydın", "İstanbul", "çağrı", "şöyle", "değil"}) {
        EXPECT_THAT(text, ::testing::HasSubstr(word));
    }
}

// Light text on a dark ground (a real screen with its levels turned over) is read as the
// screen itself; a screen of both (a dark terminal beside a light one) keeps the words of
// both halves, the light half read line by line inverted by the engine itself, with a few
// more misread words.
TEST(ImageProcessor, ReadsDarkAndMixedScreensAsLightOnes) {
    const auto light = readPng(fixture("screens/light-before.png"));
    auto dark = std::make_shared<ScreenImage>(*light);
    // Every byte is turned over, so dark text becomes light and light ground becomes dark.
    for (std::uint8_t& level : dark->pixels) level = static_cast<std::uint8_t>(255 - level);
    auto mixed = std::make_shared<ScreenImage>(*dark);
    // For each row, copies 960 pixels (4 bytes each) from column 960 onward back from the light
    // picture, so the left half stays dark and the right half is light.
    for (int y = 0; y < mixed->height; ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * mixed->stride;
        std::copy_n(&light->pixels[row + 960 * 4], 960 * 4, &mixed->pixels[row + 960 * 4]);
    }
    TesseractRecognizer recognizer(std::vector<std::string>{"eng"});
    const auto expected = words(recognizer.recognize(light->view()));
    struct Case {
        const char* name;
        std::shared_ptr<ScreenImage> image;
        double kept;
    };
    // The dark screen must keep 99 % of the light screen's words in order, and the mixed screen 90
    // %. Extra words beyond the kept ones are bounded by the same missing share.
    for (const Case& c : {Case{"dark", dark, 0.99}, Case{"mixed", mixed, 0.9}}) {
        const auto got = words(recognizer.recognize(c.image->view()));
        const auto common = double(wordsInOrder(expected, got));
        EXPECT_GE(common, c.kept * double(expected.size())) << c.name;
        EXPECT_LE(double(got.size()) - common, (1 - c.kept) * double(expected.size())) << c.name;
    }
}

TEST(ImageProcessor, ProcessesAScreenWithTesseract) {
    ImageProcessor processor;
    const auto result = processor.process(readPng(fixture("three-lines.png")), 0.6).get();
    EXPECT_THAT(result.text, ::testing::HasSubstr("Meeting notes for Tuesday"));
    // The JPEG keeps the fixture's 520-pixel width.
    EXPECT_EQ(decode(result.jpeg).width, 520);
}

TEST(ImageProcessor, ABlankScreenGivesNoTextAndAValidJpeg) {
    ImageProcessor processor(std::make_shared<TesseractRecognizer>(std::vector<std::string>{"eng"}));
    // A white picture: the recognizer finds nothing, and the first decoded byte stays 255.
    const auto result = processor.process(plainImage(640, 400, 255, 255, 255), 0.6).get();
    EXPECT_EQ(result.text, "");
    const Decoded d = decode(result.jpeg);
    EXPECT_EQ(d.width, 640);
    EXPECT_EQ(d.height, 400);
    // The encoder uses 4:2:0 chroma subsampling.
    EXPECT_EQ(d.subsampling, TJSAMP_420);
    ASSERT_FALSE(d.rgb.empty());
    EXPECT_EQ(d.rgb[0], 255);
}

TEST(ImageProcessor, EncodesBlueGreenRedInThatByteOrder) {
    // Red in the BGRA layout: the third byte.
    const auto jpeg = ImageProcessor::encode(plainImage(64, 32, 0, 0, 255)->view(), 0.9);
    const Decoded d = decode(jpeg);
    ASSERT_EQ(d.rgb.size(), 64u * 32 * 3);
    EXPECT_NEAR(d.rgb[0], 255, 3);
    EXPECT_NEAR(d.rgb[1], 0, 3);
    EXPECT_NEAR(d.rgb[2], 0, 3);
}

TEST(ImageProcessor, QualityIsClampedBeforeEncoding) {
    struct Case {
        double given, used;
    };
    // Zero, negatives, NaN and anything under 0.1 become 0.1, while values above 1 and infinity
    // become 1.
    const Case cases[] = {{0, 0.1}, {-3, 0.1}, {NAN, 0.1}, {0.05, 0.1}, {0.6, 0.6}, {1, 1}, {2, 1}, {INFINITY, 1}};
    const auto image = readPng(fixture("three-lines.png"));
    ImageProcessor processor(std::make_shared<FakeRecognizer>(""));
    for (const auto& c : cases) {
        EXPECT_EQ(ImageProcessor::clampedQuality(c.given), c.used) << c.given;
        // The empty given text skips recognition. Byte equality shows that process encodes with
        // the clamped quality and that encoding is repeatable.
        EXPECT_EQ(processor.process(image, c.given, "").get().jpeg, ImageProcessor::encode(image->view(), c.used)) << c.given;
    }
    EXPECT_LT(ImageProcessor::encode(image->view(), 0.1).size(), ImageProcessor::encode(image->view(), 1).size());
}

TEST(ImageProcessor, AGivenTextSkipsRecognition) {
    auto fake = std::make_shared<FakeRecognizer>("read by the recognizer");
    ImageProcessor processor(fake);
    const auto image = plainImage(200, 100, 10, 20, 30);
    // An empty string still counts as a given text; only a missing one starts recognition.
    for (const std::string given : {"kept as it is\n", ""}) {
        const auto result = processor.process(image, 0.6, given).get();
        EXPECT_EQ(result.text, given);
        EXPECT_FALSE(result.jpeg.empty());
    }
    EXPECT_EQ(fake->calls, 0);

    const auto result = processor.process(image, 0.6).get();
    EXPECT_EQ(result.text, "read by the recognizer");
    EXPECT_EQ(fake->calls, 1);
    EXPECT_TRUE(fake->sawValidImage);
    // Recognition ran on a thread other than the test's.
    EXPECT_NE(fake->thread, std::this_thread::get_id());
}

TEST(ImageProcessor, AnEarlierTextIsReadAgainOnlyWhereTheScreenChanged) {
    auto reader = std::make_shared<ScriptedReader>(400, 200);
    reader->lines = {{"first line", {10, 10, 300, 30}}, {"second line", {10, 40, 300, 60}}};
    // The changed place lies inside the second line's box, 10, 40, 300, 60.
    EarlierText earlier{reader->read(reader->view()), {{200, 42, 260, 58}}};
    reader->lines[1].text = "second line, changed";
    reader->reads.clear();
    ImageProcessor processor(reader);
    const auto result = processor.process(reader->screen, 0.6, std::nullopt, earlier).get();
    EXPECT_EQ(result.text, "first line\nsecond line, changed");
    EXPECT_EQ(result.page.text(), result.text);
    ASSERT_EQ(reader->reads.size(), 1u);
    // The second line's box grown by 6 pixels on each side: 10-6, 40-6, 300+6, 60+6.
    EXPECT_EQ(reader->reads[0], (PixelBox{4, 34, 306, 66}));
    EXPECT_FALSE(result.jpeg.empty());

    // A given text still wins: nothing is read.
    reader->reads.clear();
    EXPECT_EQ(processor.process(reader->screen, 0.6, "as before", earlier).get().text, "as before");
    EXPECT_TRUE(reader->reads.empty());
}

TEST(ImageProcessor, FailuresAreReportedAfterBothJobs) {
    auto failing = std::make_shared<FakeRecognizer>("", true);
    ImageProcessor processor(failing);
    // The recognition error, although the picture was encoded.
    EXPECT_THROW(
        {
            try {
                processor.process(plainImage(64, 64, 1, 2, 3), 0.6).get();
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "recognition failed");
                throw;
            }
        },
        std::runtime_error);
    // Both fail: the encoding error wins, and recognition still ran.
    auto broken = std::make_shared<ScreenImage>();
    broken->width = 64;
    broken->height = 64;
    // The stride fits 64 pixels of 4 bytes, but pixels is left empty.
    broken->stride = 256;  // no pixels behind it
    EXPECT_THROW(
        {
            try {
                // Encoding fails with a StoreError, which is thrown in place of the recognizer's
                // runtime_error.
                processor.process(broken, 0.6).get();
            } catch (const StoreError& e) {
                EXPECT_EQ(e.message(), "Could not encode the screenshot.");
                throw;
            }
        },
        StoreError);
    // One call for each process, so recognition also ran when encoding failed.
    EXPECT_EQ(failing->calls, 2);
}

TEST(ImageProcessor, SeveralCallsAtOnce) {
    auto fake = std::make_shared<FakeRecognizer>("text");
    ImageProcessor processor(fake);
    std::vector<std::future<ProcessedImage>> futures;
    // Each width from 120 to 125 is different, so each future's JPEG can be matched to its own
    // picture.
    for (int i = 0; i < 6; ++i) futures.push_back(processor.process(plainImage(120 + i, 80, 50, 60, 70), 0.5));
    for (int i = 0; i < 6; ++i) EXPECT_EQ(decode(futures[i].get().jpeg).width, 120 + i);
    EXPECT_EQ(fake->calls, 6);
}

TEST(RecognitionLanguages, EnglishAndTheLocalesLanguageWhenInstalled) {
    // "osd" is installed but never chosen.
    const std::vector<std::string> debian = {"eng", "osd", "tur"};
    struct Case {
        const char* locale;
        std::vector<std::string> installed;
        std::vector<std::string> chosen;
    };
    // English comes first, then the locale's language when its data is installed. Only installed
    // languages are chosen, so with nothing installed the list is empty. The region can pick the
    // data, as zh_TW picks chi_tra, and a locale without a known language gives English alone.
    const Case cases[] = {
        {"tr_TR.UTF-8", debian, {"eng", "tur"}},
        {"tr_TR", debian, {"eng", "tur"}},
        {"en_GB.UTF-8", debian, {"eng"}},
        {"de_DE.UTF-8", debian, {"eng"}},  // German data not installed: not an error
        {"de_DE@euro", {"deu", "eng"}, {"eng", "deu"}},
        {"C.UTF-8", debian, {"eng"}},
        {"", debian, {"eng"}},
        {"tr_TR.UTF-8", {"tur"}, {"tur"}},
        {"zh_TW.UTF-8", {"chi_sim", "chi_tra", "eng"}, {"eng", "chi_tra"}},
        {"nb_NO.UTF-8", {"eng", "nor"}, {"eng", "nor"}},
        {"fr_FR.UTF-8", {}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RecognitionLanguages::forLocale(c.locale, c.installed), c.chosen) << c.locale;
    }
    // Reads the data installed on this machine, and expects English and Turkish to be there.
    const auto here = RecognitionLanguages::installed();
    EXPECT_THAT(here, ::testing::IsSupersetOf({"eng", "tur"}));
}
