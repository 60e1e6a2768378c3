// The six gradient layouts of the gradient button, as sequences of solid fills.
//
// Each painter splits the run from the begin colour to the end colour into n
// steps and fills one area per step, later fills covering earlier ones. The
// colour of step i of n is begin + MulDivTrunc(i, delta, n) per byte, so step 0
// is the begin colour and step n the end colour. The painters know nothing of
// widgets: they hand their areas to a FillTarget, which may draw them or just
// record them.
#pragma once

#include <cstdint>

#include "ui/color.h"

namespace ondulix::ui {

enum TGradientStyle : std::uint8_t {
    gsHorizontal,
    gsVertical,
    gsElliptic,
    gsRectangle,
    gsVertCenter,
    gsHorizCenter,
};

// a * b / c with the product in 64 bits and the quotient truncated toward zero.
int MulDivTrunc(int a, int b, int c);

struct StepRgb {
    int red = 0;
    int green = 0;
    int blue = 0;
    friend bool operator==(const StepRgb&, const StepRgb&) = default;
};

// The begin colour's bytes and the end colour's byte differences. They are split
// from the colour values as stored, so a system colour is not looked up.
struct GradientRamp {
    int beginRed = 0;
    int beginGreen = 0;
    int beginBlue = 0;
    int deltaRed = 0;
    int deltaGreen = 0;
    int deltaBlue = 0;

    static GradientRamp Between(TColor beginColor, TColor endColor);
    int MaxDelta() const;                   // largest of |deltaRed|, |deltaGreen|, |deltaBlue|
    StepRgb StepColor(int i, int n) const;  // n >= 1
};

// An area of the picture; right and bottom are excluded, so a box with
// right <= left or bottom <= top covers nothing. Ellipse boxes may reach past
// the picture's edges.
struct Box {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool Empty() const { return right <= left || bottom <= top; }
    friend bool operator==(const Box&, const Box&) = default;
};

class FillTarget {
public:
    virtual ~FillTarget() = default;
    // A solid rectangle over the box.
    virtual void FillRect(const Box& area, StepRgb color) = 0;
    // A solid ellipse inscribed in the box, without outline.
    virtual void FillEllipse(const Box& box, StepRgb color) = 0;
};

// Step counts. Every painter uses at least one step, so equal colours give one
// solid area of that colour.
int LinearSteps(int maxDelta);                            // horizontal, vertical, both centre styles
int EllipticReachX(int width);                            // E = (W + 2 (W div 4)) div 2
int EllipticReachY(int height);                           // F = (H + 2 (H div 4)) div 2
int EllipticSteps(int maxDelta, int width, int height);   // min(maxDelta, max(E, F))
int RectangleSteps(int maxDelta, int width, int height);  // min(maxDelta, max(W div 2, H div 2))
int CenterHalf(int extent);                               // (extent + 1) div 2

void PaintHorizontal(const GradientRamp& ramp, int width, int height, FillTarget& target);
void PaintVertical(const GradientRamp& ramp, int width, int height, FillTarget& target);
void PaintElliptic(const GradientRamp& ramp, int width, int height, FillTarget& target);
void PaintRectangle(const GradientRamp& ramp, int width, int height, FillTarget& target);
void PaintVertCenter(const GradientRamp& ramp, int width, int height, FillTarget& target);
void PaintHorizCenter(const GradientRamp& ramp, int width, int height, FillTarget& target);

// The painter of the given style.
void PaintGradient(TGradientStyle style, const GradientRamp& ramp, int width, int height, FillTarget& target);

}  // namespace ondulix::ui
