#include "effects/displacement_chain.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "effects/effect_math.h"
#include "effects/fast_sine.h"
#include "effects/fetch_wrap.h"
#include "effects/pixel_gather.h"
#include "effects/radial_waves_position.h"
#include "effects/resampled_copy.h"
#include "effects/row_workers.h"
#include "effects/sampler.h"
#include "effects/simd.h"
#include "effects/sine_shift_table.h"

namespace ondulix::fx {

namespace {

// Working space for the real positions of a strip of a row: a strip short
// enough that every array of it stays in the first-level cache while the
// effects pass over it one after another and the gather reads it.
struct RowSpace {
    explicit RowSpace(int w)
        : y(static_cast<std::size_t>(w)),
          x(y.size()),
          rowsIn(y.size()),
          angle(y.size()),
          sine(y.size()),
          rows(y.size()),
          columns(y.size()),
          around(y.size()) {}
    std::vector<double> y, x, rowsIn, angle, sine;
    std::vector<AxisSample> rows, columns;
    std::vector<std::int32_t> r, c;
    std::vector<std::uint32_t> around;
    std::vector<std::int64_t> index = std::vector<std::int64_t>(y.size());
    // A whole row's first half, for an effect that takes a row's values once
    // (the radial waves' MapGrid): the row they are of, or -1.
    struct HalfRow {
        int row = -1;
        std::vector<double> y, x, angle, sine;
    } half;
    // The vector blend's samples (BlendOffsets).
    std::vector<std::int32_t> o00 = std::vector<std::int32_t>(y.size()), o01 = o00, o10 = o00, o11 = o00, wx = o00,
                              wy = o00;
};

// The strip the bilinear chain works on at a time (see RowSpace).
constexpr int kStrip = 256;

bool AllZero(const std::vector<std::int32_t>& shifts) {
    return std::all_of(shifts.begin(), shifts.end(), [](std::int32_t s) { return s == 0; });
}

}  // namespace

// Where an effect fetches each output pixel from. Positions come in as the
// effect's output pixels and go out as the places it reads, before any other
// effect's rule: whole pixels already rounded and brought into the picture by
// the effect's own rule (the nearest sampler's exact definition), or real
// positions as the effect computes them before its Round, which the chain
// brings into the picture by the rules below.
class DisplacementChain::Stage {
public:
    Stage(Edge rows, Edge columns) : rowEdge(rows), columnEdge(columns) {}
    virtual ~Stage() = default;
    // (r[i], c[i]) lie in the picture.
    virtual void MapWhole(std::int32_t* r, std::int32_t* c, int count) const = 0;
    // (y[i], x[i]) lie in the picture: [0, h) x [0, w).
    virtual void MapReal(RowSpace& s, int count) const = 0;
    // MapReal of the output pixels (y, x0 + i): the positions an effect takes
    // when it is the last of a gather. An effect whose positions part by axis
    // there can take them from tables.
    virtual void MapGrid(RowSpace& s, int y, int x0, int count) const {
        for (int i = 0; i < count; ++i) {
            s.y[static_cast<std::size_t>(i)] = y;
            s.x[static_cast<std::size_t>(i)] = x0 + i;
        }
        MapReal(s, count);
    }

    // Whether MapReal changes the rows (the columns) of the positions: one
    // it leaves alone stays in the picture, where a wrapping rule leaves it.
    virtual bool MovesRows() const { return true; }
    virtual bool MovesColumns() const { return true; }

