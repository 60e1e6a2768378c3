// The motion mask's blend against its definition, worked values and a
// reference in real arithmetic; the mask's resample against the picture
// resample it shares its arithmetic with.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "effects/mask_blend.h"
#include "effects/resampled_copy.h"
#include "effects/row_workers.h"
#include "frames.h"

namespace ondulix {
namespace {

using namespace testing;

// base + (moved - base) * m / 255 to the nearest whole number, in real
// arithmetic: the formula the integer definition rounds.
int RealBlend(int base, int moved, int m) {
    return static_cast<int>(std::lround(base + (moved - base) * (m / 255.0)));
}

TEST(MaskBlend, DivideBy255IsExactOverItsRange) {
    for (std::uint32_t x = 0; x <= fx::kDivideBy255Limit; ++x) ASSERT_EQ(fx::DivideBy255(x), x / 255) << x;
    EXPECT_NE(fx::DivideBy255(fx::kDivideBy255Limit + 1), (fx::kDivideBy255Limit + 1) / 255);
    EXPECT_LE(255u * 255u + 127u, fx::kDivideBy255Limit);
}

TEST(MaskBlend, WorkedValues) {
    struct Case {
        int base, moved, m, out;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {10, 200, 0, 10},    {255, 0, 0, 255},    {10, 200, 255, 200}, {255, 0, 255, 0},
        {0, 255, 1, 1},      {255, 0, 1, 254},    {100, 227, 1, 100},  {100, 228, 1, 101},
        {0, 255, 127, 127},  {255, 0, 127, 128},  {0, 1, 127, 0},      {0, 2, 127, 1},
        {0, 255, 128, 128},  {255, 0, 128, 127},  {0, 1, 128, 1},      {1, 0, 128, 0},
        {0, 255, 254, 254},  {255, 0, 254, 1},    {0, 1, 254, 1},      {77, 77, 93, 77},
    };
    // clang-format on
    for (const Case& c : cases) {
        const auto b = static_cast<std::uint8_t>(c.base);
        const auto d = static_cast<std::uint8_t>(c.moved);
        const auto m = static_cast<std::uint8_t>(c.m);
        EXPECT_EQ(fx::BlendChannel(b, d, m), c.out) << c.base << " " << c.moved << " " << c.m;
        std::uint8_t row = d;
        fx::BlendRow(&b, &row, &m, 1);
        EXPECT_EQ(row, c.out) << c.base << " " << c.moved << " " << c.m;
    }
}

// Every base, moved and mask level: the definition is the real formula
// rounded, and the row blend (vector and scalar parts) is the definition.
TEST(MaskBlend, EveryValueMatchesTheReference) {
    std::vector<std::uint8_t> base(65536), moved(65536), levels(65536);
    for (int m = 0; m < 256; ++m) {
        for (int i = 0; i < 65536; ++i) {
            base[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i & 0xFF);
            moved[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i >> 8);
            levels[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(m);
        }
        // Offset by 5 bytes and 5 short, so that the vector loop starts
        // unaligned and leaves a tail to the scalar one.
        fx::BlendRow(base.data() + 5, moved.data() + 5, levels.data() + 5, 65536 - 10);
        for (int i = 0; i < 65536; ++i) {
            const int b = i & 0xFF;
            const int d = i >> 8;
            const std::uint8_t expected = fx::BlendChannel(static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(d),
                                                           static_cast<std::uint8_t>(m));
            ASSERT_EQ(expected, RealBlend(b, d, m)) << b << " " << d << " " << m;
            const bool blended = i >= 5 && i < 65536 - 5;
            ASSERT_EQ(moved[static_cast<std::size_t>(i)], blended ? expected : d) << b << " " << d << " " << m;
        }
    }
}

TEST(MaskBlend, RandomRowsOfEveryLength) {
    std::mt19937 random(20);
    for (std::size_t count = 0; count < 70; ++count) {
        std::vector<std::uint8_t> base(count), moved(count), levels(count);
        for (std::size_t i = 0; i < count; ++i) {
            base[i] = static_cast<std::uint8_t>(random());
            moved[i] = static_cast<std::uint8_t>(random());
            levels[i] = static_cast<std::uint8_t>(random());
        }
        std::vector<std::uint8_t> out = moved;
        fx::BlendRow(base.data(), out.data(), levels.data(), count);
        for (std::size_t i = 0; i < count; ++i)
            ASSERT_EQ(out[i], fx::BlendChannel(base[i], moved[i], levels[i])) << count << " " << i;
    }
}

// The pixel blend's paths the processor has, slowest first.
std::vector<fx::BlendPath> PixelPaths() {
    std::vector<fx::BlendPath> paths;
    for (const fx::BlendPath path : {fx::BlendPath::kScalar, fx::BlendPath::kSsse3, fx::BlendPath::kAvx2}) {
        if (path <= fx::ProcessorBlendPath()) paths.push_back(path);
    }
    return paths;
}

// Every base, moved and mask level through every pixel path, each level
// spread over the three channels of its pixel.
TEST(MaskBlend, EveryValueByEveryPixelPath) {
    const std::size_t pixels = 65536 / 3 + 1;
    std::vector<std::uint8_t> base(3 * pixels), moved(3 * pixels), levels(pixels);
    for (std::size_t i = 0; i < 3 * pixels; ++i) {
        base[i] = static_cast<std::uint8_t>(i & 0xFF);
        moved[i] = static_cast<std::uint8_t>(i >> 8);
    }
    for (const fx::BlendPath path : PixelPaths()) {
        for (int m = 0; m < 256; ++m) {
            std::fill(levels.begin(), levels.end(), static_cast<std::uint8_t>(m));
            std::vector<std::uint8_t> out = moved;
            fx::BlendPixelsBy(path, base.data(), out.data(), levels.data(), pixels);
            for (std::size_t i = 0; i < 3 * pixels; ++i) {
                ASSERT_EQ(out[i], fx::BlendChannel(base[i], moved[i], static_cast<std::uint8_t>(m)))
                    << "path " << static_cast<int>(path) << ": " << int{base[i]} << " " << int{moved[i]} << " " << m;
            }
        }
    }
}

// A level a pixel, spread over its three channels: every width up to 100
// pixels through every path, so that the 32- and 16-pixel vector steps and the
// scalar tail each start and end everywhere they can, and a level shuffled to
// the wrong channel shows.
TEST(MaskBlend, PixelRowsOfEveryWidth) {
    std::mt19937 random(21);
    for (const fx::BlendPath path : PixelPaths()) {
        for (std::size_t count = 0; count <= 100; ++count) {
            std::vector<std::uint8_t> base(3 * count), moved(3 * count), levels(count);
            for (std::uint8_t& b : base) b = static_cast<std::uint8_t>(random());
            for (std::uint8_t& d : moved) d = static_cast<std::uint8_t>(random());
            for (std::uint8_t& m : levels) m = static_cast<std::uint8_t>(random());
            // A byte past the row, which must stay.
            std::vector<std::uint8_t> out = moved;
            out.push_back(99);
            fx::BlendPixelsBy(path, base.data(), out.data(), levels.data(), count);
            for (std::size_t i = 0; i < 3 * count; ++i) {
                ASSERT_EQ(out[i], fx::BlendChannel(base[i], moved[i], levels[i / 3]))
                    << "path " << static_cast<int>(path) << ", " << count << " pixels, byte " << i;
            }
            ASSERT_EQ(out.back(), 99) << count;
        }
    }
}

GreyPicture NoiseMask(int w, int h, std::uint32_t seed) {
    GreyPicture mask(w, h);
    std::mt19937 random(seed);
    for (std::uint8_t& level : mask.Levels()) level = static_cast<std::uint8_t>(random());
    return mask;
}

FastDIB GreyAsPicture(const GreyPicture& grey) {
    FastDIB picture(grey.Width(), grey.Height());
    for (int y = 0; y < grey.Height(); ++y) {
        for (int x = 0; x < grey.Width(); ++x) picture.WritePixel(y, x, std::uint32_t{grey.At(y, x)} * 0x010101u);
    }
    return picture;
}

// The mask resamples as a grey picture of three equal channels would.
TEST(MaskResample, IsThePictureResampleOfOneChannel) {
    struct Sizes {
        int w, h, toW, toH;
    };
    const std::vector<Sizes> sizes = {{2, 2, 4, 2}, {7, 5, 13, 11}, {13, 11, 7, 5},  {64, 48, 257, 3},
                                      {5, 7, 640, 480}, {301, 77, 2, 2}, {40, 30, 40, 31}};
    for (const Sizes& s : sizes) {
        const GreyPicture mask = NoiseMask(s.w, s.h, static_cast<std::uint32_t>(s.w * 1000 + s.h));
        const GreyPicture sized = fx::ResampledGrey(mask, s.toW, s.toH);
        const FastDIB expected = fx::ResampledCopy(GreyAsPicture(mask), s.toW, s.toH);
        ASSERT_EQ(sized.Width(), s.toW);
        ASSERT_EQ(sized.Height(), s.toH);
        for (int y = 0; y < s.toH; ++y) {
            for (int x = 0; x < s.toW; ++x)
                ASSERT_EQ(sized.At(y, x), expected.ReadPixel(y, x).green) << s.w << "x" << s.h << " at " << x << "," << y;
        }
    }
}

// A side of one pixel, which the picture resample cannot scale, is the same
// level all along: a 1 x 1 mask fills any size, a column spreads sideways.
TEST(MaskResample, SidesOfOnePixel) {
    EXPECT_EQ(fx::ResampledGrey(GreyPicture(1, 1, 77), 5, 3), GreyPicture(5, 3, 77));
    GreyPicture column(1, 2);
    column.Set(0, 0, 0);
    column.Set(1, 0, 255);
    // The new rows sample the old ones at 0, 1/3 and 2/3 of the way down.
    const GreyPicture wide = fx::ResampledGrey(column, 4, 3);
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(wide.At(0, x), 0);
        EXPECT_EQ(wide.At(1, x), 85);
        EXPECT_EQ(wide.At(2, x), 170);
    }
    EXPECT_EQ(fx::ResampledGrey(column, 1, 2), column);
    EXPECT_TRUE(fx::ResampledGrey(column, 0, 7).Empty());
}

TEST(FrameMask, RowKindsAndAllMoving) {
    GreyPicture mask(4, 3, 255);
    EXPECT_TRUE(fx::FrameMask(mask, 4, 3).AllMoving());
    EXPECT_TRUE(fx::FrameMask(mask, 9, 7).AllMoving());
    for (int x = 0; x < 4; ++x) mask.Set(0, x, 0);
    mask.Set(2, 1, 254);
    const fx::FrameMask sized(mask, 4, 3);
    EXPECT_FALSE(sized.AllMoving());
    EXPECT_EQ(sized.Kind(0), fx::FrameMask::RowKind::Still);
    EXPECT_EQ(sized.Kind(1), fx::FrameMask::RowKind::Moving);
    EXPECT_EQ(sized.Kind(2), fx::FrameMask::RowKind::Mixed);
    // One level a pixel.
    EXPECT_EQ(sized.RowLength(), 4u);
    EXPECT_EQ(std::vector<int>(sized.Row(2), sized.Row(2) + 4), (std::vector<int>{255, 254, 255, 255}));
}

// The whole frame, over any number of threads, is the definition pixel by
// pixel; row padding is left alone. Sizes from one pixel up, widths on and off
// the vector steps, fewer rows than threads.
TEST(BlendMasked, EveryPixelByTheDefinition) {
    struct Size {
        int w, h;
    };
    const std::vector<Size> sizes = {{37, 23}, {1, 1}, {1, 9}, {9, 1}, {2, 2}, {32, 3}, {49, 7}, {100, 40}};
    for (const Size& size : sizes) {
        const int w = size.w;
        const int h = size.h;
        const FastDIB base = NoisePicture(w, h, 1);
        const FastDIB moved = NoisePicture(w, h, 2);
        GreyPicture mask = NoiseMask(w, h, 3);
        // A still row and a moving one where there are enough rows.
        if (h > 5) {
            for (int x = 0; x < w; ++x) mask.Set(4, x, 0);
            for (int x = 0; x < w; ++x) mask.Set(5, x, 255);
        }
        const fx::FrameMask sized(mask, w, h);
        for (int threads : {1, 2, 3}) {
            RowWorkers workers(threads);
            FastDIB frame = Copy(moved);
            fx::BlendMasked(base, frame, sized, &workers);
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    const Bgr b = base.ReadPixel(y, x);
                    const Bgr d = moved.ReadPixel(y, x);
                    const Bgr out = frame.ReadPixel(y, x);
                    const std::uint8_t m = mask.At(y, x);
                    SCOPED_TRACE(::testing::Message() << w << "x" << h << ", " << threads << " threads, at " << x
                                                      << "," << y);
                    ASSERT_EQ(out.blue, fx::BlendChannel(b.blue, d.blue, m));
                    ASSERT_EQ(out.green, fx::BlendChannel(b.green, d.green, m));
                    ASSERT_EQ(out.red, fx::BlendChannel(b.red, d.red, m));
                }
                for (int i = 3 * w; i < frame.RowBytes(); ++i) ASSERT_EQ(frame.Row(y)[i], 0);
            }
        }
    }
}

}  // namespace
}  // namespace ondulix
