// WaterDisplace against its literal definition, its worked examples and its
// failures, and the wrap of fetch positions it shares with the radial waves.
#include <cstdint>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "effects/effects.h"
#include "effects/fetch_wrap.h"
#include "effects/row_workers.h"
#include "frames.h"
#include "reference_waves.h"

namespace ondulix {
namespace {

using namespace testing;
namespace reference = waves_reference;

constexpr std::uint32_t kBlack = 0x000000;
constexpr std::uint32_t kWhite = 0xFFFFFF;

// ---- Wrapping of fetch positions ---------------------------------------------

TEST(FetchWrap, NegativePositionsLandOneBeforeATrueWrap) {
    const std::vector<std::int32_t> positions = {-5, -4, -3, -2, -1, 0, 1, 2, 3, 4, 5};
    const std::vector<std::int32_t> indices = {2, 3, 0, 1, 2, 0, 1, 2, 3, 0, 1};
    for (std::size_t i = 0; i < positions.size(); ++i) {
        EXPECT_EQ(fx::WrapFetch(positions[i], 4), indices[i]) << positions[i];
        EXPECT_EQ(reference::Wrap(positions[i], 4), indices[i]) << positions[i];
    }
}

// -INT32_MIN is taken as 2^31, so the index is (n - 1) - (2^31 mod n), inside.
TEST(FetchWrap, ThirtyTwoBitLimitsStayInside) {
    for (std::int32_t n : {1, 2, 3, 4, 7, 256, 1000, kMax}) {
        for (std::int32_t c : {kMin, kMin + 1, -1, kMax - 1, kMax}) {
            const std::int32_t i = fx::WrapFetch(c, n);
            EXPECT_GE(i, 0);
            EXPECT_LT(i, n);
        }
        const std::int64_t expected = (n - 1) - (std::int64_t{1} << 31) % n;
        EXPECT_EQ(fx::WrapFetch(kMin, n), expected) << n;
    }
}

// The division-free line of positions agrees with the scalar wrap of Wrap32(p + a).
TEST(FetchWrap, LineAgreesWithScalarWrap) {
    std::mt19937_64 random(5);
    const std::vector<std::int64_t> shifts = {0,
                                              1,
                                              -1,
                                              kMax,
                                              kMin,
                                              std::int64_t{kMax} + 1,
                                              std::int64_t{kMin} - 1,
                                              std::int64_t{kMax} * 2 + 1,
                                              std::int64_t{kMin} * 2 - 1,
                                              std::int64_t{kMax} - 3,
                                              std::int64_t{kMin} + 3,
                                              -(std::int64_t{1} << 32) - 2};
    for (std::int32_t n : {1, 2, 3, 4, 5, 17, 256, 1000}) {
        std::vector<std::int64_t> as = shifts;
        for (int i = 0; i < 40; ++i) {
            as.push_back(static_cast<std::int64_t>(random() % (std::uint64_t{1} << 34)) - (std::int64_t{1} << 33));
        }
        for (std::int64_t a : as) {
            const fx::WrapLine line(a, n);
            for (std::int32_t p = 0; p < n; ++p) {
                const std::int32_t c =
                    static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(p + a)));
                ASSERT_EQ(line(p), fx::WrapFetch(c, n)) << "n " << n << ", a " << a << ", p " << p;
            }
        }
    }
}

// ---- WaterDisplace ------------------------------------------------------------

struct Water {
    std::int32_t upDown;
    std::int32_t leftRight;
};

std::ostream& operator<<(std::ostream& out, const Water& w) {
    return out << "upDown " << w.upDown << ", leftRight " << w.leftRight;
}

// The routine (on the workers, when given) and the literal loops on copies of
// the frame; a null map means Water/Self (the frame is its own map).
::testing::AssertionResult MatchesReference(const FastDIB& picture, const FastDIB* map, const Water& w,
                                            RowWorkers* workers = nullptr) {
    FastDIB fast = Copy(picture);
    FastDIB slow = Copy(picture);
    const std::string fastOutcome =
        Outcome([&] { WaterDisplace(w.upDown, w.leftRight, map ? *map : fast, fast, workers); });
    const std::string slowOutcome =
        Outcome([&] { reference::WaterDisplace(w.upDown, w.leftRight, map ? *map : slow, slow); });
    if (fastOutcome != slowOutcome) {
        return ::testing::AssertionFailure()
               << w << ": threw \"" << fastOutcome << "\", expected \"" << slowOutcome << "\"";
    }
    return SameFrame(fast, slow) << " (" << picture.Width() << "x" << picture.Height() << ", " << w
                                 << (map ? ", buffer map" : ", self") << ")";
}

struct Size {
    int width;
    int height;
};

const std::vector<Size> kSizes = {{1, 1}, {1, 5}, {5, 1}, {2, 2}, {4, 4}, {7, 3}, {31, 17}, {258, 258}, {301, 77}};