    const Edge rowEdge, columnEdge;
};

namespace {

using Stage = DisplacementChain::Stage;

// The row kernels of the real positions: plain loops over a row, which the
// compiler turns into vector code, built a second time for AVX2 where the
// processor has it (the same operations in wider lanes, with no fused
// multiply-add, so the same bits).
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define ONDULIX_ROW_KERNEL __attribute__((target_clones("avx2", "default")))
#else
#define ONDULIX_ROW_KERNEL
#endif

// moved[i] += sin(along[i] * scale) * amount; near: every angle is known to
// lie within the fast sine's range.
ONDULIX_ROW_KERNEL void AddSines(const double* along, double* moved, int count, double scale, double amount,
                                 bool near) {
    if (near) {
        AddScaledNearSines(along, moved, count, scale, amount);
    } else {
        AddScaledSines(along, moved, count, scale, amount);
    }
}

// A sine a stage adds to one axis of its positions, read along the other:
// moved += sin(along * scale) * amount. The positions a stage takes lie in
// the picture, so along an axis of n pixels every angle is below n * |scale|,
// and where that is well within the fast sine's range no row needs to look
// for far angles.
struct AxisSine {
    AxisSine(double scale, double amount, int along)
        : scale(scale), amount(amount), near(along * std::fabs(scale) < kFastSineRange / 2) {}
    void Add(const double* along, double* moved, int count) const {
        AddSines(along, moved, count, scale, amount, near);
    }
    double scale, amount;
    bool near;
};

// The radial waves' real positions (see RadialStage): the angle of each
// position, then its move by the sine of the angle.
ONDULIX_ROW_KERNEL void RadialAngles(const double* y, const double* x, double* angle, int count,
                                     const radial::Geometry& g, double scale) {
    const double cx = g.cx, cy = g.cy, ax = g.ax, ay = g.ay, phase = g.phaseRad;
    for (int i = 0; i < count; ++i) {
        const double u = (x[i] - cx) * ax;
        const double v = (y[i] - cy) * ay;
        angle[i] = std::sqrt(u * u + v * v) * scale + phase;
    }
}

ONDULIX_ROW_KERNEL void Sines(const double* angle, double* sine, int count) { FastSines(angle, sine, count); }

// (The aspect factors divide as multiplications by their inverses: a
// position off by a unit of its last place.)
ONDULIX_ROW_KERNEL void RadialMove(double* y, double* x, const double* sine, int count, const radial::Geometry& g,
                                   double amplitude, bool reflective) {
    const double cx = g.cx, cy = g.cy, ax = g.ax, ay = g.ay, bx = 1 / g.ax, by = 1 / g.ay;
    if (reflective) {
        for (int i = 0; i < count; ++i) {
            const double k = std::fabs(sine[i]) * amplitude;
            x[i] = k * ((x[i] - cx) * ax) * bx + cx;
            y[i] = k * ((y[i] - cy) * ay) * by + cy;
        }
    } else {
        for (int i = 0; i < count; ++i) {
            const double k = sine[i] * amplitude;
            x[i] = (k + (x[i] - cx) * ax) * bx + cx;
            y[i] = (k + (y[i] - cy) * ay) * by + cy;
        }
    }
}

// Real positions brought into the picture by the rule (fx::EdgePosition, the
// same arithmetic without a branch).
ONDULIX_ROW_KERNEL void EdgeRow(Edge edge, double* v, int count, int n) {
    const double nd = n;
    // The rule leaves a position inside the picture as it is, and most strips
    // lie wholly inside: one pass of comparisons tells, and the division
    // below is left to the strips that reach past an edge.
    const double last = edge == Edge::Hold ? nd - 1 : nd;
    // (Lanes as wide as the positions', so that no packing comes between.)
    std::int64_t outside = 0;
    if (edge == Edge::Hold) {
        for (int i = 0; i < count; ++i)
            outside |= static_cast<std::int64_t>(!(v[i] >= 0.0)) | static_cast<std::int64_t>(!(v[i] <= last));
    } else {
        for (int i = 0; i < count; ++i)
            outside |= static_cast<std::int64_t>(!(v[i] >= 0.0)) | static_cast<std::int64_t>(!(v[i] < last));
    }
    if (outside == 0) return;
    if (edge == Edge::Hold) {
        for (int i = 0; i < count; ++i) v[i] = std::min(std::max(v[i], 0.0), nd - 1);
        return;
    }
    const double back = edge == Edge::FetchWrap ? 1 : 0;
    for (int i = 0; i < count; ++i) {
        const double p = v[i];
        const double q = p < 0 ? p - back : p;
        const double r = q - nd * std::floor(q / nd);
        v[i] = p >= 0 && p < nd - 1 ? p : (r < nd ? r : 0);
    }
}

// An axis of n pixels under an edge rule, as the vector lanes of
// BlendOffsetRow take it: a whole-pixel index i within (-n, 2n) goes to
// i < 0: Wrap i + n, FetchWrap i + n - 1 (fx::EdgeIndex), Hold 0;
// i >= n: Wrap and FetchWrap i - n, Hold n - 1.
struct EdgeLanes {
    EdgeLanes(Edge edge, int size)
        : n(size),
          below(edge == Edge::FetchWrap ? size - 1 : size),
          hold(edge == Edge::Hold ? -1 : 0),
          nearLow(1.0 - size),
          nearHigh(2.0 * size - 2) {}
    std::int32_t Index(std::int32_t i) const {
        const std::int32_t low = (i + below) & ~hold;
        const std::int32_t high = ((i - n) & ~hold) | ((n - 1) & hold);
        return i < 0 ? low : (i >= n ? high : i);
    }
    // Positions whose two neighbours Index brings in: (-n + 1, 2n - 2). (Both
    // comparisons made, so that a loop that holds them is vectorised.)
    bool Near(double p) const { return static_cast<int>(p > nearLow) & static_cast<int>(p < nearHigh); }
    std::int32_t n, below, hold;
    double nearLow, nearHigh;
};

// The vector blend's offsets and weights (BlendOffsets) for the positions
// (y[i], x[i]) of a strip, as SampleAt gives the samples, in vector lanes for
// the positions within an extent of the picture (nearly all): the fixed point
// rounded by adding and taking away 1.5 * 2^52, which rounds p * 4096 to an
// integer (ties to even), and the rules as EdgeLanes has them. Returns whether
// any pixel lies beyond, for SampleAt itself (see SampleBlendRow).
ONDULIX_ROW_KERNEL bool BlendOffsetRow(const double* __restrict y, const double* __restrict x, int count,
                                       EdgeLanes rows, EdgeLanes columns, std::int32_t rowBytes,
                                       std::int32_t* __restrict o00, std::int32_t* __restrict o01,
                                       std::int32_t* __restrict o10, std::int32_t* __restrict o11,
                                       std::int32_t* __restrict wx, std::int32_t* __restrict wy) {
    std::int64_t far = 0;
    for (int i = 0; i < count; ++i) {
        // (Held within 2^18 pixels, so that the far ones convert too; by
        // values, where std::clamp's reference would keep the loop scalar.)
        const auto held = [](double p) { return (p < -0x1p18 ? -0x1p18 : (p > 0x1p18 ? 0x1p18 : p)) * kOne; };
        const double ty = held(y[i]), tx = held(x[i]);
        const auto qy = static_cast<std::int32_t>((ty + 0x1.8p52) - 0x1.8p52);
        const auto qx = static_cast<std::int32_t>((tx + 0x1.8p52) - 0x1.8p52);
        const std::int32_t iy = qy >> kFractionBits, ix = qx >> kFractionBits;
        // Unsigned products, so that the lanes of a far position wrap harmlessly.
        const auto stride = static_cast<std::uint32_t>(rowBytes);
        const std::uint32_t top = static_cast<std::uint32_t>(rows.Index(iy)) * stride;
        const std::uint32_t bottom = static_cast<std::uint32_t>(rows.Index(iy + 1)) * stride;
        const std::uint32_t left = 3 * static_cast<std::uint32_t>(columns.Index(ix));
        const std::uint32_t right = 3 * static_cast<std::uint32_t>(columns.Index(ix + 1));
        o00[i] = static_cast<std::int32_t>(top + left);
        o01[i] = static_cast<std::int32_t>(top + right);
        o10[i] = static_cast<std::int32_t>(bottom + left);
        o11[i] = static_cast<std::int32_t>(bottom + right);
        const std::int32_t fy = qy & (kOne - 1), fx = qx & (kOne - 1);
        wx[i] = (fx << 16) | (kOne - fx);
        wy[i] = (fy << 16) | (kOne - fy);
        far |= static_cast<std::int64_t>(!rows.Near(y[i])) | static_cast<std::int64_t>(!columns.Near(x[i]));
    }
    return far != 0;
}

// Whether every position of a strip has both its neighbours inside the
// picture on both axes: 0 <= y, y * 4096 rounds below (h - 1) * 4096 (so
// the row below the first neighbour is a row of the picture, even for a
// whole-pixel position whose second neighbour has no weight), and alike for
// x. Most strips do, and BlendOffsetRowInside then needs no edge rule. (Lanes
// as wide as the positions', so that no packing comes between.)
ONDULIX_ROW_KERNEL bool StripInside(const double* __restrict y, const double* __restrict x, int count, int h, int w) {
    const double yEnd = (h - 1) - 1.0 / kOne, xEnd = (w - 1) - 1.0 / kOne;
    std::int64_t outside = 0;
    for (int i = 0; i < count; ++i) {
        outside |= static_cast<std::int64_t>(!(y[i] >= 0.0)) | static_cast<std::int64_t>(!(y[i] < yEnd)) |
                   static_cast<std::int64_t>(!(x[i] >= 0.0)) | static_cast<std::int64_t>(!(x[i] < xEnd));
    }
    return outside == 0;
}

// BlendOffsetRow for a strip that StripInside holds: the same fixed point,
// every index its own.
ONDULIX_ROW_KERNEL void BlendOffsetRowInside(const double* __restrict y, const double* __restrict x, int count,
                                             std::int32_t rowBytes, std::int32_t* __restrict o00,
                                             std::int32_t* __restrict o01, std::int32_t* __restrict o10,
                                             std::int32_t* __restrict o11, std::int32_t* __restrict wx,
                                             std::int32_t* __restrict wy) {
    for (int i = 0; i < count; ++i) {
        const auto qy = static_cast<std::int32_t>((y[i] * kOne + 0x1.8p52) - 0x1.8p52);
        const auto qx = static_cast<std::int32_t>((x[i] * kOne + 0x1.8p52) - 0x1.8p52);
        const std::int32_t top = (qy >> kFractionBits) * rowBytes;
        const std::int32_t left = 3 * (qx >> kFractionBits);
        o00[i] = top + left;
        o01[i] = top + left + 3;
        o10[i] = top + rowBytes + left;
        o11[i] = top + rowBytes + left + 3;
        const std::int32_t fy = qy & (kOne - 1), fx = qx & (kOne - 1);
        wx[i] = (fx << 16) | (kOne - fx);
        wy[i] = (fy << 16) | (kOne - fy);
    }
}

// BlendOffsetRow, and SampleAt under the first effect's rules for the pixels
// it leaves. (A whole-pixel position's second neighbour, which SampleAt does
// not name, has no weight.)
void SampleBlendRow(RowSpace& s, int count, int h, int w, Edge rowEdge, Edge columnEdge, std::int32_t rowBytes) {
    if (StripInside(s.y.data(), s.x.data(), count, h, w)) {
        BlendOffsetRowInside(s.y.data(), s.x.data(), count, rowBytes, s.o00.data(), s.o01.data(), s.o10.data(),
                             s.o11.data(), s.wx.data(), s.wy.data());
        return;
    }
    const EdgeLanes rows(rowEdge, h), columns(columnEdge, w);
    if (!BlendOffsetRow(s.y.data(), s.x.data(), count, rows, columns, rowBytes, s.o00.data(), s.o01.data(),
                        s.o10.data(), s.o11.data(), s.wx.data(), s.wy.data()))
        return;
    for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i) {
        if (rows.Near(s.y[i]) && columns.Near(s.x[i])) continue;
        const AxisSample r = SampleAt(s.y[i], rowEdge, h);
        const AxisSample c = SampleAt(s.x[i], columnEdge, w);
        s.o00[i] = r.i0 * rowBytes + 3 * c.i0;
        s.o01[i] = r.i0 * rowBytes + 3 * c.i1;
        s.o10[i] = r.i1 * rowBytes + 3 * c.i0;
        s.o11[i] = r.i1 * rowBytes + 3 * c.i1;
        s.wx[i] = (c.f << 16) | (kOne - c.f);
        s.wy[i] = (r.f << 16) | (kOne - r.f);
    }
}

// The swizzle's fold between pixels: 2t, or 2n - 1 - 2t from the middle on.
inline double Fold(double t, int n) {
    const double twice = 2 * t;
    return twice < n - 0.5 ? twice : 2.0 * n - 1 - twice;
}

ONDULIX_ROW_KERNEL void FoldRow(double* v, int count, int n) {
    for (int i = 0; i < count; ++i) v[i] = Fold(v[i], n);
}

// The place in the water's map (LevelMap) of the level at or before each
// position; the positions lie in the picture, so truncation is their floor.
ONDULIX_ROW_KERNEL void LevelIndexRow(const double* y, const double* x, int count, std::int64_t stride,
                                      std::int64_t* index) {
    for (int i = 0; i < count; ++i)
        index[i] = std::int64_t{static_cast<std::int32_t>(y[i])} * stride + static_cast<std::int32_t>(x[i]);
}

// The water displacement between pixels: y + upDown * (1 + b), x + leftRight
// * (1 + b), b the bilinear blend of the brightness (level / 255) of the four
// map pixels around (y, x). around[i] packs their levels, (row, column),
// (row, column + 1), (row + 1, column), (row + 1, column + 1) from the lowest
// byte up; the positions lie in the picture, so truncation is their floor.
ONDULIX_ROW_KERNEL void WaterRow(double* y, double* x, const std::uint32_t* around, int count, double upDown,
                                 double leftRight) {
    for (int i = 0; i < count; ++i) {
        const double fy = y[i] - static_cast<double>(static_cast<std::int32_t>(y[i]));
        const double fx = x[i] - static_cast<double>(static_cast<std::int32_t>(x[i]));
        const std::uint32_t a = around[i];
        const auto level = [a](int k) { return static_cast<double>(static_cast<std::int32_t>((a >> (8 * k)) & 0xFF)); };
        const double top = level(0) * (1 - fx) + level(1) * fx;
        const double bottom = level(2) * (1 - fx) + level(3) * fx;
        const double b = (top * (1 - fy) + bottom * fy) * (1.0 / 255);
        y[i] = y[i] + upDown + upDown * b;
        x[i] = x[i] + leftRight + leftRight * b;
    }
}

// out(y, x) = in(y + dy(x), x + dx(y)), both wrapped once.
class SineBothStage final : public Stage {
public:
    SineBothStage(int w, int h, std::int32_t upDown, std::int32_t leftRight, long double d1, long double d2, bool whole)
        : Stage(Edge::Wrap, Edge::Wrap),
          w_(w),
          h_(h),
          upDownSine_(1 / static_cast<double>(d1), upDown, w),
          leftRightSine_(1 / static_cast<double>(d2), leftRight, h) {
        if (whole) {
            dy_ = SineShiftTable(w, d1, upDown);
            dx_ = SineShiftTable(h, d2, leftRight);
        }
    }
    bool Still() const { return AllZero(dy_) && AllZero(dx_); }

