// Exported frames at another size: the size a request gives for a picture,
// the texts that ask for one, and the scaler itself on small pictures whose
// right answer is known.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/files/frame_scaler.h"
#include "frames.h"

namespace ondulix::testing {
namespace {

// Request sizes go through a chain: the parsers turn text into an OutputSize, ResolveOutputSize
// combines that with a picture's size, and OutputSizeFault judges the pixel size that comes out.
// These steps are checked with tables of exact answers, so limits and rounding show up by case. A
// FrameScaler is built for one pair of sizes and then fed pictures. Its results are references to
// a frame it reuses, so each must be examined before the next Scale call.
TEST(OutputSize, KeptAspectAndFactorsRoundToTheNearestPixelAtLeastOne) {
    struct Case {
        OutputSize size;
        int pictureWidth, pictureHeight;
        PixelSize expected;
    };
    // A zero side means "derive it from the aspect": a width of 90 on 45x31 gives 90 * 31 / 45 =
    // 62. With both sides given, the picture's shape plays no part.
    const Case cases[] = {
        {OutputSize::Sides(90, 0), 45, 31, {90, 62}},
        {OutputSize::Sides(0, 16), 45, 31, {23, 16}},          // 23.2
        {OutputSize::Sides(0, 100), 45, 31, {145, 100}},       // 145.16
        {OutputSize::Sides(3, 0), 2, 1, {3, 2}},               // 1.5: halves up
        {OutputSize::Sides(1, 0), 1000, 10, {1, 1}},           // 0.01: at least 1
        {OutputSize::Sides(10, 20), 45, 31, {10, 20}},         // both sides: as given
        {OutputSize::Scale(1, 2), 45, 31, {23, 16}},           // 22.5, 15.5
        {OutputSize::Scale(3, 4), 1920, 1080, {1440, 810}},
        {OutputSize::Scale(1, 1000000), 45, 31, {1, 1}},
        {OutputSize::Scale(16, 1), 16384, 3, {262144, 48}},    // beyond the largest: told by OutputSizeFault
        {OutputSize::Sides(16384, 0), 1, 16384, {16384, 268435456}},
    };
    for (const Case& c : cases) {
        const PixelSize got = ResolveOutputSize(c.size, c.pictureWidth, c.pictureHeight);
        EXPECT_EQ(got, c.expected) << c.size.width << "x" << c.size.height << " * " << c.size.scaleNum << "/"
                                   << c.size.scaleDen << " of " << c.pictureWidth << "x" << c.pictureHeight
                                   << " gave " << got.width << "x" << got.height;
    }
    // The limit itself is accepted, and one pixel more in a single side is enough for a fault.
    EXPECT_FALSE(OutputSizeFault({16384, 16384}));
    EXPECT_FALSE(OutputSizeFault({1, 1}));
    EXPECT_EQ(OutputSizeFault({262144, 48}),
              "The output size 262144 x 48 is beyond the largest frame, 16384 x 16384 pixels");
    EXPECT_TRUE(OutputSizeFault({16, 16385}));
}

TEST(OutputSize, ParsesSidesAndFactors) {
    // A side left out becomes 0 in OutputSize. Either case of the x is taken, and leading zeros
    // don't change the number.
    const std::pair<const char*, OutputSize> sides[] = {
        {"1280x720", OutputSize::Sides(1280, 720)}, {"1280x", OutputSize::Sides(1280, 0)},
        {"x720", OutputSize::Sides(0, 720)},        {"16384X1", OutputSize::Sides(16384, 1)},
        {"007x5", OutputSize::Sides(7, 5)},
    };
    for (const auto& [text, size] : sides) EXPECT_EQ(ParseOutputSides(text), size) << text;
    // A written 0 is refused even though 0 stands for an omitted side inside OutputSize, so
    // "0x720" is not another spelling of "x720". At least one side must be present, and signs,
    // spaces and trailing text fail the whole string.
    for (const char* bad : {"", "x", "0x720", "1280x0", "x0", "16385x", "x16385", "99999x1", "-5x5", "+5x5",
                            "12 80x720", " 1280x720", "1280x720x3", "1280*720", "1280", "axb", "1e3x5", "1.5x2"})
        EXPECT_FALSE(ParseOutputSides(bad)) << '"' << bad << '"';

    // Decimals must compare equal to the fraction in lowest terms: 1.25 is 125/100, which is 5/4.
    const std::pair<const char*, OutputSize> factors[] = {
        {"0.5", OutputSize::Scale(1, 2)},       {".25", OutputSize::Scale(1, 4)},
        {"2", OutputSize::Scale(2, 1)},         {"16", OutputSize::Scale(16, 1)},
        {"16.000000", OutputSize::Scale(16, 1)}, {"0.000001", OutputSize::Scale(1, 1000000)},
        {"1.25", OutputSize::Scale(5, 4)},
    };
    for (const auto& [text, size] : factors) EXPECT_EQ(ParseOutputScale(text), size) << text;
    // The range is above zero up to 16, with at most six decimals. A point needs a digit after it
    // but not before it, so ".25" parses and "2." doesn't.
    for (const char* bad : {"", "0", "0.0", "-1", "+1", "16.000001", "17", "1e2", ".", "2.", "1.2.3", "abc", "50%",
                            "0.0000001", " 1", "1,5"})
        EXPECT_FALSE(ParseOutputScale(bad)) << '"' << bad << '"';
}

TEST(FrameScaler, AUniformPictureStaysUniformAtAnySize) {
    // The three channels differ, so mixing one into another would change the colour.
    const std::uint32_t colour = 10 | 200 << 8 | 77 << 16;
    // The pairs cover growing, shrinking, one side each way (64 to 80, 48 to 30) and ratios that
    // aren't whole, such as 33 to 17.
    const std::pair<PixelSize, PixelSize> sizes[] = {
        {{1, 1}, {7, 5}}, {{64, 48}, {32, 24}}, {{64, 48}, {80, 30}}, {{5, 5}, {1, 1}}, {{33, 21}, {17, 11}}};
    for (const auto& [from, to] : sizes) {
        SCOPED_TRACE(::testing::Message() << from.width << "x" << from.height << " to " << to.width << "x" << to.height);
        FrameScaler scaler(from, to);
        EXPECT_TRUE(SameFrame(scaler.Scale(Plain(from.width, from.height, colour)), Plain(to.width, to.height, colour)));
    }
}

TEST(FrameScaler, HalvingAveragesEachTwoByTwoBlock) {
    const FastDIB noise = NoisePicture(16, 10, 7);
    FrameScaler scaler({16, 10}, {8, 5});
    const FastDIB& half = scaler.Scale(noise);
    // The sizes are asserted first because the loops below index rows and pixels by them.
    ASSERT_EQ(half.Width(), 8);
    ASSERT_EQ(half.Height(), 5);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 8; ++x) {
            for (int c = 0; c < 3; ++c) {
                int sum = 0;
                // Pixels are three bytes wide. For x = 3, y = 1, c = 2 this adds bytes 20 and 23
                // of rows 2 and 3.
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx) sum += noise.Row(2 * y + dy)[3 * (2 * x + dx) + c];
                // Comparing four times the result with the sum avoids rounding the mean here, and
                // allows one level of difference: a sum of 10 accepts 2 or 3.
                EXPECT_LE(std::abs(4 * half.Row(y)[3 * x + c] - sum), 4)
                    << "pixel (" << x << ", " << y << ") channel " << c;
            }
        }
    }
}

TEST(FrameScaler, EnlargesOnePixelAndReusesOneFrame) {
    FrameScaler scaler({1, 1}, {9, 4});
    const FastDIB& a = scaler.Scale(Plain(1, 1, 0x123456));
    // This has to come before the second Scale, which overwrites the frame that a refers to.
    EXPECT_TRUE(SameFrame(a, Plain(9, 4, 0x123456)));
    // Every frame goes to the same buffer: an export holds one scaled frame.
    const FastDIB& b = scaler.Scale(Plain(1, 1, 0xABCDEF));
    EXPECT_EQ(&a, &b);
    EXPECT_TRUE(SameFrame(b, Plain(9, 4, 0xABCDEF)));
    // A picture whose size isn't the one given to the constructor is refused.
    EXPECT_THROW(scaler.Scale(Plain(2, 1, 0)), std::invalid_argument);
}

}  // namespace
}  // namespace ondulix::testing