// The 32-bit limits, and amounts that are multiples of large powers of two: those
// make amount * b land exactly on a half, where the parity of position + amount
// decides the rounding.
const std::vector<Water> kChosen = {
    {0, 0},
    {-1, 0},
    {0, 1},
    {-200, 128},
    {20, -100},
    {-150, 64},
    {85, -100},
    {kMax, 0},
    {0, kMin},
    {kMin, kMax},
    {kMax, kMax},
    {kMin, kMin},
    {1 << 30, 1 << 30},
    {-(1 << 30), 3 << 29},
    {1 << 29, -(1 << 29)},
    {(1 << 30) + 1, -(1 << 30) - 1},
    {255, -255},
    {510, 765},
    {kMax - 1, kMin + 1},
};

TEST(WaterDisplace, MatchesTheDefinitionOnChosenValues) {
    for (const Size& size : kSizes) {
        const FastDIB picture = NoisePicture(size.width, size.height, 21);
        const FastDIB sameSize = NoisePicture(size.width, size.height, 22);
        const FastDIB levels = LevelsPicture(size.width, size.height, 24);
        const FastDIB otherSize = NoisePicture(13, 9, 23);
        for (const Water& w : kChosen) {
            EXPECT_TRUE(MatchesReference(picture, nullptr, w));
            EXPECT_TRUE(MatchesReference(picture, &sameSize, w));
            EXPECT_TRUE(MatchesReference(picture, &levels, w));
            EXPECT_TRUE(MatchesReference(levels, nullptr, w));
            EXPECT_TRUE(MatchesReference(picture, &otherSize, w));
        }
    }
}

TEST(WaterDisplace, MatchesTheDefinitionOnRandomValues) {
    std::mt19937 random(77);
    const auto pick = [&](std::int32_t lo, std::int32_t hi) {
        return std::uniform_int_distribution<std::int32_t>(lo, hi)(random);
    };
    const auto amount = [&] {
        switch (pick(0, 3)) {
            case 0:
                return pick(kMin, kMax);
            case 1:
                return pick(-4, 4) * (1 << pick(20, 29));  // halves after the product
            default:
                return pick(-300, 300);
        }
    };
    for (const Size& size : kSizes) {
        const FastDIB picture = NoisePicture(size.width, size.height, 31);
        const FastDIB otherSize = NoisePicture(pick(2, 40), pick(2, 40), 32);
        const int cases = size.width * size.height > 10000 ? 10 : 50;
        for (int i = 0; i < cases; ++i) {
            const Water w{amount(), amount()};
            EXPECT_TRUE(MatchesReference(picture, nullptr, w));
            EXPECT_TRUE(MatchesReference(picture, &otherSize, w));
        }
    }
}

// Where the way to a pixel changes along a row or a column: the 32-bit sum of
// position and shift crossing a multiple of 2^31 inside the frame (for the
// darkest levels or for the brightest), negative amounts (whose fetches cross 0
// a few pixels in), amounts past the frame's size, odd widths and rows too
// short for the tables, widths that leave the vector loops a tail, rows wider
// than the levels buffer on the stack; Self and Buffer maps, on one thread and
// on three.
TEST(WaterDisplace, MatchesTheDefinitionWhereTheWayToAPixelChanges) {
    RowWorkers pool(3);
    for (const Size& size :
         {Size{301, 9}, Size{64, 37}, Size{50, 4}, Size{17, 3}, Size{9, 2}, Size{2, 1}, Size{4099, 2}}) {
        const std::int32_t w = size.width;
        const std::int32_t h = size.height;
        const FastDIB picture = NoisePicture(w, h, 41);
        const FastDIB levels = LevelsPicture(w, h, 42);
        const std::vector<Water> cases = {
            {kMax - h / 2, kMax - w / 2},              // level 0 passes 2^31 half way
            {(1 << 30) - h / 4, (1 << 30) - w / 4},    // level 255 passes 2^31 half way
            {-(1 << 30) - h / 4, -(1 << 30) - w / 4},  // level 255 passes -2^31 half way
            {-h / 3 - 1, -w / 3 - 1},
            {3 * h + 7, -3 * w - 7},
            {-5 * h, 5 * w + 1},
        };
        for (const Water& water : cases) {
            for (RowWorkers* workers : {static_cast<RowWorkers*>(nullptr), &pool}) {
                EXPECT_TRUE(MatchesReference(picture, nullptr, water, workers));
                EXPECT_TRUE(MatchesReference(picture, &levels, water, workers));
                EXPECT_TRUE(MatchesReference(levels, nullptr, water, workers));
            }
        }
    }
}

TEST(WaterDisplace, NoShiftLeavesTheFrame) {
    const FastDIB picture = Picture(9, 6);
    const FastDIB maps[] = {NoisePicture(9, 6, 1), NoisePicture(4, 11, 2)};
    for (const FastDIB& map : maps) {
        FastDIB frame = Copy(picture);
        WaterDisplace(0, 0, map, frame);
        EXPECT_TRUE(SameFrame(frame, picture));
    }
    FastDIB frame = Copy(picture);
    WaterDisplace(0, 0, frame, frame);
    EXPECT_TRUE(SameFrame(frame, picture));
}