    void MapWhole(std::int32_t* r, std::int32_t* c, int count) const override {
        for (int i = 0; i < count; ++i) {
            const std::int32_t y = r[i];
            const std::int32_t x = c[i];
            r[i] = static_cast<std::int32_t>(WrapOnce(std::int64_t{y} + dy_[static_cast<std::size_t>(x)], h_));
            c[i] = static_cast<std::int32_t>(WrapOnce(std::int64_t{x} + dx_[static_cast<std::size_t>(y)], w_));
        }
    }
    void MapReal(RowSpace& s, int count) const override {
        // dy from the columns, dx from the rows as they came in.
        std::copy_n(s.y.begin(), count, s.rowsIn.begin());
        upDownSine_.Add(s.x.data(), s.y.data(), count);
        leftRightSine_.Add(s.rowsIn.data(), s.x.data(), count);
    }

private:
    int w_, h_;
    AxisSine upDownSine_, leftRightSine_;
    std::vector<std::int32_t> dy_, dx_;
};

// The push-form sines: out(y, x) = in(y - dy(x), x) (up/down) or
// in(y, x - dx(y)) (left/right), wrapped once.
class SineOneAxisStage final : public Stage {
public:
    SineOneAxisStage(bool upDown, int w, int h, std::int32_t amount, long double d, bool whole)
        : Stage(Edge::Wrap, Edge::Wrap),
          upDown_(upDown),
          w_(w),
          h_(h),
          sine_(1 / static_cast<double>(d), -static_cast<double>(amount), upDown ? w : h) {
        if (whole) shifts_ = SineShiftTable(upDown ? w : h, d, amount);
    }
    bool Still() const { return AllZero(shifts_); }

