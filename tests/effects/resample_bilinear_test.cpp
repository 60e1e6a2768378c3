// ResampleBilinear against its literal definition, its worked example and its
// failures.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "effects/effects.h"
#include "frames.h"
#include "reference_waves.h"

namespace ondulix {
namespace {

using namespace testing;
namespace reference = waves_reference;

// Checks the fast bilinear resize against the slow reference loops and against numbers worked out
// by hand. A source picture is copied, resized in place, then judged by its pixels and by the
// outcome text of the call. The comparison helper runs both versions on separate copies of one
// picture, and the size tables of several tests feed it. Each test builds its own pictures, so the
// tests can run in any order.
struct Size {
    int width;
    int height;
};

::testing::AssertionResult MatchesReference(const FastDIB& picture, Size to) {
    FastDIB fast = Copy(picture);
    FastDIB slow = Copy(picture);
    const std::string fastOutcome = Outcome([&] { ResampleBilinear(fast, to.width, to.height); });
    const std::string slowOutcome = Outcome([&] { reference::ResampleBilinear(slow, to.width, to.height); });
    // Outcomes come first because two calls that throw different errors can both leave the picture
    // untouched, and the frames alone would then match.
    if (fastOutcome != slowOutcome) {
        return ::testing::AssertionFailure() << "threw \"" << fastOutcome << "\", expected \"" << slowOutcome << "\"";
    }
    return SameFrame(fast, slow) << " (" << picture.Width() << "x" << picture.Height() << " to " << to.width << "x"
                                 << to.height << ")";
}

// A 2 x 2 picture with `left` in the left column and `right` in the right one,
// green channel only, resampled to 4 x 2 (sx = 4: fx = 0, 0.25, 0.5, 0.75).
std::vector<int> WorkedExample(std::uint8_t left, std::uint8_t right) {
    FastDIB picture(2, 2);
    for (int y = 0; y < 2; ++y) {
        picture.WritePixel(y, 0, std::uint32_t{left} << 8);
        picture.WritePixel(y, 1, std::uint32_t{right} << 8);
    }
    ResampleBilinear(picture, 4, 2);
    std::vector<int> greens;
    // The factor for rows is 2 / 1 = 2, so row 1 samples at 0.5 and blends two equal source rows.
    // Both output rows therefore hold the same four values.
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x) {
            const Bgr p = picture.ReadPixel(y, x);
            EXPECT_EQ(p.blue, 0);
            EXPECT_EQ(p.red, 0);
            greens.push_back(p.green);
        }
    }
    return greens;
}

TEST(ResampleBilinear, WorkedExample) {
    // 255 * 0.25 = 63.75 gives 64, 127.5 goes to the even 128, and 191.25 gives 191.
    EXPECT_EQ(WorkedExample(0, 255), (std::vector<int>{0, 64, 128, 191, 0, 64, 128, 191}));
    // 0.5 rounds to even.
    EXPECT_EQ(WorkedExample(0, 1), (std::vector<int>{0, 0, 0, 1, 0, 0, 0, 1}));
}

TEST(ResampleBilinear, SameSizeChangesNothing) {
    const FastDIB picture = NoisePicture(7, 5, 1);
    FastDIB buffer = Copy(picture);
    const std::uint8_t* bits = buffer.Bits();
    ResampleBilinear(buffer, 7, 5);
    EXPECT_TRUE(SameFrame(buffer, picture));
    // An equal pointer shows that the call kept the pixel storage as well as the pixels.
    EXPECT_EQ(buffer.Bits(), bits);
}

