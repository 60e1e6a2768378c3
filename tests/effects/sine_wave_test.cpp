// SineWaveBoth, SineWaveUpDown and SineWaveLeftRight: the worked 4 x 4 examples,
// the edge cases, and agreement to the bit with the literal loops of
// reference_effects.h over a table of sizes and parameters.
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "effects/effects.h"
#include "effects/sine_shift_table.h"
#include "frames.h"
#include "reference_effects.h"

namespace ondulix {
namespace {

using namespace testing;

const float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// The rows a column's pixels came from, top to bottom (Picture keeps the row in green).
std::vector<int> SourceRows(const FastDIB& p, int column) {
    std::vector<int> rows;
    for (int y = 0; y < p.Height(); ++y) rows.push_back(p.ReadPixel(y, column).green);
    return rows;
}

// The columns a row's pixels came from, left to right (Picture keeps the column in blue).
std::vector<int> SourceColumns(const FastDIB& p, int row) {
    std::vector<int> columns;
    for (int x = 0; x < p.Width(); ++x) columns.push_back(p.ReadPixel(row, x).blue);
    return columns;
}

using Rows = std::vector<int>;

struct Size {
    int w;
    int h;
};

// Single pixels, single rows and columns, the worked examples' size, odd sizes,
// sizes whose sines hit exact halves (where W / pi / peaks and W / (pi * peaks)
// round apart), a square power of two and a larger odd one.
const Size kSizes[] = {{1, 1}, {1, 7}, {7, 1}, {4, 4}, {5, 3}, {12, 6}, {18, 15}, {33, 17}, {256, 256}, {301, 157}};

// Amounts from none to far beyond any picture in both directions.
const std::int32_t kAmounts[] = {0, 1, -1, 3, -13, 100, -255, kMax, kMin, kMax - 1, kMin + 1};

// Peaks: none, whole, negative, fractional, vanishingly small, vast, and the
// values no integer field can produce.
const float kPeaks[] = {0.0f,  1.0f,   2.0f,   -2.0f, 3.0f,  2.5f, 0.1f,  -7.3f,
                        32.0f, 1e-30f, 1e-45f, 1e30f, -0.0f, kInf, -kInf, kNaN};

// --- The shift tables -------------------------------------------------------

// The tables take the sine in double precision and fall back to the extended
// one near a rounding boundary; they must agree with the extended shift on every
// index, exact halves included (6 pixels with 1 peak, 18 with 3, ...).
TEST(SineShiftTableTest, AgreesWithTheExtendedShiftEverywhere) {
    std::vector<int> extents;
    for (int n = 1; n <= 130; ++n) extents.push_back(n);
    for (const int n : {255, 256, 301, 600, 1080, 1920}) extents.push_back(n);
    const float peaks[] = {1.0f, 2.0f, 3.0f, -3.0f, 5.0f, 7.0f, 2.5f, 0.1f, -7.3f, 1e-30f, 1e30f, 1919.0f};
    const std::int32_t amounts[] = {1, 3, 5, -7, 100, kMax};
    for (const int n : extents) {
        for (const float p : peaks) {
            const long double d = fx::SineDivisor(n, p);
            for (const std::int32_t amount : amounts) {
                const std::vector<std::int32_t> table = fx::SineShiftTable(n, d, amount);
                for (int i = 0; i < n; ++i) {
                    ASSERT_EQ(table[static_cast<std::size_t>(i)], fx::SineShift(i, d, amount))
                        << "extent " << n << " peaks " << p << " amount " << amount << " index " << i;
                }
            }
        }
    }
}

// --- SineWaveBoth ---------------------------------------------------------

TEST(SineWaveBothTest, WorkedExampleShiftsColumnsOneAndThree) {
    FastDIB frame = Picture(4, 4);
    SineWaveBoth(frame, 1, 0, 2.0f, 2.0f);
    // dy for columns 0..3 is 0, 1, 0, -1; each output pixel reads dy rows further down.
    EXPECT_EQ(SourceRows(frame, 0), (Rows{0, 1, 2, 3}));
    EXPECT_EQ(SourceRows(frame, 1), (Rows{1, 2, 3, 0}));
    EXPECT_EQ(SourceRows(frame, 2), (Rows{0, 1, 2, 3}));
    EXPECT_EQ(SourceRows(frame, 3), (Rows{3, 0, 1, 2}));
    for (int y = 0; y < 4; ++y) EXPECT_EQ(SourceColumns(frame, y), (Rows{0, 1, 2, 3}));
}

TEST(SineWaveBothTest, LeftRightReadsFromTheRight) {
    FastDIB frame = Picture(4, 4);
    SineWaveBoth(frame, 0, 1, 2.0f, 2.0f);
    EXPECT_EQ(SourceColumns(frame, 0), (Rows{0, 1, 2, 3}));
    EXPECT_EQ(SourceColumns(frame, 1), (Rows{1, 2, 3, 0}));
    EXPECT_EQ(SourceColumns(frame, 3), (Rows{3, 0, 1, 2}));
}

TEST(SineWaveBothTest, LeavesTheFrameAloneWhereNothingMoves) {
    struct Case {
        Size size;
        std::int32_t upDown, leftRight;
        float peaksUpDown, peaksLeftRight;
    };
    const Case cases[] = {
        {{33, 17}, 0, 0, 3.0f, -5.0f},     // both amounts 0
        {{1, 1}, 50, -50, 2.0f, 7.0f},     // a single pixel
        {{4, 4}, 4, 4, 2.0f, 2.0f},        // exactly H and W where the sine is 1 or -1
        {{4, 4}, kMax, kMin, 2.0f, 2.0f},  // clamped to H and -W
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.size.w << "x" << c.size.h << " " << c.upDown << " " << c.leftRight);
        const FastDIB before = Picture(c.size.w, c.size.h);
        FastDIB frame = Copy(before);
        SineWaveBoth(frame, c.upDown, c.leftRight, c.peaksUpDown, c.peaksLeftRight);
        EXPECT_TRUE(SameFrame(frame, before));
    }
}

TEST(SineWaveBothTest, PeaksOfZeroDivideByZeroAndChangeNothing) {
    for (const auto& [peaksUpDown, peaksLeftRight] :
         {std::pair{0.0f, 2.0f}, {2.0f, 0.0f}, {-0.0f, 0.0f}, {0.0f, kNaN}}) {
        const FastDIB before = Picture(5, 3);
        FastDIB frame = Copy(before);
        EXPECT_EQ(Outcome([&, ud = peaksUpDown, lr = peaksLeftRight] { SineWaveBoth(frame, 2, 2, ud, lr); }),
                  "Floating point division by zero");
        EXPECT_TRUE(SameFrame(frame, before));
    }
}

TEST(SineWaveBothTest, PeaksThatAreNotNumbersAreInvalidAndChangeNothing) {
    for (const auto& [peaksUpDown, peaksLeftRight] :
         {std::pair{kInf, 2.0f}, {2.0f, -kInf}, {kNaN, 2.0f}, {2.0f, kNaN}}) {
        const FastDIB before = Picture(5, 3);
        FastDIB frame = Copy(before);
        EXPECT_EQ(Outcome([&, ud = peaksUpDown, lr = peaksLeftRight] { SineWaveBoth(frame, 2, 2, ud, lr); }),
                  "Invalid floating point operation");
        EXPECT_TRUE(SameFrame(frame, before));
    }
}

TEST(SineWaveBothTest, EmptyFrameWithZeroPeaksIsZeroOverZero) {
    FastDIB frame;
    EXPECT_EQ(Outcome([&] { SineWaveBoth(frame, 1, 1, 0.0f, 2.0f); }), "Invalid floating point operation");
    EXPECT_EQ(Outcome([&] { SineWaveBoth(frame, 1, 1, 2.0f, 2.0f); }), kReturned);
}

TEST(SineWaveBothTest, MatchesTheLiteralLoopsBitForBit) {
    constexpr std::size_t na = std::size(kAmounts);
    constexpr std::size_t np = std::size(kPeaks);
    for (const Size& size : kSizes) {
        const FastDIB before = Picture(size.w, size.h);
        for (std::size_t i = 0; i < na; ++i) {
            for (std::size_t j = 0; j < np; ++j) {
                // Pair every amount and peaks with a different partner on the other axis.
                const std::int32_t upDown = kAmounts[i];
                const std::int32_t leftRight = kAmounts[(i + 3) % na];
                const float peaksUpDown = kPeaks[j];
                const float peaksLeftRight = kPeaks[(j + 5) % np];
                SCOPED_TRACE(::testing::Message() << size.w << "x" << size.h << " upDown " << upDown << " leftRight "
                                                  << leftRight << " peaks " << peaksUpDown << ", " << peaksLeftRight);
                FastDIB expected = Copy(before);
                const std::string expectedOutcome =
                    Outcome([&] { reference::SineWaveBoth(expected, upDown, leftRight, peaksUpDown, peaksLeftRight); });
                FastDIB actual = Copy(before);
                EXPECT_EQ(Outcome([&] { SineWaveBoth(actual, upDown, leftRight, peaksUpDown, peaksLeftRight); }),
                          expectedOutcome);
                ASSERT_TRUE(SameFrame(actual, expected));
            }
        }
    }
}

// --- SineWaveUpDown and SineWaveLeftRight -------------------------------------

// With one half-wave across 6 pixels, sin(1 / (6 / pi)) is exactly 0.5 in extended
// precision, so an amount of 5 gives a displacement of exactly 2.5: it rounds to
// the even 2, not away from zero to 3.
TEST(SineWaveRoundingTest, HalvesRoundToEven) {
    const FastDIB before = Picture(6, 6);
    FastDIB upDown = Copy(before);
    SineWaveUpDown(upDown, 5, 1.0f);
    EXPECT_EQ(SourceRows(upDown, 1), (Rows{4, 5, 0, 1, 2, 3}));
    EXPECT_EQ(SourceRows(upDown, 5), (Rows{4, 5, 0, 1, 2, 3}));
    FastDIB leftRight = Copy(before);
    SineWaveLeftRight(leftRight, -5, 1.0f);
    EXPECT_EQ(SourceColumns(leftRight, 1), (Rows{2, 3, 4, 5, 0, 1}));
    // 18 / pi / 3 puts 1 / D at exactly pi / 6 as well; 18 / (pi * 3) would not.
    FastDIB third = Picture(18, 4);
    SineWaveUpDown(third, 1, 3.0f);
    EXPECT_EQ(SourceRows(third, 1), (Rows{0, 1, 2, 3}));
    FastDIB both = Copy(before);
    SineWaveBoth(both, 5, 0, 1.0f, 1.0f);
    EXPECT_EQ(SourceRows(both, 1), (Rows{2, 3, 4, 5, 0, 1}));
}

TEST(SineWaveUpDownTest, WorkedExamplePushesColumnsOneAndThree) {
    FastDIB frame = Picture(4, 4);
    SineWaveUpDown(frame, 1, 2.0f);
    // dy for columns 0..3 is 0, 1, 0, -1; each input pixel moves dy rows down.
    EXPECT_EQ(SourceRows(frame, 0), (Rows{0, 1, 2, 3}));
    EXPECT_EQ(SourceRows(frame, 1), (Rows{3, 0, 1, 2}));
    EXPECT_EQ(SourceRows(frame, 2), (Rows{0, 1, 2, 3}));
    EXPECT_EQ(SourceRows(frame, 3), (Rows{1, 2, 3, 0}));
    for (int y = 0; y < 4; ++y) EXPECT_EQ(SourceColumns(frame, y), (Rows{0, 1, 2, 3}));
}

TEST(SineWaveLeftRightTest, WorkedExamplePushesRowsOneAndThree) {
    FastDIB frame = Picture(4, 4);
    SineWaveLeftRight(frame, 1, 2.0f);
    EXPECT_EQ(SourceColumns(frame, 0), (Rows{0, 1, 2, 3}));
    EXPECT_EQ(SourceColumns(frame, 1), (Rows{3, 0, 1, 2}));
    EXPECT_EQ(SourceColumns(frame, 2), (Rows{0, 1, 2, 3}));
    EXPECT_EQ(SourceColumns(frame, 3), (Rows{1, 2, 3, 0}));
    for (int x = 0; x < 4; ++x) EXPECT_EQ(SourceRows(frame, x), (Rows{0, 1, 2, 3}));
}

// The twins differ only in their axis; these cases run through both.
struct AxisRoutine {
    const char* name;
    void (*fast)(FastDIB&, std::int32_t, float);
    void (*literal)(FastDIB&, std::int32_t, float);
};
const AxisRoutine kAxisRoutines[] = {
    {"SineWaveUpDown", SineWaveUpDown, reference::SineWaveUpDown},
    {"SineWaveLeftRight", SineWaveLeftRight, reference::SineWaveLeftRight},
};

TEST(SineWaveAxisTest, LeavesTheFrameAloneWhereNothingMoves) {
    struct Case {
        Size size;
        std::int32_t amount;
        float peaks;
    };
    const Case cases[] = {
        {{33, 17}, 0, 3.0f},    // amount 0
        {{33, 17}, 20, 0.0f},   // peaks 0: nothing at all happens
        {{1, 1}, 50, 2.0f},     // a single pixel
        {{4, 4}, 4, 2.0f},      // exactly one picture size where the sine is 1 or -1
        {{4, 4}, kMin, -2.0f},  // clamped to minus one picture size
        {{4, 4}, kMax, 2.0f},   // clamped to one picture size
    };
    for (const AxisRoutine& routine : kAxisRoutines) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << routine.name << " " << c.size.w << "x" << c.size.h << " amount "
                                              << c.amount << " peaks " << c.peaks);
            const FastDIB before = Picture(c.size.w, c.size.h);
            FastDIB frame = Copy(before);
            routine.fast(frame, c.amount, c.peaks);
            EXPECT_TRUE(SameFrame(frame, before));
        }
    }
}