    void MapWhole(std::int32_t* r, std::int32_t* c, int count) const override {
        for (int i = 0; i < count; ++i) {
            if (upDown_) {
                r[i] = static_cast<std::int32_t>(
                    WrapOnce(std::int64_t{r[i]} - shifts_[static_cast<std::size_t>(c[i])], h_));
            } else {
                c[i] = static_cast<std::int32_t>(
                    WrapOnce(std::int64_t{c[i]} - shifts_[static_cast<std::size_t>(r[i])], w_));
            }
        }
    }
    void MapReal(RowSpace& s, int count) const override {
        std::vector<double>& along = upDown_ ? s.x : s.y;
        std::vector<double>& moved = upDown_ ? s.y : s.x;
        sine_.Add(along.data(), moved.data(), count);
    }
    // The rule wraps both axes, so the one the sine does not move needs none.
    bool MovesRows() const override { return upDown_; }
    bool MovesColumns() const override { return !upDown_; }

private:
    bool upDown_;
    int w_, h_;
    AxisSine sine_;
    std::vector<std::int32_t> shifts_;
};

// The rings round the centre (radial_waves_position.h): plain mode wraps,
// reflective mode holds inside the picture.
class RadialStage final : public Stage {
public:
    RadialStage(int w, int h, std::int32_t amplitude, const radial::Geometry& g, bool reflective)
        : Stage(reflective ? Edge::Hold : Edge::FetchWrap, reflective ? Edge::Hold : Edge::FetchWrap),
          w_(w),
          h_(h),
          amplitude_(amplitude),
          g_(g),
          reflective_(reflective) {}