// Pairs of sizes: up, down, one side only (the other is still blended, with the
// factor n / (n - 1)), extreme ratios, odd sizes.
TEST(ResampleBilinear, MatchesTheDefinition) {
    // In 5 x 4 to 9 x 4 the height factor is 4 / 3, so output row 1 samples at 0.75, between two
    // source rows, although the height stays 4.
    const std::vector<std::pair<Size, Size>> pairs = {
        {{2, 2}, {4, 2}},         {{2, 2}, {1, 1}},     {{2, 2}, {3, 3}},     {{5, 4}, {5, 6}},
        {{5, 4}, {9, 4}},         {{7, 5}, {13, 11}},   {{13, 11}, {7, 5}},   {{3, 3}, {100, 1}},
        {{3, 3}, {1, 100}},       {{2, 9}, {2, 10}},    {{64, 48}, {257, 3}}, {{40, 30}, {17, 23}},
        {{258, 258}, {257, 259}}, {{5, 7}, {640, 480}}, {{31, 17}, {31, 18}}, {{301, 77}, {2, 2}},
        {{2, 3}, {333, 222}},
    };
    std::uint32_t seed = 40;
    for (const auto& [from, to] : pairs) {
        // The seed rises before each use, which gives every pair its own repeatable noise.
        EXPECT_TRUE(MatchesReference(NoisePicture(from.width, from.height, ++seed), to));
    }
}

struct Failure {
    Size from;
    Size to;
    const char* message;
};

TEST(ResampleBilinear, FailsBeforeChangingTheBuffer) {
    // A source side of 1 makes the divisor n - 1 zero: 3 / 0 is a division by zero, 0 / 0 an
    // invalid operation. An empty source divides by -1 without a fault, so its error comes from a
    // separate check.
    const std::vector<Failure> failures = {
        {{1, 5}, {3, 5}, kDivisionByZero},   {{5, 1}, {5, 3}, kDivisionByZero},
        {{1, 1}, {2, 2}, kDivisionByZero},   {{1, 5}, {0, 5}, kInvalidOperation},  // 0 / 0
        {{5, 1}, {5, 0}, kInvalidOperation}, {{1, 1}, {0, 0}, kInvalidOperation},
        {{0, 0}, {3, 2}, kInvalidOperation},  // an empty picture has nothing to sample
    };
    for (const Failure& f : failures) {
        const FastDIB picture = Picture(f.from.width, f.from.height);
        FastDIB buffer = Copy(picture);
        EXPECT_EQ(Outcome([&] { ResampleBilinear(buffer, f.to.width, f.to.height); }), f.message)
            << f.from.width << "x" << f.from.height << " to " << f.to.width << "x" << f.to.height;
        EXPECT_TRUE(SameFrame(buffer, picture));
        EXPECT_TRUE(MatchesReference(picture, f.to));
    }
}

TEST(ResampleBilinear, NegativeSizeIsRefused) {
    const FastDIB picture = Picture(4, 3);
    FastDIB buffer = Copy(picture);
    // Here the exception type is checked, not an effect error text.
    EXPECT_THROW(ResampleBilinear(buffer, -1, 3), std::length_error);
    EXPECT_TRUE(SameFrame(buffer, picture));
}

// A side of 0 makes a picture without pixels; from an empty picture, only that.
TEST(ResampleBilinear, ZeroSizes) {
    const std::vector<std::pair<Size, Size>> pairs = {{{3, 3}, {0, 0}}, {{3, 3}, {0, 5}}, {{3, 3}, {5, 0}},
                                                      {{0, 0}, {0, 0}}, {{0, 0}, {0, 5}}, {{0, 0}, {4, 0}}};
    for (const auto& [from, to] : pairs) {
        FastDIB buffer = Picture(from.width, from.height);
        // The init-capture is needed because C++17 does not let a lambda capture a structured
        // binding by name.
        EXPECT_EQ(Outcome([&, &to = to] { ResampleBilinear(buffer, to.width, to.height); }), kReturned);
        // Both sides must end at 0, even when 0 x 5 or 5 x 0 was asked for.
        EXPECT_EQ(buffer.Width(), 0);
        EXPECT_EQ(buffer.Height(), 0);
        EXPECT_TRUE(MatchesReference(Picture(from.width, from.height), to));
    }
}

}  // namespace
}  // namespace ondulix
