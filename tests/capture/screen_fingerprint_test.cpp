#include "core/capture/screen_fingerprint.h"
#include "core/capture/screen_motion.h"

#include <gtest/gtest.h>

#include <functional>

using namespace quillory;

namespace {

struct Bgr {
    std::uint8_t b, g, r;
};

// A picture whose rows carry `padding` extra bytes of noise, as a grab with a wider stride does.
ScreenImage picture(int width, int height, const std::function<Bgr(int, int)>& colour, std::size_t padding = 0) {
    ScreenImage image{width, height, static_cast<std::size_t>(width) * 4 + padding, {}};
    image.pixels.assign(image.stride * height, 0xA5);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Bgr c = colour(x, y);
            std::uint8_t* p = &image.pixels[y * image.stride + x * 4];
            p[0] = c.b;
            p[1] = c.g;
            p[2] = c.r;
            p[3] = static_cast<std::uint8_t>(x * 37 + y);  // undefined in a root grab
        }
    }
    return image;
}

ScreenImage plain(int width, int height, Bgr colour) {
    return picture(width, height, [colour](int, int) { return colour; });
}

Fingerprint levels(std::initializer_list<std::uint8_t> values) { return Fingerprint(values); }

}  // namespace

TEST(ScreenFingerprint, SizeAndImageValidity) {
    const ScreenImage image = plain(64, 40, {10, 20, 30});
    EXPECT_FALSE(ScreenFingerprint::make(image.view(), 0));
    EXPECT_FALSE(ScreenFingerprint::make(image.view(), -3));
    EXPECT_FALSE(ScreenFingerprint::make(ImageView{}, 192));
    EXPECT_FALSE(ScreenFingerprint::make(ImageView{image.pixels.data(), 64, 40, 64 * 4 - 1}, 8));
    const auto full = ScreenFingerprint::make(image.view(), 192);
    ASSERT_TRUE(full);
    EXPECT_EQ(full->size(), 36864u);
}

TEST(ScreenFingerprint, LumaOfPlainColours) {
    struct Case {
        Bgr colour;
        std::uint8_t grey;
    };
    const Case cases[] = {
        {{0, 0, 0}, 0},       {{255, 255, 255}, 255}, {{0, 0, 255}, 76},  // red
        {{0, 255, 0}, 150},   {{255, 0, 0}, 29},      {{40, 200, 120}, 158},
    };
    for (const auto& c : cases) {
        const auto print = ScreenFingerprint::make(plain(50, 30, c.colour).view(), 7);
        ASSERT_TRUE(print);
        EXPECT_EQ(*print, Fingerprint(49, c.grey)) << int(c.colour.b) << "," << int(c.colour.g) << "," << int(c.colour.r);
    }
}

TEST(ScreenFingerprint, CellsAverageTheAreaTheyCover) {
    // A 4x2 checkerboard of 2x2 squares (black, white / white, black) into 2x1 cells.
    const auto board = picture(4, 2, [](int x, int) { return x < 2 ? Bgr{0, 0, 0} : Bgr{255, 255, 255}; });
    EXPECT_EQ(ScreenFingerprint::make(board.view(), 2), levels({0, 255, 0, 255}));
    const auto mixed = picture(4, 4, [](int x, int y) { return (x + y) % 2 ? Bgr{255, 255, 255} : Bgr{0, 0, 0}; });
    EXPECT_EQ(ScreenFingerprint::make(mixed.view(), 1), levels({128}));
    // Three columns into two cells: the first cell holds column 0, the second columns 1 and 2.
    const auto ramp = picture(3, 1, [](int x, int) {
        const std::uint8_t v[] = {30, 100, 201};
        return Bgr{v[x], v[x], v[x]};
    });
    EXPECT_EQ(ScreenFingerprint::make(ramp.view(), 2), levels({30, 151, 30, 151}));
    // Bands taller than a 16-bit column sum can hold.
    EXPECT_EQ(ScreenFingerprint::make(plain(3, 700, {255, 255, 255}).view(), 1), levels({255}));
    const auto stripes = picture(2, 1000, [](int, int y) { return y < 600 ? Bgr{250, 250, 250} : Bgr{0, 0, 0}; });
    EXPECT_EQ(ScreenFingerprint::make(stripes.view(), 1), levels({150}));
    // A picture smaller than the square is spread over it.
    const auto tiny = picture(2, 1, [](int x, int) { return x ? Bgr{255, 255, 255} : Bgr{0, 0, 0}; });
    EXPECT_EQ(ScreenFingerprint::make(tiny.view(), 4),
              levels({0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255}));
}

TEST(ScreenFingerprint, IgnoresStridePaddingAndTheFourthByte) {
    auto colour = [](int x, int y) { return Bgr{std::uint8_t(x * 3), std::uint8_t(y * 5), std::uint8_t(x ^ y)}; };
    const auto tight = picture(80, 48, colour);
    const auto padded = picture(80, 48, colour, 36);
    EXPECT_EQ(ScreenFingerprint::make(tight.view(), 12), ScreenFingerprint::make(padded.view(), 12));
}