    void MapWhole(std::int32_t* r, std::int32_t* c, int count) const override {
        for (int i = 0; i < count; ++i) {
            const double u = radial::AxisOffset(c[i], g_.cx, g_.ax);
            const double v = radial::AxisOffset(r[i], g_.cy, g_.ay);
            const double s = radial::Shift(radial::Distance(u, v), g_.L, g_.phaseRad, amplitude_, reflective_);
            const double x = radial::Position(s, u, g_.ax, g_.cx, reflective_);
            const double y = radial::Position(s, v, g_.ay, g_.cy, reflective_);
            if (reflective_) {
                c[i] = radial::FetchIndex<true>(RoundEven(x), w_);
                r[i] = radial::FetchIndex<true>(RoundEven(y), h_);
            } else {
                c[i] = radial::FetchIndex<false>(RoundEven(x), w_);
                r[i] = radial::FetchIndex<false>(RoundEven(y), h_);
            }
        }
    }
    void MapReal(RowSpace& s, int count) const override {
        RadialAngles(s.y.data(), s.x.data(), s.angle.data(), count, g_, Scale());
        Sines(s.angle.data(), s.sine.data(), count);
        RadialMove(s.y.data(), s.x.data(), s.sine.data(), count, g_, amplitude_, reflective_);
    }
    // Columns x and w - 1 - x lie equally far from the centre, to the bit
    // (their offsets differ in sign alone): the sines of a row's first half,
    // taken once per row, serve the whole row.
    void MapGrid(RowSpace& s, int y, int x0, int count) const override {
        const int half = (w_ + 1) / 2;
        RowSpace::HalfRow& r = s.half;
        if (r.row != y) {
            const auto n = static_cast<std::size_t>(half);
            r.y.assign(n, y);
            r.x.resize(n);
            for (int x = 0; x < half; ++x) r.x[static_cast<std::size_t>(x)] = x;
            r.angle.resize(n);
            r.sine.resize(n);
            RadialAngles(r.y.data(), r.x.data(), r.angle.data(), half, g_, Scale());
            Sines(r.angle.data(), r.sine.data(), half);
            r.row = y;
        }
        for (int i = 0; i < count; ++i) {
            const int x = x0 + i;
            const auto k = static_cast<std::size_t>(i);
            s.y[k] = y;
            s.x[k] = x;
            s.sine[k] = r.sine[static_cast<std::size_t>(std::min(x, w_ - 1 - x))];
        }
        RadialMove(s.y.data(), s.x.data(), s.sine.data(), count, g_, amplitude_, reflective_);
    }

private:
    double Scale() const { return static_cast<double>(kTwoPiPrime) / g_.L; }

    int w_, h_;
    std::int32_t amplitude_;
    radial::Geometry g_;
    bool reflective_;
};

// Brightness of a map pixel whose largest channel is `level`: level / 255 in
// extended, stored in single precision, as WaterDisplace takes it.
float Brightness(int level) { return static_cast<float>(static_cast<long double>(level) / 255); }

}  // namespace

// The water's map: the largest channel of every pixel, row after row, each
// row with a copy of its last level after it and a copy of the last row below
// them all, so that the four levels around any position in the picture lie
// in two pairs of neighbouring bytes (the edge held, as between pixels).
struct DisplacementChain::LevelMap {
    int w = 0, h = 0;
    std::vector<std::uint8_t> levels;  // (h + 1) rows of w + 1

    std::size_t Stride() const { return static_cast<std::size_t>(w) + 1; }
    const std::uint8_t* Row(int r) const { return levels.data() + static_cast<std::size_t>(r) * Stride(); }
    std::uint8_t* Row(int r) { return levels.data() + static_cast<std::size_t>(r) * Stride(); }
    void Allocate(int width, int height) {
        w = width;
        h = height;
        levels.resize(Stride() * (static_cast<std::size_t>(h) + 1));
    }
    // The row below the last and the column after it, once the rest is in.
    void Pad() {
        for (int r = 0; r < h; ++r) Row(r)[w] = Row(r)[w - 1];
        std::copy_n(Row(h - 1), Stride(), Row(h));
    }
};

