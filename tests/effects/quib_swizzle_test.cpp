// QuibSwizzle: the comb of the worked example, the four-fold mirror picture at
// half size, and agreement to the bit with the literal steps of
// reference_effects.h (a picture twice the size, halved by FastDIB::StretchTo).
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "effects/effects.h"
#include "frames.h"
#include "reference_effects.h"

namespace ondulix {
namespace {

using namespace testing;

// Builds the expected result the long way: the frame with every column x turned
// down by shifts[x], its four images as the quarters of a picture twice the size,
// and that picture halved keeping the top-left pixel of every 2 x 2 block.
FastDIB Folded(const FastDIB& in, const std::vector<int>& shifts) {
    const int w = in.Width();
    const int h = in.Height();
    FastDIB combed(w, h);
    for (int x = 0; x < w; ++x) {
        for (int y = 0; y < h; ++y) {
            const int r = ((y + shifts[static_cast<std::size_t>(x)]) % h + h) % h;
            std::memcpy(combed.Row(r) + 3 * x, in.Row(y) + 3 * x, 3);
        }
    }
    FastDIB twice(2 * w, 2 * h);
    for (int y = 0; y < 2 * h; ++y) {
        for (int x = 0; x < 2 * w; ++x) {
            const int sy = y < h ? y : 2 * h - 1 - y;  // lower half upside down
            const int sx = x < w ? x : 2 * w - 1 - x;  // right half mirrored
            std::memcpy(twice.Row(y) + 3 * x, combed.Row(sy) + 3 * sx, 3);
        }
    }
    FastDIB out(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) std::memcpy(out.Row(y) + 3 * x, twice.Row(2 * y) + 6 * x, 3);
    }
    return out;
}

TEST(QuibSwizzleTest, WorkedExampleCombsEightColumns) {
    // W = 8, amount 10: seven half-waves, neighbouring columns moving apart.
    const std::vector<int> shifts = {0, 4, -7, 9, -10, 9, -7, 4};
    const FastDIB before = Picture(8, 24);

    FastDIB combed = Copy(before);
    SineWaveUpDown(combed, 10, 7.0f);
    for (int x = 0; x < 8; ++x) {
        for (int y = 0; y < 24; ++y) {
            const int from = ((y - shifts[static_cast<std::size_t>(x)]) % 24 + 24) % 24;
            ASSERT_EQ(combed.ReadPixel(y, x), before.ReadPixel(from, x)) << "row " << y << " column " << x;
        }
    }

    FastDIB frame = Copy(before);
    QuibSwizzle(frame, 10);
    EXPECT_TRUE(SameFrame(frame, Folded(before, shifts)));
}

TEST(QuibSwizzleTest, FoldsEvenWithoutAComb) {
    struct Case {
        int w, h;
        std::int32_t amount;
    };
    // Amount 0; a single column, which gets no half-waves; odd sizes both ways.
    for (const Case c : {Case{5, 3, 0}, Case{1, 5, 1000}, Case{1, 1, kMax}, Case{6, 7, 0}}) {
        SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " amount " << c.amount);
        const FastDIB before = Picture(c.w, c.h);
        FastDIB frame = Copy(before);
        QuibSwizzle(frame, c.amount);
        EXPECT_TRUE(SameFrame(frame, Folded(before, std::vector<int>(static_cast<std::size_t>(c.w), 0))));
    }
}

TEST(QuibSwizzleTest, SingleColumnKeepsEveryOtherRowThenTheRestUpwards) {
    FastDIB frame = Picture(1, 5);
    QuibSwizzle(frame, 3);
    std::vector<int> rows;
    for (int y = 0; y < 5; ++y) rows.push_back(frame.ReadPixel(y, 0).green);
    EXPECT_EQ(rows, (std::vector<int>{0, 2, 4, 3, 1}));
}

TEST(QuibSwizzleTest, MatchesTheLiteralStepsBitForBit) {
    struct Size {
        int w, h;
    };
    const Size sizes[] = {{1, 1}, {1, 7},  {7, 1},   {2, 2},     {4, 4},    {5, 3},
                          {6, 9}, {8, 24}, {33, 17}, {256, 256}, {301, 157}};
    // 6 columns comb with exact halves: amount 1 must round them to 0.
    const std::int32_t amounts[] = {0, 1, -1, 10, -13, 100, -255, kMax, kMin, kMax - 1, kMin + 1};
    for (const Size& size : sizes) {
        const FastDIB before = Picture(size.w, size.h);
        for (const std::int32_t amount : amounts) {
            SCOPED_TRACE(::testing::Message() << size.w << "x" << size.h << " amount " << amount);
            FastDIB expected = Copy(before);
            reference::QuibSwizzle(expected, amount);
            FastDIB actual = Copy(before);
            EXPECT_EQ(Outcome([&] { QuibSwizzle(actual, amount); }), kReturned);
            ASSERT_TRUE(SameFrame(actual, expected));
        }
    }
}

// The fold moves pixels eight at a time where it can: every width around the
// edges of those blocks, on a frame whose last row ends its memory, so that a
// read or write past a row shows (under the address sanitizer too).
TEST(QuibSwizzleTest, EveryWidthAroundTheFoldBlocksMatchesTheLiteralSteps) {
    for (int w = 1; w <= 50; ++w) {
        const FastDIB before = Picture(w, 2);
        for (const std::int32_t amount : {0, 3}) {
            SCOPED_TRACE(::testing::Message() << "width " << w << " amount " << amount);
            FastDIB expected = Copy(before);
            reference::QuibSwizzle(expected, amount);
            FastDIB actual = Copy(before);
            QuibSwizzle(actual, amount);
            ASSERT_TRUE(SameFrame(actual, expected));
        }
    }
}

TEST(QuibSwizzleTest, EmptyFrameIsLeftAlone) {
    FastDIB frame;
    EXPECT_EQ(Outcome([&] { QuibSwizzle(frame, 10); }), kReturned);
    EXPECT_EQ(frame.Width(), 0);
}

}  // namespace
}  // namespace ondulix