TEST(SineWaveAxisTest, PeaksThatAreNotNumbersAreInvalidAndChangeNothing) {
    for (const AxisRoutine& routine : kAxisRoutines) {
        for (const float peaks : {kInf, -kInf, kNaN}) {
            SCOPED_TRACE(::testing::Message() << routine.name << " peaks " << peaks);
            const FastDIB before = Picture(5, 3);
            FastDIB frame = Copy(before);
            EXPECT_EQ(Outcome([&] { routine.fast(frame, 2, peaks); }), "Invalid floating point operation");
            EXPECT_TRUE(SameFrame(frame, before));
        }
    }
}

TEST(SineWaveAxisTest, EveryColumnOrRowIsARotationOfTheOldOne) {
    const FastDIB before = Picture(37, 23);
    for (const std::int32_t amount : {5, -17, 23, 37, kMin}) {
        SCOPED_TRACE(::testing::Message() << "amount " << amount);
        FastDIB upDown = Copy(before);
        SineWaveUpDown(upDown, amount, 2.5f);
        for (int x = 0; x < 37; ++x) {
            const std::vector<int> rows = SourceRows(upDown, x);
            for (int y = 0; y < 23; ++y) {
                EXPECT_EQ((rows[static_cast<std::size_t>(y)] - rows[0] - y + 2 * 23) % 23, 0) << "column " << x;
                EXPECT_EQ(upDown.ReadPixel(y, x), before.ReadPixel(rows[static_cast<std::size_t>(y)], x));
            }
        }
        FastDIB leftRight = Copy(before);
        SineWaveLeftRight(leftRight, amount, 2.5f);
        for (int y = 0; y < 23; ++y) {
            const std::vector<int> columns = SourceColumns(leftRight, y);
            for (int x = 0; x < 37; ++x) {
                EXPECT_EQ((columns[static_cast<std::size_t>(x)] - columns[0] - x + 2 * 37) % 37, 0) << "row " << y;
                EXPECT_EQ(leftRight.ReadPixel(y, x), before.ReadPixel(y, columns[static_cast<std::size_t>(x)]));
            }
        }
    }
}