namespace {

using LevelMap = DisplacementChain::LevelMap;

// The largest channel of each of count pixels.
void LevelsOfPortable(const std::uint8_t* pixels, int count, std::uint8_t* out) {
    for (int x = 0; x < count; ++x, pixels += 3) out[x] = std::max({pixels[0], pixels[1], pixels[2]});
}

#if defined(__x86_64__) && defined(__GNUC__)
// Five pixels a step: the largest of the bytes 0-2, 3-5, ... of sixteen
// lands on bytes 0, 3, ..., which move to the front. A step writes sixteen
// bytes, so it needs sixteen of room.
__attribute__((target("ssse3"))) void LevelsOfSsse3(const std::uint8_t* pixels, int count, std::uint8_t* out) {
    const __m128i front = _mm_setr_epi8(0, 3, 6, 9, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    int x = 0;
    for (; x + 16 <= count; x += 5, pixels += 15) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels));
        const __m128i m = _mm_max_epu8(_mm_max_epu8(v, _mm_srli_si128(v, 1)), _mm_srli_si128(v, 2));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_shuffle_epi8(m, front));
    }
    LevelsOfPortable(pixels, count - x, out + x);
}
#endif

void LevelsOf(const std::uint8_t* pixels, int count, std::uint8_t* out, bool simd) {
#if defined(__x86_64__) && defined(__GNUC__)
    if (simd) {
        LevelsOfSsse3(pixels, count, out);
        return;
    }
#endif
    static_cast<void>(simd);
    LevelsOfPortable(pixels, count, out);
}

LevelMap Levels(const FastDIB& map, RowWorkers* workers) {
    LevelMap m;
    m.Allocate(map.Width(), map.Height());
    const bool simd = UseSimd();
    ForRows(workers, m.h, [&](std::int32_t begin, std::int32_t end) {
        for (int y = begin; y < end; ++y) LevelsOf(map.Row(y), m.w, m.Row(y), simd);
    });
    m.Pad();
    return m;
}

LevelMap Levels(const std::vector<std::uint8_t>& levels, int w, int h) {
    LevelMap m;
    m.Allocate(w, h);
    for (int y = 0; y < h; ++y) std::copy_n(levels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w), w, m.Row(y));
    m.Pad();
    return m;
}

// out(y, x) = in(y + upDown * (1 + b), x + leftRight * (1 + b)), b the map's
// brightness at (y, x); between pixels, b is the bilinear blend of the four
// around, held at the edges.
class WaterStage final : public Stage {
public:
    WaterStage(int w, int h, std::int32_t upDown, std::int32_t leftRight, LevelMap map)
        : Stage(Edge::FetchWrap, Edge::FetchWrap),
          w_(w),
          h_(h),
          upDown_(upDown),
          leftRight_(leftRight),
          map_(std::move(map)) {
        for (int level = 0; level < 256; ++level) brightness_[level] = Brightness(level);
    }

    void MapWhole(std::int32_t* r, std::int32_t* c, int count) const override {
        for (int i = 0; i < count; ++i) {
            const float b = brightness_[map_.Row(r[i])[c[i]]];
            r[i] = WrapFetch(Wrap32(RoundEven(static_cast<long double>(upDown_) * b + AddWrap(r[i], upDown_))), h_);
            c[i] =
                WrapFetch(Wrap32(RoundEven(static_cast<long double>(leftRight_) * b + AddWrap(c[i], leftRight_))), w_);
        }
    }
    void MapReal(RowSpace& s, int count) const override {
        // Where the levels lie, in vector lanes; then the levels with plain
        // loads; then the arithmetic in vector lanes.
        const std::size_t stride = map_.Stride();
        const std::uint8_t* levels = map_.levels.data();
        std::int64_t* index = s.index.data();
        LevelIndexRow(s.y.data(), s.x.data(), count, static_cast<std::int64_t>(stride), index);
        for (int i = 0; i < count; ++i) {
            const std::uint8_t* p = levels + index[i];
            std::uint16_t top, bottom;
            std::memcpy(&top, p, 2);
            std::memcpy(&bottom, p + stride, 2);
            s.around[static_cast<std::size_t>(i)] = std::uint32_t{top} | std::uint32_t{bottom} << 16;
        }
        WaterRow(s.y.data(), s.x.data(), s.around.data(), count, upDown_, leftRight_);
    }

private:
    int w_, h_;
    std::int32_t upDown_, leftRight_;
    LevelMap map_;
    float brightness_[256];
};

// The swizzle: the column fold, the comb (SineWaveUpDown with W - 1
// half-waves, which pushes pixels down, so they are read back upwards) and
// the row fold. Between pixels the fold is 2t, or 2n - 1 - 2t from the middle
// on; columns are held inside the picture, rows wrap.
class SwizzleStage final : public Stage {
public:
    SwizzleStage(int w, int h, std::int32_t amount, bool real)
        : Stage(Edge::Wrap, Edge::Hold), w_(w), h_(h), amount_(amount) {
        const float peaks = static_cast<float>(w - 1);
        if (peaks != 0) {
            d_ = SineDivisor(w, peaks);
            // (Along the folded columns, within the picture's width.)
            comb_ = AxisSine(1 / static_cast<double>(d_), -amount, w);
            if (!real) dy_ = SineShiftTable(w, d_, amount);
        } else if (!real) {
            dy_.assign(static_cast<std::size_t>(w), 0);
        }
        if (real) {
            // On the output pixels the fold and the comb of a column depend on
            // the column alone and the fold of a row on the row alone: row 0,
            // whose fold is 0, gives the columns' part (see MapGrid).
            RowSpace row(w);
            Stage::MapGrid(row, 0, 0, w);
            gridY_ = std::move(row.y);
            gridX_ = std::move(row.x);
        }
    }

