/*
 * Turns two colours and a size into a series of solid fills sent to a FillTarget. GradientRamp
 * holds the start colour and the signed differences; each painter picks a step count n, then gets
 * positions from MulDivTrunc and colours from StepColor for the same step. The step functions
 * return at least 1, which keeps the divisions by n valid. The painters keep no state between
 * calls, and some rely on later fills covering earlier ones.
 */
#include "ui/gradient.h"

#include <algorithm>
#include <cstdlib>

namespace ondulix::ui {

// The product is formed in 64 bits, so it cannot overflow an int; c must not be 0. Truncation
// treats both signs alike: 1 * 127 / 255 and 1 * -127 / 255 both give 0.
int MulDivTrunc(int a, int b, int c) {
    // C++ integer division already truncates toward zero.
    return static_cast<int>(static_cast<std::int64_t>(a) * b / c);
}

GradientRamp GradientRamp::Between(TColor beginColor, TColor endColor) {
    GradientRamp r;
    r.beginRed = RedByte(beginColor);
    r.beginGreen = GreenByte(beginColor);
    r.beginBlue = BlueByte(beginColor);
    // Negative when the channel falls toward the end colour.
    r.deltaRed = RedByte(endColor) - r.beginRed;
    r.deltaGreen = GreenByte(endColor) - r.beginGreen;
    r.deltaBlue = BlueByte(endColor) - r.beginBlue;
    return r;
}

int GradientRamp::MaxDelta() const { return std::max({std::abs(deltaRed), std::abs(deltaGreen), std::abs(deltaBlue)}); }

// Step 0 gives the begin colour and step n exactly the end colour; between them each channel stays
// between its two ends. Blue from 128 to 255 at step 128 of 255 is 128 + 63 = 191.
StepRgb GradientRamp::StepColor(int i, int n) const {
    return {beginRed + MulDivTrunc(i, deltaRed, n), beginGreen + MulDivTrunc(i, deltaGreen, n),
            beginBlue + MulDivTrunc(i, deltaBlue, n)};
}

// One step per unit of the channel that changes most; equal colours still get one pass that fills
// the area.
int LinearSteps(int maxDelta) { return std::max(maxDelta, 1); }

// Half the width of the enlarged first ellipse, so the distance each side travels to the centre:
// 75 gives (75 + 36) / 2 = 55.
int EllipticReachX(int width) { return (width + 2 * (width / 4)) / 2; }

int EllipticReachY(int height) { return (height + 2 * (height / 4)) / 2; }

int EllipticSteps(int maxDelta, int width, int height) {
    // More steps than the longer reach has pixels would only repeat boxes. At 75 by 25 the reaches
    // are 55 and 18, so a difference of 255 is cut to 55 steps.
    return std::max(std::min(maxDelta, std::max(EllipticReachX(width), EllipticReachY(height))), 1);
}

int RectangleSteps(int maxDelta, int width, int height) {
    return std::max(std::min(maxDelta, std::max(width / 2, height / 2)), 1);
}

// Rounds up so the two halves meet at an odd size: 25 gives 13, and both halves cover the middle
// row.
int CenterHalf(int extent) { return (extent + 1) / 2; }

namespace {

// The band between two positions, the larger one excluded.
int Low(int a, int b) { return std::min(a, b); }
// The centre painters need the ordering because their first pass goes from 0 up to half and the
// later ones go back down.
int High(int a, int b) { return std::max(a, b); }

void FillIfAny(FillTarget& target, const Box& area, StepRgb color) {
    if (!area.Empty()) target.FillRect(area, color);
}

}  // namespace

void PaintHorizontal(const GradientRamp& ramp, int width, int height, FillTarget& target) {
    const int n = LinearSteps(ramp.MaxDelta());
    int left = 0;
    for (int i = 1; i <= n; ++i) {
        // With width 75 and 255 steps, steps 1 to 3 give 0 and paint nothing; step 4 gives 1 and
        // fills column 0. Each strip starts where the last one ended, so there are no gaps, and
        // step n ends exactly at width.
        const int right = MulDivTrunc(i, width, n);
        FillIfAny(target, {left, 0, right, height}, ramp.StepColor(i, n));
        left = right;
    }
}

void PaintVertical(const GradientRamp& ramp, int width, int height, FillTarget& target) {
    const int n = LinearSteps(ramp.MaxDelta());
    int top = 0;
    for (int i = 1; i <= n; ++i) {
        const int bottom = MulDivTrunc(i, height, n);
        FillIfAny(target, {0, top, width, bottom}, ramp.StepColor(i, n));
        top = bottom;
    }
}

void PaintElliptic(const GradientRamp& ramp, int width, int height, FillTarget& target) {
    const int reachX = EllipticReachX(width);
    const int reachY = EllipticReachY(height);
    const int n = EllipticSteps(ramp.MaxDelta(), width, height);
    // The first ellipse's box is a quarter of the size larger on every side, so
    // its curve clears the corners.
    const int marginX = width / 4;
    const int marginY = height / 4;
    // Starts at 0 to lay down the begin colour; each later ellipse covers the middle of the one
    // before, so the order matters.
    for (int i = 0; i <= n; ++i) {
        const int u = MulDivTrunc(i, reachX, n);
        const int v = MulDivTrunc(i, reachY, n);
        target.FillEllipse({-marginX + u, -marginY + v, width + marginX - u, height + marginY - v},
                           ramp.StepColor(i, n));
    }
}

void PaintRectangle(const GradientRamp& ramp, int width, int height, FillTarget& target) {
    const int n = RectangleSteps(ramp.MaxDelta(), width, height);
    // Step 0 fills the whole area and each later step a smaller rectangle on top. At 75 by 25 with
    // 37 steps the last one is the single pixel at (37, 12).
    for (int i = 0; i <= n; ++i) {
        const int u = MulDivTrunc(i, width / 2, n);
        const int v = MulDivTrunc(i, height / 2, n);
        FillIfAny(target, {u, v, width - u, height - v}, ramp.StepColor(i, n));
    }
}

void PaintVertCenter(const GradientRamp& ramp, int width, int height, FillTarget& target) {
    const int n = LinearSteps(ramp.MaxDelta());
    const int half = CenterHalf(height);
    // From the end colour at the centre line outward: each pass paints only the
    // band its t adds, so most passes of a low button paint nothing.
    int previous = 0;
    // The first pass covers both halves with the end colour. Each later one repaints the band from
    // its own t up to the previous t, ending with the begin colour at the outer edges.
    for (int i = n; i >= 0; --i) {
        const int t = MulDivTrunc(i, half, n);
        const StepRgb color = ramp.StepColor(i, n);
        FillIfAny(target, {0, Low(previous, t), width, High(previous, t)}, color);
        // The same band mirrored from the bottom edge.
        FillIfAny(target, {0, Low(height - t, height - previous), width, High(height - t, height - previous)}, color);
        previous = t;
    }
}

void PaintHorizCenter(const GradientRamp& ramp, int width, int height, FillTarget& target) {
    const int n = LinearSteps(ramp.MaxDelta());
    const int half = CenterHalf(width);
    int previous = 0;
    // Works as PaintVertCenter does, with columns in place of rows.
    for (int i = n; i >= 0; --i) {
        const int t = MulDivTrunc(i, half, n);
        const StepRgb color = ramp.StepColor(i, n);
        FillIfAny(target, {Low(previous, t), 0, High(previous, t), height}, color);
        FillIfAny(target, {Low(width - t, width - previous), 0, High(width - t, width - previous), height}, color);
        previous = t;
    }
}

void PaintGradient(TGradientStyle style, const GradientRamp& ramp, int width, int height, FillTarget& target) {
    // A value outside the listed styles paints nothing, so a new style needs its own case here.
    switch (style) {
        case gsHorizontal:
            PaintHorizontal(ramp, width, height, target);
            break;
        case gsVertical:
            PaintVertical(ramp, width, height, target);
            break;
        case gsElliptic:
            PaintElliptic(ramp, width, height, target);
            break;
        case gsRectangle:
            PaintRectangle(ramp, width, height, target);
            break;
        case gsVertCenter:
            PaintVertCenter(ramp, width, height, target);
            break;
        case gsHorizCenter:
            PaintHorizCenter(ramp, width, height, target);
            break;
    }
}

}  // namespace ondulix::ui
