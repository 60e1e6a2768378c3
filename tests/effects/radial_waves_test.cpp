// RadialWaves against its literal definition, bit for bit, and its failures.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "effects/effects.h"
#include "effects/radial_waves_paths.h"
#include "frames.h"
#include "reference_waves.h"

namespace ondulix {
namespace {

using namespace testing;
namespace reference = waves_reference;

struct Waves {
    std::int32_t amplitude;
    std::int32_t wavelength;
    float phase;
    bool reflective;
};

std::ostream& operator<<(std::ostream& out, const Waves& w) {
    return out << "amplitude " << w.amplitude << ", wavelength " << w.wavelength << ", phase " << w.phase
               << (w.reflective ? ", reflective" : ", plain");
}

// The routine and the literal loops on copies of one picture: same message if
// they throw, same bits otherwise.
::testing::AssertionResult MatchesReference(const FastDIB& picture, const Waves& w) {
    FastDIB fast = Copy(picture);
    FastDIB slow = Copy(picture);
    const std::string fastOutcome =
        Outcome([&] { RadialWaves(fast, w.amplitude, w.wavelength, w.phase, w.reflective); });
    const std::string slowOutcome =
        Outcome([&] { reference::RadialWaves(slow, w.amplitude, w.wavelength, w.phase, w.reflective); });
    if (fastOutcome != slowOutcome) {
        return ::testing::AssertionFailure()
               << w << ": threw \"" << fastOutcome << "\", expected \"" << slowOutcome << "\"";
    }
    return SameFrame(fast, slow) << " (" << picture.Width() << "x" << picture.Height() << ", " << w << ")";
}

struct Size {
    int width;
    int height;
};

const std::vector<Size> kSizes = {{1, 1}, {1, 5}, {5, 1},   {2, 2},     {4, 4},
                                  {7, 3}, {3, 8}, {31, 17}, {258, 258}, {101, 67}};

// Values that stress the arithmetic: the 32-bit limits, wavelengths whose double
// wraps (2^30 gives L = INT32_MIN), phases far beyond a turn, ties.
const std::vector<Waves> kChosen = {
    {0, 1, 0, false},           {0, 1, 0, true},
    {-80, 128, -100, false},    {-20, 28, 12, true},
    {-50, 64, 30, false},       {-50, 64, 30, true},
    {1, 1, 0, false},           {1, 1, 0, true},
    {7, -3, 45.5f, false},      {7, -3, 45.5f, true},
    {3, 5, 90, false},          {-3, 5, 270, true},
    {kMax, 1, 0, false},        {kMin, 1, 0, false},
    {kMax, 1, 0, true},         {kMin, 1, 0, true},
    {kMin, kMax, 1e9f, false},  {kMax, -kMax, -1e30f, true},
    {100, 1 << 30, 0, false},   {100, (1 << 30) + 1, 7, true},
    {-100, kMax, 0, false},     {12345, 2, 3.4e38f, false},
    {12345, 2, -3.4e38f, true}, {9, 4, 1e-40f, false},
    {1 << 20, 1, 0.5f, false},  {1 << 20, 1, 0.5f, true},
    {2, 1, 180, false},         {2, 1, 180, true},
};

TEST(RadialWaves, MatchesTheDefinitionOnChosenValues) {
    for (const Size& size : kSizes) {
        const FastDIB picture = NoisePicture(size.width, size.height, 7);
        for (const Waves& w : kChosen) EXPECT_TRUE(MatchesReference(picture, w));
    }
}

// Random parameters from a fixed seed: mostly the ranges a user sweeps, some
// anywhere in 32 bits.
TEST(RadialWaves, MatchesTheDefinitionOnRandomValues) {
    std::mt19937 random(20240611);
    const auto pick = [&](std::int32_t lo, std::int32_t hi) {
        return std::uniform_int_distribution<std::int32_t>(lo, hi)(random);
    };
    for (const Size& size : kSizes) {
        const FastDIB picture = NoisePicture(size.width, size.height, 11);
        const int cases = size.width * size.height > 10000 ? 12 : 60;
        for (int i = 0; i < cases; ++i) {
            Waves w{};
            w.amplitude = pick(0, 3) == 0 ? pick(kMin, kMax) : pick(-300, 300);
            do {
                w.wavelength = pick(0, 3) == 0 ? pick(kMin, kMax) : pick(-200, 200);
            } while (w.wavelength == 0);
            w.phase = pick(0, 3) == 0 ? std::uniform_real_distribution<float>(-1e6f, 1e6f)(random)
                                      : static_cast<float>(pick(-720, 720));
            w.reflective = pick(0, 1) == 1;
            EXPECT_TRUE(MatchesReference(picture, w));
        }
    }
}

// Large amplitudes with large phases put the double-precision estimate of
// many positions on the wrong side of a rounding boundary (an angle near 1.7e5
// rad loses 2e-11 rad in double, times 2^31), so only the exact computation
// gets these frames right.
TEST(RadialWaves, MatchesTheDefinitionWhereEstimatesAreTooCloseToCall) {
    const FastDIB picture = NoisePicture(64, 48, 3);
    for (std::int32_t amplitude : {kMax - 7, -(1 << 30), 1 << 24, 1 << 20}) {
        for (float phase : {1e7f, -3.3e6f, 17.0f}) {
            for (std::int32_t wavelength : {1, 3, 40}) {
                EXPECT_TRUE(MatchesReference(picture, {amplitude, wavelength, phase, false}));
                EXPECT_TRUE(MatchesReference(picture, {amplitude, wavelength, phase, true}));
            }
        }
    }
}

// A frame of the size users load, with the settings of the default sweeps.
TEST(RadialWaves, MatchesTheDefinitionOnALargeFrame) {
    const FastDIB picture = NoisePicture(800, 450, 5);
    for (const Waves& w : {Waves{-80, 128, -100, false}, Waves{-20, 28, 12, true}, Waves{-57, 77, 3, false}}) {
        EXPECT_TRUE(MatchesReference(picture, w));
    }
}

// The vector path works on eight columns from each side at a time: widths
// around multiples of 16 (the last eight overlap the eight before them), odd
// widths with their centre column alone, narrow frames, and amplitudes up to
// and past the largest the path takes (beyond it the exact-checked scalar
// estimates decide), with phases that widen the error bound. Reflective
// frames of even size without amplitude put every pixel on a tie.
TEST(RadialWaves, MatchesTheDefinitionAcrossVectorBlocksAndAmplitudes) {
    const std::vector<Size> sizes = {{15, 9}, {16, 16}, {17, 3}, {24, 1}, {33, 20}, {47, 31}, {64, 2}, {2, 40}, {130, 7}};
    const std::vector<Waves> waves = {
        {-50, 64, 30, false},        {-50, 64, 30, true},          {0, 9, 10, true},
        {1, 2, 0, true},             {1 << 12, 5, 1e5f, false},    {-(1 << 12), 7, -1e5f, true},
        {1 << 18, 3, 45, false},     {1 << 18, 3, 45, true},       {(1 << 20) + 3, 11, 2e4f, false},
        {(1 << 20) + 3, 11, 2e4f, true}, {1 << 21, 1, 7, false},   {-(1 << 22), 1, 7, true},
        {300, kMax, 1e7f, false},    {-300, -kMax, 3e7f, true},
    };
    for (const Size& size : sizes) {
        const FastDIB picture = NoisePicture(size.width, size.height, 13);
        for (const Waves& w : waves) EXPECT_TRUE(MatchesReference(picture, w));
    }
}

// --- The four paths ------------------------------------------------------------

const char* PathName(RadialWavesPath path) {
    switch (path) {
        case RadialWavesPath::kScalar: return "scalar";
        case RadialWavesPath::kVector: return "vector";
        case RadialWavesPath::kFixedDouble: return "fixed-point, double sine";
        case RadialWavesPath::kFixedFloat: return "fixed-point, float sine";
    }
    return "?";
}

// The vector paths need AVX2; without it every path gives way to the scalar one.
bool HasAvx2() {
#if defined(__x86_64__) && defined(__GNUC__)
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

struct PathCase {
    Size size;
    Waves waves;
    RadialWavesPath fastest;  // the fastest path these values allow
};

// Each path forced in turn on the same frames: it is the one that runs (or,
// where the values rule it out, the fastest slower one they allow), and every
// one gives the definition's pixels. The values reach every path's limits:
// the fixed-point paths' error bounds (the float sine's is the tighter), their
// width of 16 columns, the vector loop's 4 of (W + 1) / 2, and the range of
// the estimated sine.
TEST(RadialWavesPathTest, EveryPathRunsWhereForcedAndGivesTheDefinitionsPixels) {
    const std::vector<PathCase> cases = {
        {{64, 48}, {-50, 64, 30, false}, RadialWavesPath::kFixedFloat},
        {{64, 48}, {-3, 16, 200, true}, RadialWavesPath::kFixedFloat},
        {{64, 48}, {-50, 64, 30, true}, RadialWavesPath::kFixedDouble},
        {{33, 20}, {-20, 28, 12, true}, RadialWavesPath::kFixedDouble},
        {{47, 31}, {7, -3, 45.5f, false}, RadialWavesPath::kFixedFloat},
        {{16, 16}, {0, 9, 10, true}, RadialWavesPath::kFixedFloat},
        {{130, 7}, {1 << 12, 5, 1e5f, false}, RadialWavesPath::kFixedDouble},
        {{130, 7}, {-(1 << 12), 7, -1e5f, true}, RadialWavesPath::kFixedDouble},
        {{64, 48}, {1 << 21, 1, 7, false}, RadialWavesPath::kVector},
        {{64, 48}, {300, kMax, 1e8f, true}, RadialWavesPath::kVector},
        {{15, 9}, {-50, 64, 30, false}, RadialWavesPath::kVector},
        {{7, 40}, {-50, 64, 30, true}, RadialWavesPath::kVector},
        {{5, 40}, {-50, 64, 30, false}, RadialWavesPath::kScalar},
    };
    const RadialWavesPath paths[] = {RadialWavesPath::kScalar, RadialWavesPath::kVector, RadialWavesPath::kFixedDouble,
                                     RadialWavesPath::kFixedFloat};
    for (const PathCase& c : cases) {
        const FastDIB picture = NoisePicture(c.size.width, c.size.height, 17);
        FastDIB expected = Copy(picture);
        const Waves& w = c.waves;
        reference::RadialWaves(expected, w.amplitude, w.wavelength, w.phase, w.reflective);
        for (const RadialWavesPath forced : paths) {
            const RadialWavesPath allowed = HasAvx2() ? std::min(forced, c.fastest) : RadialWavesPath::kScalar;
            FastDIB frame = Copy(picture);
            const RadialWavesPath ran =
                RadialWavesUpTo(forced, frame, w.amplitude, w.wavelength, w.phase, w.reflective);
            EXPECT_EQ(PathName(ran), std::string(PathName(allowed)))
                << c.size.width << "x" << c.size.height << ", " << w << ", " << PathName(forced) << " forced";
            EXPECT_TRUE(SameFrame(frame, expected))
                << c.size.width << "x" << c.size.height << ", " << w << ", " << PathName(ran) << " path";
        }
    }
}

struct Failure {
    Size size;
    std::int32_t wavelength;
    float phase;
    const char* message;
};

TEST(RadialWaves, FailsBeforeChangingAPixel) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<Failure> failures = {
        {{5, 4}, 0, 0, kDivisionByZero},      {{1, 7}, 0, 0, kDivisionByZero},     {{7, 1}, 0, 0, kDivisionByZero},
        {{1, 1}, 0, 0, kInvalidOperation},   // the only distance is 0: 0 / 0
        {{5, 4}, kMin, 0, kDivisionByZero},  // 2 * INT32_MIN wraps to 0
        {{1, 1}, kMin, 0, kInvalidOperation}, {{5, 4}, 0, nan, kDivisionByZero},   {{5, 4}, 3, inf, kInvalidOperation},
        {{5, 4}, 3, -inf, kInvalidOperation}, {{5, 4}, 3, nan, kInvalidOperation},
    };
    for (const Failure& f : failures) {
        for (bool reflective : {false, true}) {
            const FastDIB picture = Picture(f.size.width, f.size.height);
            FastDIB frame = Copy(picture);
            EXPECT_EQ(Outcome([&] { RadialWaves(frame, 10, f.wavelength, f.phase, reflective); }), f.message)
                << f.size.width << "x" << f.size.height << ", wavelength " << f.wavelength << ", phase " << f.phase;
            EXPECT_TRUE(SameFrame(frame, picture));
            EXPECT_TRUE(MatchesReference(picture, {10, f.wavelength, f.phase, reflective}));
        }
    }
}

TEST(RadialWaves, EmptyFrameNeedsNoWavelength) {
    FastDIB frame;
    EXPECT_EQ(Outcome([&] { RadialWaves(frame, 10, 0, 0, false); }), kReturned);
    EXPECT_EQ(frame.Width(), 0);
}

TEST(RadialWaves, PlainModeWithoutAmplitudeLeavesTheFrame) {
    for (const Size& size : kSizes) {
        const FastDIB picture = Picture(size.width, size.height);
        FastDIB frame = Copy(picture);
        RadialWaves(frame, 0, 28, 12, false);
        EXPECT_TRUE(SameFrame(frame, picture)) << size.width << "x" << size.height;
    }
}

// Every position is the centre (128.5, 128.5), and half rounds to even.
TEST(RadialWaves, ReflectiveModeWithoutAmplitudeFillsWithTheCentre) {
    const FastDIB picture = Picture(258, 258);
    FastDIB frame = Copy(picture);
    RadialWaves(frame, 0, 64, 30, true);
    const Bgr centre = picture.ReadPixel(128, 128);
    for (int y = 0; y < 258; ++y) {
        for (int x = 0; x < 258; ++x) ASSERT_EQ(frame.ReadPixel(y, x), centre) << "row " << y << ", column " << x;
    }
}

// The centre pixel of an odd frame has distance 0 and is still displaced in
// plain mode, by s = sin(phaseRad) * amplitude (just under 6 here) divided by
// the aspect factors: the shorter side's factor is longer side / shorter side.
struct CentreCase {
    Size size;
    int row;  // where the centre pixel fetches from
    int column;
};

TEST(RadialWaves, CentrePixelMovesBySineOfPhaseOverAspect) {
    const std::vector<CentreCase> cases = {
        {{9, 9}, 1, 1},      // ax = ay = 1: 4 + 6 = 10 wraps to 1
        {{21, 7}, 5, 16},    // ay = 3: row 3 + 2, column 10 + 6
        {{7, 21}, 16, 5},    // ax = 3
        {{41, 21}, 13, 26},  // ay = 20.5 / 10.5: row 10 + 3.07, column 20 + 6
    };
    for (const CentreCase& c : cases) {
        const FastDIB picture = Picture(c.size.width, c.size.height);
        FastDIB frame = Copy(picture);
        RadialWaves(frame, 6, 50, 90, false);
        EXPECT_EQ(frame.ReadPixel(c.size.height / 2, c.size.width / 2), picture.ReadPixel(c.row, c.column))
            << c.size.width << "x" << c.size.height;
    }
}

// Reflective mode never wraps: with a huge amplitude every fetch lands on an
// edge, on the centre row or column, or on the centre itself.
TEST(RadialWaves, ReflectiveModeHoldsPositionsAtTheEdges) {
    const FastDIB picture = Picture(31, 17);
    FastDIB frame = Copy(picture);
    RadialWaves(frame, 1 << 20, 3, 10, true);
    for (int y = 0; y < 17; ++y) {
        for (int x = 0; x < 31; ++x) {
            const Bgr p = frame.ReadPixel(y, x);
            const bool columnOk = p.blue == 0 || p.blue == 30 || p.blue == 15;
            const bool rowOk = p.green == 0 || p.green == 16 || p.green == 8;
            EXPECT_TRUE(columnOk && rowOk)
                << "row " << y << ", column " << x << " fetched (" << int{p.green} << ", " << int{p.blue} << ")";
        }
    }
}

}  // namespace
}  // namespace ondulix