    void MapWhole(std::int32_t* r, std::int32_t* c, int count) const override {
        for (int i = 0; i < count; ++i) {
            const int column = FoldedIndex(c[i], w_);
            r[i] = static_cast<std::int32_t>(
                WrapOnce(std::int64_t{FoldedIndex(r[i], h_)} - dy_[static_cast<std::size_t>(column)], h_));
            c[i] = column;
        }
    }
    void MapReal(RowSpace& s, int count) const override {
        FoldRow(s.x.data(), count, w_);
        FoldRow(s.y.data(), count, h_);
        if (w_ == 1 || amount_ == 0) return;
        comb_.Add(s.x.data(), s.y.data(), count);
    }
    // MapReal's sums, the row's fold added to the comb of row 0 (0 + c is c).
    void MapGrid(RowSpace& s, int y, int x0, int count) const override {
        const double row = Fold(y, h_);
        for (int i = 0; i < count; ++i) {
            const auto column = static_cast<std::size_t>(x0 + i);
            s.y[static_cast<std::size_t>(i)] = row + gridY_[column];
            s.x[static_cast<std::size_t>(i)] = gridX_[column];
        }
    }

private:
    int w_, h_;
    std::int32_t amount_;
    long double d_ = 1;
    AxisSine comb_{1, 0, 0};
    std::vector<std::int32_t> dy_;
    std::vector<double> gridY_, gridX_;
};

}  // namespace

DisplacementChain::DisplacementChain(FastDIB& frame, Sampling sampling, RowWorkers* workers, FastDIB* spare)
    : frame_(frame), sampling_(sampling), workers_(workers), spare_(spare) {}

DisplacementChain::~DisplacementChain() = default;

void DisplacementChain::Add(std::unique_ptr<Stage> stage) { stages_.push_back(std::move(stage)); }

// Each method checks its arguments as the routine does, in the same order, so
// that it fails with the same error; an effect that moves no pixel adds
// nothing.

void DisplacementChain::SineWaveBoth(std::int32_t upDown, std::int32_t leftRight, float peaksUpDown,
                                     float peaksLeftRight) {
    const int w = frame_.Width();
    const int h = frame_.Height();
    upDown = ClampToExtent(upDown, h);
    leftRight = ClampToExtent(leftRight, w);
    const long double d1 = CheckedSineDivisor(w, peaksUpDown);
    const long double d2 = CheckedSineDivisor(h, peaksLeftRight);
    if (w == 0 || h == 0) return;
    if (!std::isfinite(peaksUpDown) || !std::isfinite(peaksLeftRight)) throw EffectError(kInvalidOperation);
    const bool whole = sampling_ == Sampling::Nearest;
    auto stage = std::make_unique<SineBothStage>(w, h, upDown, leftRight, d1, d2, whole);
    if (whole ? stage->Still() : upDown == 0 && leftRight == 0) return;
    Add(std::move(stage));
}

void DisplacementChain::SineWaveUpDown(std::int32_t amount, float peaks) { AddOneAxisSine(true, amount, peaks); }

void DisplacementChain::SineWaveLeftRight(std::int32_t amount, float peaks) { AddOneAxisSine(false, amount, peaks); }

// The twins differ in the axis they move (the amount is clamped to it) and the
// one their sine runs along.
void DisplacementChain::AddOneAxisSine(bool upDown, std::int32_t amount, float peaks) {
    const int w = frame_.Width();
    const int h = frame_.Height();
    if (peaks == 0 || w == 0 || h == 0) return;
    if (!std::isfinite(peaks)) throw EffectError(kInvalidOperation);
    amount = ClampToExtent(amount, upDown ? h : w);
    const bool whole = sampling_ == Sampling::Nearest;
    auto stage = std::make_unique<SineOneAxisStage>(upDown, w, h, amount, SineDivisor(upDown ? w : h, peaks), whole);
    if (whole ? stage->Still() : amount == 0) return;
    Add(std::move(stage));
}

void DisplacementChain::RadialWaves(std::int32_t amplitude, std::int32_t wavelength, float phase, bool reflective) {
    const int w = frame_.Width();
    const int h = frame_.Height();
    if (w == 0 || h == 0) return;
    const radial::Geometry g = radial::MakeGeometry(w, h, wavelength, phase);
    // Plain mode with no amplitude fetches every pixel from its own place.
    if (!reflective && amplitude == 0) return;
    Add(std::make_unique<RadialStage>(w, h, amplitude, g, reflective));
}

void DisplacementChain::WaterSelf(std::int32_t upDown, std::int32_t leftRight) {
    if (frame_.Width() == 0 || frame_.Height() == 0 || (upDown == 0 && leftRight == 0)) return;
    // The map is the frame the effects before this one make, taken as the
    // gather draws it.
    LevelMap levels;
    if (stages_.empty()) {
        levels = Levels(frame_, workers_);
    } else {
        levels.Allocate(frame_.Width(), frame_.Height());
        Gather(&levels);
        levels.Pad();
    }
    Add(std::make_unique<WaterStage>(frame_.Width(), frame_.Height(), upDown, leftRight, std::move(levels)));
}