TEST(ScreenFingerprint, ChangedAndMoved) {
    const std::optional<Fingerprint> a = levels({100, 100, 100, 100});
    struct Case {
        const char* what;
        std::optional<Fingerprint> from, to;
        std::int64_t moved;
    };
    const Case cases[] = {
        {"itself", a, a, 0},
        {"within the tolerance", a, levels({102, 98, 100, 101}), 0},
        {"one cell past it", a, levels({103, 100, 100, 100}), 1},
        {"two cells past it", a, levels({97, 100, 0, 100}), 2},
        {"other size", a, levels({100, 100}), ScreenFingerprint::notComparable},
        {"none before", std::nullopt, a, ScreenFingerprint::notComparable},
        {"none after", a, std::nullopt, ScreenFingerprint::notComparable},
        {"both empty", Fingerprint{}, Fingerprint{}, ScreenFingerprint::notComparable},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ScreenFingerprint::moved(c.from, c.to, 2), c.moved) << c.what;
        EXPECT_EQ(ScreenFingerprint::changed(c.from, c.to, 2), c.moved != 0) << c.what;
    }
    const auto big1 = ScreenFingerprint::make(plain(200, 100, {1, 2, 3}).view(), 192);
    const auto big2 = ScreenFingerprint::make(plain(200, 100, {1, 2, 3}).view(), 96);
    EXPECT_EQ(ScreenFingerprint::moved(big1, big2, 2), ScreenFingerprint::notComparable);
    EXPECT_TRUE(ScreenFingerprint::changed(big1, big2, 2));
}

namespace {

// A fingerprint of `cells` cells at level 100, with the listed cells at 200.
std::optional<Fingerprint> lit(std::size_t cells, std::initializer_list<std::size_t> on) {
    Fingerprint f(cells, 100);
    for (const auto i : on) f[i] = 200;
    return f;
}

}  // namespace

TEST(ScreenMotion, LearnsOnlyFromSmallChanges) {
    const auto still = lit(64, {});
    ScreenMotion motion;
    motion.observe(still, lit(64, {0}), 2);
    const ScreenMotion learnt = motion;
    EXPECT_NE(learnt, ScreenMotion());

    motion.observe(still, lit(64, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}), 2);  // 13 cells: a real change
    EXPECT_EQ(motion, learnt);
    motion.observe(still, still, 2);  // nothing moved: no decay
    EXPECT_EQ(motion, learnt);
    motion.observe(still, lit(65, {0}), 2);  // not comparable
    EXPECT_EQ(motion, learnt);
    motion.observe(still, lit(64, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}), 2);  // 12 cells: learns
    EXPECT_NE(motion, learnt);
}

TEST(ScreenMotion, FlickeringCellsStopCountingUntilTheySettle) {
    const auto still = lit(16, {});
    const auto blink = lit(16, {3});
    ScreenMotion motion;
    for (int i = 0; i < 2; ++i) motion.observe(still, blink, 2);
    EXPECT_EQ(motion.restless(), 0);
    EXPECT_EQ(motion.novel(still, blink, 2), 1);
    motion.observe(blink, still, 2);  // third sighting in a row
    EXPECT_EQ(motion.restless(), 1);
    EXPECT_EQ(motion.novel(still, blink, 2), 0);
    EXPECT_EQ(motion.novel(still, lit(16, {3, 9}), 2), 1);

    motion.observe(still, lit(16, {9}), 2);  // cell 3 stays still while another changes
    EXPECT_EQ(motion.restless(), 0);
    EXPECT_EQ(motion.novel(still, blink, 2), 1);
}

TEST(ScreenMotion, NovelWithoutLearningIsMoved) {
    const auto a = lit(16, {});
    const auto b = lit(16, {2, 5});
    ScreenMotion motion;
    for (int i = 0; i < 3; ++i) motion.observe(a, b, 2);
    EXPECT_EQ(motion.novel(a, b, 2), 0);
    motion.forget();
    EXPECT_EQ(motion, ScreenMotion());
    EXPECT_EQ(motion.novel(a, b, 2), ScreenFingerprint::moved(a, b, 2));
    EXPECT_EQ(motion.novel(a, lit(8, {}), 2), ScreenFingerprint::notComparable);
    EXPECT_EQ(motion.novel(std::nullopt, b, 2), ScreenFingerprint::notComparable);
    // Sightings of a smaller fingerprint cover only its cells: the rest count as new.
    for (int i = 0; i < 3; ++i) motion.observe(lit(4, {}), lit(4, {2}), 2);
    EXPECT_EQ(motion.novel(a, b, 2), 1);
}