// Black map, upDown -1: row y fetches Round(0 + y - 1); row 0 gets -1, which
// lands one before a true wrap, on row 2.
TEST(WaterDisplace, BlackMapShiftsRowsOneBeforeATrueWrap) {
    const FastDIB picture = Picture(3, 4);
    FastDIB frame = Copy(picture);
    WaterDisplace(-1, 0, Plain(3, 4, kBlack), frame);
    const int fetched[] = {2, 0, 1, 2};
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 3; ++x) EXPECT_EQ(frame.ReadPixel(y, x), picture.ReadPixel(fetched[y], x)) << y << "," << x;
    }
}

// Black moves by the amounts, white (and a map pixel whose largest channel is
// full, such as pure blue) by twice the amounts.
TEST(WaterDisplace, FullBrightnessMovesTwiceAsFar) {
    const int w = 16;
    const int h = 12;
    const FastDIB picture = Picture(w, h);
    const std::int32_t upDown = 3;
    const std::int32_t leftRight = -2;
    const struct {
        std::uint32_t colour;
        int factor;
    } maps[] = {{kBlack, 1}, {kWhite, 2}, {0x0000FF, 2}, {0x00FF00, 2}, {0xFF0000, 2}};
    for (const auto& m : maps) {
        FastDIB frame = Copy(picture);
        WaterDisplace(upDown, leftRight, Plain(w, h, m.colour), frame);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const int row = reference::Wrap(y + m.factor * upDown, h);
                const int column = reference::Wrap(x + m.factor * leftRight, w);
                ASSERT_EQ(frame.ReadPixel(y, x), picture.ReadPixel(row, column))
                    << "map " << m.colour << ", row " << y << ", column " << x;
            }
        }
    }
}

// A map of another size acts as its resampled self; one of the frame's size is
// taken as it is.
TEST(WaterDisplace, MapOfAnotherSizeIsResampledFirst) {
    const FastDIB picture = NoisePicture(40, 30, 9);
    const FastDIB map = NoisePicture(17, 23, 10);
    FastDIB resampled = Copy(map);
    ResampleBilinear(resampled, 40, 30);

    FastDIB viaMap = Copy(picture);
    WaterDisplace(-37, 11, map, viaMap);
    FastDIB viaResampled = Copy(picture);
    WaterDisplace(-37, 11, resampled, viaResampled);
    EXPECT_TRUE(SameFrame(viaMap, viaResampled));
    EXPECT_TRUE(SameFrame(map, NoisePicture(17, 23, 10)));  // the map itself is not touched
}

TEST(WaterDisplace, SelfUsesTheFrameAsItWasBeforeTheCall) {
    const FastDIB picture = NoisePicture(33, 21, 4);
    FastDIB self = Copy(picture);
    WaterDisplace(-90, 20, self, self);
    FastDIB withCopy = Copy(picture);
    WaterDisplace(-90, 20, picture, withCopy);
    EXPECT_TRUE(SameFrame(self, withCopy));
}

struct Failure {
    Size frame;
    Size map;
    const char* message;
};

TEST(WaterDisplace, ThinMapOfAnotherSizeFailsBeforeChangingAPixel) {
    const std::vector<Failure> failures = {
        {{4, 4}, {1, 5}, kDivisionByZero},   {{4, 4}, {5, 1}, kDivisionByZero},   {{4, 4}, {1, 1}, kDivisionByZero},
        {{1, 4}, {1, 5}, kDivisionByZero},   {{0, 0}, {1, 5}, kInvalidOperation},  // 0 / 0: an empty frame asks for
                                                                                   // width 0
        {{4, 4}, {0, 0}, kInvalidOperation},                                       // an empty map has nothing to sample
    };
    for (const Failure& f : failures) {
        const FastDIB picture = Picture(f.frame.width, f.frame.height);
        const FastDIB map = Plain(f.map.width, f.map.height, kWhite);
        FastDIB frame = Copy(picture);
        EXPECT_EQ(Outcome([&] { WaterDisplace(5, 5, map, frame); }), f.message)
            << "frame " << f.frame.width << "x" << f.frame.height << ", map " << f.map.width << "x" << f.map.height;
        EXPECT_TRUE(SameFrame(frame, picture));
        EXPECT_TRUE(MatchesReference(picture, &map, {5, 5}));
    }
}

TEST(WaterDisplace, ThinMapOfTheFramesSizeIsFine) {
    for (const Size& size : {Size{1, 5}, Size{5, 1}, Size{1, 1}}) {
        const FastDIB picture = Picture(size.width, size.height);
        const FastDIB map = Plain(size.width, size.height, kWhite);
        EXPECT_TRUE(MatchesReference(picture, &map, {3, -2}));
        EXPECT_TRUE(MatchesReference(picture, nullptr, {3, -2}));
    }
}

}  // namespace
}  // namespace ondulix