void DisplacementChain::WaterBuffer(std::int32_t upDown, std::int32_t leftRight, const FastDIB& map) {
    const int w = frame_.Width();
    const int h = frame_.Height();
    // A map of another size is resampled first, which fails for one a pixel
    // wide or high, even when nothing would move.
    const bool resample = map.Width() != w || map.Height() != h;
    std::vector<std::uint8_t> levels;
    if (resample) levels = ResampledLevels(map, w, h);
    if (w == 0 || h == 0 || (upDown == 0 && leftRight == 0)) return;
    Add(std::make_unique<WaterStage>(w, h, upDown, leftRight,
                                     resample ? Levels(levels, w, h) : Levels(map, workers_)));
}

void DisplacementChain::QuibSwizzle(std::int32_t amount) {
    const int w = frame_.Width();
    const int h = frame_.Height();
    if (w == 0 || h == 0) return;
    Add(std::make_unique<SwizzleStage>(w, h, ClampToExtent(amount, h), sampling_ == Sampling::Bilinear));
}

void DisplacementChain::Finish() { Gather(); }

// Output row y: the positions start as the row's pixels and go back through
// the effects from the last to the first; the first effect's rule brings its
// positions into the picture (as the nearest sampler's whole pixels already
// are), and the frame as it stood before the first effect is sampled there.
void DisplacementChain::Gather(LevelMap* levels) {
    if (stages_.empty()) return;
    const int w = frame_.Width();
    const int h = frame_.Height();
    FastDIB own;
    const FastDIB& source = TakeAsSource(frame_, spare_, own);
    const SourceView view{source.Bits(), source.RowBytes()};
    const bool whole = sampling_ == Sampling::Nearest;
    // The vector gather takes 32-bit offsets into the picture.
    const bool simd = UseSimd();
    const bool avx2 = UseAvx2() && source.RowBytes() * static_cast<std::ptrdiff_t>(h) < (std::ptrdiff_t{1} << 31);
    ForRows(workers_, h, [&](std::int32_t begin, std::int32_t end) {
        RowSpace s(whole ? w : std::min(w, kStrip));
        if (whole) {
            s.r.resize(static_cast<std::size_t>(w));
            s.c.resize(static_cast<std::size_t>(w));
        }
        for (int y = begin; y < end; ++y) {
            if (whole) {
                for (int x = 0; x < w; ++x) {
                    s.r[static_cast<std::size_t>(x)] = y;
                    s.c[static_cast<std::size_t>(x)] = x;
                }
                for (auto stage = stages_.rbegin(); stage != stages_.rend(); ++stage)
                    (*stage)->MapWhole(s.r.data(), s.c.data(), w);
                for (int x = 0; x < w; ++x) {
                    const std::int32_t r = s.r[static_cast<std::size_t>(x)];
                    const std::int32_t c = s.c[static_cast<std::size_t>(x)];
                    s.rows[static_cast<std::size_t>(x)] = {r, r, 0};
                    s.columns[static_cast<std::size_t>(x)] = {c, c, 0};
                }
                GatherRow<Bgr24, NearestSampler>(view, frame_.Row(y), w, s.rows.data(), s.columns.data());
                if (levels != nullptr) LevelsOf(frame_.Row(y), w, levels->Row(y), simd);
                continue;
            }
            for (int x0 = 0; x0 < w; x0 += kStrip) {
                const int count = std::min(kStrip, w - x0);
                for (std::size_t k = stages_.size(); k-- > 0;) {
                    const Stage& stage = *stages_[k];
                    if (k == stages_.size() - 1) {
                        stage.MapGrid(s, y, x0, count);
                    } else {
                        stage.MapReal(s, count);
                    }
                    if (k == 0) break;
                    if (stage.MovesRows()) EdgeRow(stage.rowEdge, s.y.data(), count, h);
                    if (stage.MovesColumns()) EdgeRow(stage.columnEdge, s.x.data(), count, w);
                }
                const Stage& first = *stages_.front();
                std::uint8_t* out = frame_.Row(y) + std::ptrdiff_t{3} * x0;
#if defined(__x86_64__) && defined(__GNUC__)
                if (avx2) {
                    SampleBlendRow(s, count, h, w, first.rowEdge, first.columnEdge,
                                   static_cast<std::int32_t>(view.rowBytes));
                    BlendRowAvx2(view.bits, out, count,
                                 {s.o00.data(), s.o01.data(), s.o10.data(), s.o11.data(), s.wx.data(), s.wy.data()});
                    if (levels != nullptr) LevelsOf(out, count, levels->Row(y) + x0, simd);
                    continue;
                }
#endif
                for (int i = 0; i < count; ++i) {
                    s.rows[static_cast<std::size_t>(i)] = SampleAt(s.y[static_cast<std::size_t>(i)], first.rowEdge, h);
                    s.columns[static_cast<std::size_t>(i)] =
                        SampleAt(s.x[static_cast<std::size_t>(i)], first.columnEdge, w);
                }
                GatherRow<Bgr24, BilinearSampler>(view, out, count, s.rows.data(), s.columns.data());
                if (levels != nullptr) LevelsOf(out, count, levels->Row(y) + x0, simd);
            }
        }
    });
    stages_.clear();
    ++gathers_;
}

}  // namespace ondulix::fx