TEST(SineWaveAxisTest, MatchesTheLiteralLoopsBitForBit) {
    for (const AxisRoutine& routine : kAxisRoutines) {
        for (const Size& size : kSizes) {
            const FastDIB before = Picture(size.w, size.h);
            for (const std::int32_t amount : kAmounts) {
                for (const float peaks : kPeaks) {
                    SCOPED_TRACE(::testing::Message() << routine.name << " " << size.w << "x" << size.h << " amount "
                                                      << amount << " peaks " << peaks);
                    FastDIB expected = Copy(before);
                    const std::string expectedOutcome = Outcome([&] { routine.literal(expected, amount, peaks); });
                    FastDIB actual = Copy(before);
                    EXPECT_EQ(Outcome([&] { routine.fast(actual, amount, peaks); }), expectedOutcome);
                    ASSERT_TRUE(SameFrame(actual, expected));
                }
            }
        }
    }
}

TEST(SineWaveAxisTest, EmptyFrameIsLeftAlone) {
    for (const AxisRoutine& routine : kAxisRoutines) {
        FastDIB frame;
        EXPECT_EQ(Outcome([&] { routine.fast(frame, 5, 2.0f); }), kReturned) << routine.name;
        EXPECT_EQ(Outcome([&] { routine.fast(frame, 5, kNaN); }), kReturned) << routine.name;
    }
}

}  // namespace
}  // namespace ondulix
