// The gradient painters: step counts, the areas each pass fills, and the
// pixels they leave.
#include "ui/gradient.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include <QImage>

#include "ui/grad_btn.h"

namespace ondulix::ui {
namespace {

// The alpha byte of the QRgb is dropped, so comparisons against StepRgb look at colour alone.
StepRgb PixelAt(const QImage& image, int x, int y) {
    const QRgb p = image.pixel(x, y);
    return {qRed(p), qGreen(p), qBlue(p)};
}

struct RecordedFill {
    bool ellipse;
    Box box;
    StepRgb color;
};

// Draws nothing and keeps each call in order, so tests can see passes that later fills would hide
// in a finished image.
class RecordingTarget final : public FillTarget {
public:
    void FillRect(const Box& area, StepRgb color) override { fills.push_back({false, area, color}); }
    void FillEllipse(const Box& box, StepRgb color) override { fills.push_back({true, box, color}); }
    std::vector<RecordedFill> fills;
};

// Ramps that darken have negative deltas, so rounding matters: -7/2 must give -3, where flooring
// would give -4.
TEST(MulDivTrunc, TruncatesTowardZeroWithA64BitProduct) {
    EXPECT_EQ(MulDivTrunc(-7, 1, 2), -3);
    EXPECT_EQ(MulDivTrunc(7, 1, 2), 3);
    EXPECT_EQ(MulDivTrunc(7, -1, 2), -3);
    EXPECT_EQ(MulDivTrunc(254, 127, 255), 126);
    EXPECT_EQ(MulDivTrunc(100000, 100000, 100000), 100000);  // product beyond 32 bits
}

TEST(GradientRamp, SplitsColourBytesAsStored) {
    const GradientRamp ramp = GradientRamp::Between(RgbColor(208, 255, 206), RgbColor(146, 156, 194));
    EXPECT_EQ(ramp.beginRed, 208);
    EXPECT_EQ(ramp.beginGreen, 255);
    EXPECT_EQ(ramp.beginBlue, 206);
    EXPECT_EQ(ramp.deltaRed, -62);
    EXPECT_EQ(ramp.deltaGreen, -99);
    EXPECT_EQ(ramp.deltaBlue, -12);
    // The largest delta by magnitude, sign ignored: -99 counts as 99.
    EXPECT_EQ(ramp.MaxDelta(), 99);

    // A system colour is not looked up: its number becomes the red byte.
    const GradientRamp system = GradientRamp::Between(clBtnFace, clBtnFace);
    EXPECT_EQ(system.beginRed, 15);
    EXPECT_EQ(system.beginGreen, 0);
    EXPECT_EQ(system.beginBlue, 0);
}

TEST(GradientRamp, StepsRunFromBeginToEnd) {
    const GradientRamp ramp = GradientRamp::Between(clNavy, clAqua);
    EXPECT_EQ(ramp.StepColor(0, 255), (StepRgb{0, 0, 128}));
    // Blue climbs from 128 to 255, a delta of 127: 19 * 127 / 255 is 9, giving 137.
    EXPECT_EQ(ramp.StepColor(19, 255), (StepRgb{0, 19, 137}));
    EXPECT_EQ(ramp.StepColor(254, 255), (StepRgb{0, 254, 254}));
    EXPECT_EQ(ramp.StepColor(255, 255), (StepRgb{0, 255, 255}));
}

TEST(GradientSteps, CountsOfEachLayout) {
    EXPECT_EQ(LinearSteps(255), 255);
    // Equal colours have a largest delta of 0, yet one step must remain because the count is used
    // as a divisor.
    EXPECT_EQ(LinearSteps(0), 1);
    EXPECT_EQ(EllipticReachX(75), 55);
    EXPECT_EQ(EllipticReachY(25), 18);
    // The colour delta and the reach both limit the count: 99 is cut to the reach of 55, while 20
    // in the next check stays.
    EXPECT_EQ(EllipticSteps(99, 75, 25), 55);
    EXPECT_EQ(EllipticSteps(20, 75, 25), 20);
    EXPECT_EQ(EllipticSteps(0, 75, 25), 1);
    EXPECT_EQ(RectangleSteps(200, 75, 25), 37);
    EXPECT_EQ(RectangleSteps(0, 75, 25), 1);
    // An odd extent rounds up, so both halves include the middle row: 13 + 13 covers 25 with one
    // row shared.
    EXPECT_EQ(CenterHalf(25), 13);
    EXPECT_EQ(CenterHalf(24), 12);
}

// The About box's button: 56 ellipses from a box a quarter larger than the
// button on every side down to one pixel at the centre.
TEST(PaintElliptic, AboutButtonPaintsFiftySixEllipses) {
    const GradientRamp ramp = GradientRamp::Between(RgbColor(208, 255, 206), RgbColor(146, 156, 194));
    RecordingTarget target;
    PaintElliptic(ramp, 75, 25, target);
    // Must stop the test on a mismatch, since the loop below indexes all 56 fills.
    ASSERT_EQ(target.fills.size(), 56u);
    for (int i = 0; i <= 55; ++i) {
        const RecordedFill& fill = target.fills[static_cast<std::size_t>(i)];
        const int u = i;  // MulDivTrunc(i, 55, 55)
        // The height has only 18 pixels to shrink over 55 passes, so some passes repeat the same
        // v: passes 0 to 3 all give 0, and pass 4 gives 72 / 55 = 1.
        const int v = MulDivTrunc(i, 18, 55);
        EXPECT_TRUE(fill.ellipse);
        EXPECT_EQ(fill.box, (Box{-18 + u, -6 + v, 93 - u, 31 - v})) << "pass " << i;
        EXPECT_EQ(fill.color, ramp.StepColor(i, 55)) << "pass " << i;
    }
    EXPECT_EQ(target.fills.front().color, (StepRgb{208, 255, 206}));
    EXPECT_EQ(target.fills.back().color, (StepRgb{146, 156, 194}));
    // Right and bottom are exclusive, so this box is the single pixel at 37, 12.
    EXPECT_EQ(target.fills.back().box, (Box{37, 12, 38, 13}));
}

TEST(PaintElliptic, PixelsDeepenTowardTheCentre) {
    const GradientRamp ramp = GradientRamp::Between(RgbColor(208, 255, 206), RgbColor(146, 156, 194));
    const QImage image = PaintGradientImage(gsElliptic, ramp, 75, 25);
    // Turns a pixel back into its step number, or -1 for a colour outside the ramp. The answer is
    // unambiguous because green falls by 99 over 55 steps, so no two steps share a colour.
    const auto stepOf = [&](int x, int y) {
        const StepRgb c = PixelAt(image, x, y);
        for (int i = 0; i <= 55; ++i)
            if (ramp.StepColor(i, 55) == c) return i;
        return -1;
    };
    // Every pixel has one of the steps' colours, and along the middle row the
    // steps grow from the edge to the centre.
    for (int y = 0; y < 25; ++y)
        for (int x = 0; x < 75; ++x) ASSERT_NE(stepOf(x, y), -1) << x << "," << y;
    // Stops at column 37, the centre of 75, since the steps fall again beyond it. Neighbours may
    // share a step, hence not strictly greater.
    for (int x = 1; x <= 37; ++x) EXPECT_GE(stepOf(x, 12), stepOf(x - 1, 12));
    EXPECT_GE(stepOf(37, 12), 54);
    // The first ellipse already reaches the corner: with half axes 55.5 and 18.5, (37/55.5)² +
    // (12/18.5)² is about 0.87, below 1. Only the early, larger ellipses do, so its step stays
    // low.
    EXPECT_LE(stepOf(0, 0), 10);
}

// The default button: navy to aqua, centre style, 75 x 25.
TEST(PaintVertCenter, DefaultButtonRows) {
    const GradientRamp ramp = GradientRamp::Between(clNavy, clAqua);
    ASSERT_EQ(LinearSteps(ramp.MaxDelta()), 255);
    const QImage image = PaintGradientImage(gsVertCenter, ramp, 75, 25);
    for (int x = 0; x < 75; ++x) {
        EXPECT_EQ(PixelAt(image, x, 0), (StepRgb{0, 19, 137}));
        EXPECT_EQ(PixelAt(image, x, 24), (StepRgb{0, 19, 137}));
        EXPECT_EQ(PixelAt(image, x, 12), (StepRgb{0, 254, 254}));
    }
    // Row r and its mirror take the largest step below n whose t is at most r.
    for (int r = 0; r < 13; ++r) {
        // Row 0 ends at step 19, as 19 * 13 / 255 is 0 but 20 * 13 / 255 is 1. Row 12 ends at 254,
        // so the full end colour is not seen even in the middle.
        int expected = 0;
        for (int i = 0; i < 255; ++i)
            if (MulDivTrunc(i, 13, 255) <= r) expected = i;
        for (int row : {r, 24 - r}) EXPECT_EQ(PixelAt(image, 40, row), ramp.StepColor(expected, 255)) << row;
    }
}

TEST(PaintVertCenter, MostPassesOfALowButtonFillNothing) {
    RecordingTarget target;
    PaintVertCenter(GradientRamp::Between(clNavy, clAqua), 75, 25, target);
    // The first pass fills both halves; after it only the passes where t drops
    // paint a band, two rows each.
    EXPECT_EQ(target.fills.size(), 2u + 2u * 13u);
    EXPECT_EQ(target.fills[0].box, (Box{0, 0, 75, 13}));
    // Starts at row 12, not 13: the two halves overlap on the middle row of an odd height.
    EXPECT_EQ(target.fills[1].box, (Box{0, 12, 75, 25}));
}

// With a largest delta of 0 the layouts must still divide by a nonzero step count and cover the
// whole image.
TEST(PaintGradient, EqualColoursGiveOneColourInEveryLayout) {
    const TColor color = RgbColor(10, 200, 30);
    const GradientRamp ramp = GradientRamp::Between(color, color);
    EXPECT_EQ(ramp.MaxDelta(), 0);
    for (TGradientStyle style : {gsHorizontal, gsVertical, gsElliptic, gsRectangle, gsVertCenter, gsHorizCenter}) {
        const QImage image = PaintGradientImage(style, ramp, 75, 25);
        for (int y = 0; y < 25; ++y)
            for (int x = 0; x < 75; ++x)
                ASSERT_EQ(PixelAt(image, x, y), (StepRgb{10, 200, 30})) << int(style) << " " << x << "," << y;
    }
}

// For each layout, the step a pixel ends with, worked out from the layout's
// description rather than from the painter.
struct LayoutCase {
    // Becomes the suffix of the test's name, so it must be unique and use only characters
    // GoogleTest allows there.
    const char* name;
    TGradientStyle style;
    // Has to equal the count the painter derives from the ramp and the size in
    // EachPixelHasItsStepColour; changing either means updating it.
    int steps;
    std::function<int(int x, int y)> stepAt;
};

// GoogleTest finds this by argument lookup and prints the name in place of the struct's raw bytes.
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class LayoutPixels : public ::testing::TestWithParam<LayoutCase> {};

constexpr int kW = 75;
constexpr int kH = 25;

// The pixel belongs to the first pass whose far edge i * extent / n lies past it. For column 0 of
// 75 with 200 steps that is pass 3 (225 / 200 = 1), and column 74 needs pass 200, the full end
// colour.
int FirstPassBeyond(int position, int extent, int n) {
    for (int i = 1; i <= n; ++i)
        if (MulDivTrunc(i, extent, n) > position) return i;
    return n;
}

// Positions past the half are mirrored, so row 24 of 25 counts as row 0. The last step not beyond
// the position wins: row 0 gives 15 of 200, since 15 * 13 / 200 is 0 and 16 * 13 / 200 is 1.
int CentreStep(int position, int extent, int n) {
    const int half = CenterHalf(extent);
    const int p = position < half ? position : extent - 1 - position;
    int step = 0;
    for (int i = 0; i < n; ++i)
        if (MulDivTrunc(i, half, n) <= p) step = i;
    return step;
}

TEST_P(LayoutPixels, EachPixelHasItsStepColour) {
    const LayoutCase& c = GetParam();
    // The red delta of 200 sets the linear step count and makes red equal the step number there,
    // so a pixel off by one step shows up.
    const GradientRamp ramp = GradientRamp::Between(RgbColor(0, 0, 0), RgbColor(200, 100, 40));
    const QImage image = PaintGradientImage(c.style, ramp, kW, kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            ASSERT_EQ(PixelAt(image, x, y), ramp.StepColor(c.stepAt(x, y), c.steps)) << x << "," << y;
}

// The elliptic style is absent here; its pixels are checked by PixelsDeepenTowardTheCentre.
INSTANTIATE_TEST_SUITE_P(
    Layouts, LayoutPixels,
    ::testing::Values(LayoutCase{"Horizontal", gsHorizontal, 200,
                                 [](int x, int) { return FirstPassBeyond(x, kW, 200); }},
                      LayoutCase{"Vertical", gsVertical, 200, [](int, int y) { return FirstPassBeyond(y, kH, 200); }},
                      LayoutCase{"Rectangle", gsRectangle, 37,
                                 [](int x, int y) {
                                     int step = 0;
                                     for (int i = 0; i <= 37; ++i) {
                                         const int u = MulDivTrunc(i, kW / 2, 37);
                                         const int v = MulDivTrunc(i, kH / 2, 37);
                                         // The boxes nest, so the last one holding the pixel is
                                         // the one painted over it. At step 37 only column 37, row
                                         // 12 is left.
                                         if (u <= x && x < kW - u && v <= y && y < kH - v) step = i;
                                     }
                                     return step;
                                 }},
                      LayoutCase{"VertCenter", gsVertCenter, 200, [](int, int y) { return CentreStep(y, kH, 200); }},
                      LayoutCase{"HorizCenter", gsHorizCenter, 200, [](int x, int) { return CentreStep(x, kW, 200); }}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ondulix::ui
