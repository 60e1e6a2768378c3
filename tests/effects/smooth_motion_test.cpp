// The sub-pixel chain: each effect alone against positions and a bilinear
// sample computed here in plain double arithmetic (sharing no code with the
// chain), the cases where it must give exact pixels, the same bytes on any
// thread count, and how many times a chain samples the frame.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "effects/displacement_chain.h"
#include "effects/effects.h"
#include "effects/row_workers.h"
#include "effects/sampler.h"
#include "effects/simd.h"

namespace ondulix {
namespace {

constexpr double kPi = 3.14159265358979323846;

// ---- The reference --------------------------------------------------------

enum class Rule { Wrap, WrapMinusOne, Hold };

// Brings an index outside 0..n-1 back inside by the given rule. An index already inside comes back
// unchanged, so the three rules differ only past the edges.
long long Index(Rule rule, long long i, long long n) {
    if (i >= 0 && i < n) return i;
    switch (rule) {
        case Rule::Wrap:
            // The remainder of a negative number is zero or negative in C++, so n is added before
            // the second remainder. With n = 5, i = -7 gives -2, then 3.
            return ((i % n) + n) % n;
        case Rule::WrapMinusOne:
            // Past the low edge this lands one pixel short of a plain wrap: with n = 5, i = -1
            // gives 4 - 1 = 3, where Wrap gives 4, and i = -5 gives 4. Past the high edge both
            // agree: i = 5 gives 0.
            return i < 0 ? (n - 1) - ((-i) % n) : i % n;
        case Rule::Hold:
            break;
    }
    // Only Hold gets here: whatever lies past an edge takes the edge pixel itself.
    return i < 0 ? 0 : n - 1;
}

// A source position in fractional pixels. The row comes first, and the effects below fill it by
// position in braces, so swapping the fields would silently transpose every one of them.
struct Where {
    double y, x;
};

// The frame each output pixel (y, x) takes from where(y, x), blending the four
// pixels around it by their distances, the neighbours found by the rules.
FastDIB Resampled(const FastDIB& in, const std::function<Where(int, int)>& where, Rule rows, Rule columns) {
    const int w = in.Width();
    const int h = in.Height();
    FastDIB out(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const Where p = where(y, x);
            // Floor, not a cast, because positions can be negative. At -0.25 floor gives -1 with a
            // fraction of 0.75; a cast would give 0 and a negative weight.
            const double fy = std::floor(p.y), fx = std::floor(p.x);
            const double ty = p.y - fy, tx = p.x - fx;
            // The second neighbour is the first plus one before either goes through the rule, so
            // each is brought inside on its own. With 5 columns, 4.5 blends column 4 with 5, which
            // becomes 0 under Wrap and stays 4 under Hold.
            const long long y0 = Index(rows, static_cast<long long>(fy), h);
            const long long y1 = Index(rows, static_cast<long long>(fy) + 1, h);
            const long long x0 = Index(columns, static_cast<long long>(fx), w);
            const long long x1 = Index(columns, static_cast<long long>(fx) + 1, w);
            for (int k = 0; k < 3; ++k) {
                const auto at = [&](long long r, long long c) {
                    return static_cast<double>(in.Row(static_cast<int>(r))[3 * c + k]);
                };
                // The four weights add up to 1, so the blend stays between the smallest and the
                // largest of the four bytes and the rounded result fits a byte.
                const double v = (1 - ty) * ((1 - tx) * at(y0, x0) + tx * at(y0, x1)) +
                                 ty * ((1 - tx) * at(y1, x0) + tx * at(y1, x1));
                out.Row(y)[3 * x + k] = static_cast<std::uint8_t>(std::lround(v));
            }
        }
    }
    return out;
}

// Limits a shift to one picture size either way; callers pass the height for vertical amounts and
// the width for horizontal ones.
int Clamp(int amount, int limit) { return std::clamp(amount, -limit, limit); }

// Maps 0..n-1 onto itself, the even positions going up and then the odd ones coming down. For n =
// 5 it gives 0, 2, 4, 3, 1; for n = 4 it gives 0, 2, 3, 1. The half in the test separates 2t = n -
// 1 from 2t = n without relying on exact equality.
double Fold(double t, int n) { return 2 * t < n - 0.5 ? 2 * t : 2.0 * n - 1 - 2 * t; }

// One effect as the chain takes it and as the reference computes it.
struct Effect {
    // Shown in the failure trace, so a mismatch names its effect.
    std::string name;
    // Queues the effect on a chain, while reference below works out the same effect from an
    // untouched picture.
    std::function<void(fx::DisplacementChain&)> add;
    std::function<FastDIB(const FastDIB&)> reference;
};

// Both lambdas capture by value, since they run long after this function's parameters are gone.
// The other factories do the same.
Effect SineBoth(int ud, int lr, float pu, float pl) {
    return {"SineWaveBoth", [=](fx::DisplacementChain& c) { c.SineWaveBoth(ud, lr, pu, pl); },
            [=](const FastDIB& in) {
                const int w = in.Width(), h = in.Height();
                // x / d1 equals pi * pu * x / w, so pu half-waves span the width. Four columns
                // with pu = 2 give sines of 0, 1, 0, -1.
                const double d1 = w / kPi / pu, d2 = h / kPi / pl;
                const int a = Clamp(ud, h), b = Clamp(lr, w);
                return Resampled(
                    in,
                    [&](int y, int x) {
                        // Both shifts come from the output pixel's own x and y, not one from the
                        // result of the other. They are added, so a positive shift reads from
                        // further down or to the right.
                        return Where{y + std::sin(x / d1) * a, x + std::sin(y / d2) * b};
                    },
                    Rule::Wrap, Rule::Wrap);
            }};
}

Effect UpDown(int amount, float peaks) {
    return {"SineWaveUpDown", [=](fx::DisplacementChain& c) { c.SineWaveUpDown(amount, peaks); },
            [=](const FastDIB& in) {
                const double d = in.Width() / kPi / peaks;
                const int a = Clamp(amount, in.Height());
                return Resampled(
                    in,
                    [&](int y, int x) {
                        // Subtracted, unlike in SineBoth: a positive amount pushes the pixels
                        // down, so the source lies above. The double(x) is needed because an int
                        // variable does not convert to double inside braces.
                        return Where{y - std::sin(x / d) * a, double(x)};
                    },
                    Rule::Wrap, Rule::Wrap);
            }};
}

Effect LeftRight(int amount, float peaks) {
    return {"SineWaveLeftRight", [=](fx::DisplacementChain& c) { c.SineWaveLeftRight(amount, peaks); },
            [=](const FastDIB& in) {
                const double d = in.Height() / kPi / peaks;
                const int a = Clamp(amount, in.Width());
                return Resampled(
                    in,
                    [&](int y, int x) {
                        // The angle depends on the row alone, so a whole row slides by one
                        // distance and its pixels keep their spacing.
                        return Where{double(y), x - std::sin(y / d) * a};
                    },
                    Rule::Wrap, Rule::Wrap);
            }};
}

Effect Waves(int amplitude, int wavelength, float phase, bool reflective) {
    return {reflective ? "RadialWaves reflective" : "RadialWaves",
            [=](fx::DisplacementChain& c) { c.RadialWaves(amplitude, wavelength, phase, reflective); },
            [=](const FastDIB& in) {
                const int w = in.Width(), h = in.Height();
                // The centre lies midway between the first and last pixel, so an even size puts it
                // between two pixels: 4 x 2 gives (1.5, 0.5) as x, y.
                const double cx = (w - 1) / 2.0, cy = (h - 1) / 2.0;
                // Stretches the shorter axis to the length of the longer, which makes the rings
                // ellipses that follow the picture's shape. For 7 x 5, ay is 1.4 and ax is 1.
                const double ax = w < h ? double(h) / w : 1, ay = w > h ? double(w) / h : 1;
                const double phaseRad = kPi * phase / 180;
                const Rule rule = reflective ? Rule::Hold : Rule::WrapMinusOne;
                return Resampled(
                    in,
                    [&](int y, int x) {
                        const double u = (x - cx) * ax, v = (y - cy) * ay;
                        // The factors of 2 cancel, leaving pi * radius / wavelength, so a full
                        // sine period takes two wavelengths: with a wavelength of 5 the angle
                        // reaches 2 pi at radius 10.
                        const double angle = std::hypot(u, v) / (2.0 * wavelength) * 2 * kPi + phaseRad;
                        if (reflective) {
                            // Here s is a factor that scales the offset from the centre, not a
                            // distance. At s = 1 a pixel reads itself, at 0 it reads the centre,
                            // and above 1 it reads further out, possibly past the edge, where Hold
                            // applies.
                            const double s = std::fabs(std::sin(angle)) * amplitude;
                            return Where{s * v / ay + cy, s * u / ax + cx};
                        }
                        // Here s is a distance added alike to both stretched coordinates, so an
                        // amplitude of 0 leaves each pixel where it is. Dividing by ay and ax
                        // undoes the stretch.
                        const double s = std::sin(angle) * amplitude;
                        return Where{(s + v) / ay + cy, (s + u) / ax + cx};
                    },
                    rule, rule);
            }};
}

// The largest of the three channels, scaled to 0..1, so a pixel of 10, 200, 30 counts as 200 /
// 255, about 0.78.
double Brightness(const FastDIB& map, int y, int x) {
    const std::uint8_t* p = map.Row(y) + 3 * x;
    return std::max({p[0], p[1], p[2]}) / 255.0;
}

Effect WaterSelf(int ud, int lr) {
    return {"Water/Self", [=](fx::DisplacementChain& c) { c.WaterSelf(ud, lr); },
            [=](const FastDIB& in) {
                return Resampled(
                    in,
                    [&](int y, int x) {
                        const double b = Brightness(in, y, x);
                        // The shift runs from the amount itself on black to twice the amount on
                        // white: with ud = -3 a black pixel reads 3 rows up and a white one 6. The
                        // amounts are not clamped, so the edge rule has to cope with any distance.
                        return Where{y + ud + ud * b, x + lr + lr * b};
                    },
                    Rule::WrapMinusOne, Rule::WrapMinusOne);
            }};
}

// The lambdas hold copies of the shared pointer, which keeps the map alive as long as the effect.
// The reference reads the map at the output pixel's own place, so the map must be at least as
// large as the picture.
Effect WaterBuffer(int ud, int lr, const std::shared_ptr<FastDIB>& map) {
    return {"Water/Buffer", [=](fx::DisplacementChain& c) { c.WaterBuffer(ud, lr, *map); },
            [=](const FastDIB& in) {
                return Resampled(
                    in,
                    [&](int y, int x) {
                        const double b = Brightness(*map, y, x);
                        return Where{y + ud + ud * b, x + lr + lr * b};
                    },
                    Rule::WrapMinusOne, Rule::WrapMinusOne);
            }};
}

Effect Swizzle(int amount) {
    return {"QuibSwizzle", [=](fx::DisplacementChain& c) { c.QuibSwizzle(amount); },
            [=](const FastDIB& in) {
                const int w = in.Width(), h = in.Height();
                // With w - 1 half-waves across w columns the sine changes sign from one column to
                // the next, which gives the comb.
                const double d = w / kPi / (w - 1);
                const int a = Clamp(amount, h);
                return Resampled(
                    in,
                    [&](int y, int x) {
                        const double column = Fold(x, w);
                        // The angle uses the folded column, not x. A single column makes w - 1
                        // zero and d infinite, so its comb is set to 0 outright.
                        const double comb = w > 1 ? std::sin(column / d) * a : 0;
                        // The column is always a whole number inside the picture, so only the
                        // right neighbour of the last one needs Hold, and that has weight 0. Rows
                        // can leave the picture through the comb and wrap.
                        return Where{Fold(y, h) - comb, column};
                    },
                    Rule::Wrap, Rule::Hold);
            }};
}

// ---- Helpers --------------------------------------------------------------

FastDIB Picture(int w, int h, std::uint32_t seed) {
    // The standard fixes this generator's sequence, so a seed gives the same picture on every
    // platform and a failure can be repeated.
    std::mt19937 random(seed);
    FastDIB p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < 3 * w; ++x) p.Row(y)[x] = static_cast<std::uint8_t>(random() & 0xFF);
    return p;
}

// Runs the effects in order through one bilinear chain on a copy, leaving the picture for the
// caller to compare with. A null workers means no pool.
FastDIB Smooth(const FastDIB& picture, const std::vector<Effect>& effects, RowWorkers* workers = nullptr,
               int* gathers = nullptr) {
    FastDIB frame;
    frame.CopyFrom(picture);
    fx::DisplacementChain chain(frame, fx::Sampling::Bilinear, workers);
    for (const Effect& e : effects) e.add(chain);
    // The frame and the count are both read only after Finish, so they cover the whole chain.
    chain.Finish();
    if (gathers != nullptr) *gathers = chain.Gathers();
    return frame;
}

// Walks b by a's size, so both must have the same dimensions. The bytes are subtracted as ints, so
// a negative difference does not wrap.
int LargestDifference(const FastDIB& a, const FastDIB& b) {
    int largest = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < 3 * a.Width(); ++x) largest = std::max(largest, std::abs(a.Row(y)[x] - b.Row(y)[x]));
    return largest;
}

// Compares the pixel bytes only, leaving out whatever may pad a row. The sizes are checked first
// because the loop relies on them.
bool SameBytes(const FastDIB& a, const FastDIB& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
    for (int y = 0; y < a.Height(); ++y)
        if (std::memcmp(a.Row(y), b.Row(y), 3 * static_cast<std::size_t>(a.Width())) != 0) return false;
    return true;
}

// ---- Tests ----------------------------------------------------------------

// The vector blend gives the portable one's bits, over random pixels and
// fractions and at the ends of both.
TEST(SmoothMotion, VectorBlendMatchesThePortableOne) {
#if defined(__x86_64__) && defined(__GNUC__)
    std::mt19937 random(41);
    const std::int32_t ends[] = {0, 1, 2047, 2048, 4095};
    for (int n = 0; n < 200000; ++n) {
        std::uint8_t p[4][4];
        // The first 1000 rounds use only bytes of 0 and 255, the strongest contrasts a blend can
        // meet.
        for (auto& pixel : p)
            for (auto& byte : pixel) byte = static_cast<std::uint8_t>(n < 1000 ? (random() & 1) * 255 : random());
        // Every seventh round takes fx from the list and every eleventh fy, so at multiples of 77
        // both do: n = 77 gives fx = 1 and fy = 2047.
        const std::int32_t fx = n % 7 == 0 ? ends[n / 7 % 5] : static_cast<std::int32_t>(random() % fx::kOne);
        const std::int32_t fy = n % 11 == 0 ? ends[n / 11 % 5] : static_cast<std::int32_t>(random() % fx::kOne);
        std::uint8_t portable[4];
        fx::BlendPixel<4>(p[0], p[1], p[2], p[3], fx, fy, portable);
        const std::uint32_t vector = fx::BlendPixelSse2(p[0], p[1], p[2], p[3], fx, fy);
        std::uint32_t expected;
        std::memcpy(&expected, portable, 4);
        ASSERT_EQ(expected, vector) << "fx " << fx << ", fy " << fy;
    }
#else
    GTEST_SKIP() << "no vector path on this machine";
#endif
}

// The row blend in AVX2 lanes gives the portable one's bytes and writes no
// byte past its row, with neighbours side by side (read eight bytes at a
// time) and apart (gathered, as an edge rule leaves them), for every length
// of row up to a few steps.
TEST(SmoothMotion, VectorRowBlendMatchesThePortableOne) {
#if defined(__x86_64__) && defined(__GNUC__)
    // The preprocessor test covers only what the build can produce; whether this processor can run
    // it has to be asked at run time.
    if (!fx::UseAvx2()) GTEST_SKIP() << "no AVX2 on this machine";
    std::mt19937 random(43);
    const FastDIB picture = Picture(37, 23, 44);
    const std::int32_t ends[] = {0, 1, 2048, 4095};
    for (int count = 0; count <= 40; ++count) {
        for (const bool apart : {false, true}) {
            std::vector<std::int32_t> o[6];
            for (auto& lanes : o) lanes.resize(static_cast<std::size_t>(count));
            for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i) {
                const auto pick = [&](int n) { return static_cast<std::int32_t>(random() % static_cast<unsigned>(n)); };
                // The picks stop at row 21 and column 35, so the neighbour one further on is still
                // inside the 23 rows and 37 columns.
                const std::int32_t r0 = pick(22), c0 = pick(36);
                // Apart: now and then the far side of the picture, as a wrap gives.
                const bool far = apart && random() % 3 == 0;
                const std::int32_t r1 = far ? pick(23) : r0 + 1, c1 = far ? pick(37) : c0 + 1;
                // The local fx does not hide the namespace: a name in front of :: is looked up
                // among namespaces and types only.
                const std::int32_t fx = i % 5 == 0 ? ends[i / 5 % 4] : pick(fx::kOne);
                const std::int32_t fy = i % 7 == 0 ? ends[i / 7 % 4] : pick(fx::kOne);
                // Byte offsets from Bits(), in the order top left, top right, bottom left, bottom
                // right.
                o[0][i] = r0 * picture.RowBytes() + 3 * c0;
                o[1][i] = r0 * picture.RowBytes() + 3 * c1;
                o[2][i] = r1 * picture.RowBytes() + 3 * c0;
                o[3][i] = r1 * picture.RowBytes() + 3 * c1;
                // Two weights share one lane: the right pixel's in the upper 16 bits, the left
                // one's in the lower, adding up to kOne. The next line packs the lower and upper
                // rows alike.
                o[4][i] = (fx << 16) | (fx::kOne - fx);
                o[5][i] = (fy << 16) | (fx::kOne - fy);
            }
            // Holds bare pointers into the vectors in o, which must not be resized while it is in
            // use.
            const fx::BlendOffsets at{o[0].data(), o[1].data(), o[2].data(), o[3].data(), o[4].data(), o[5].data()};
            // A guard of bytes after the row, which neither may touch.
            std::vector<std::uint8_t> portable(3 * static_cast<std::size_t>(count) + 32, 0xA5), vector = portable;
            fx::BlendRowPortable(picture.Bits(), portable.data(), count, at);
            fx::BlendRowAvx2(picture.Bits(), vector.data(), count, at);
            ASSERT_EQ(portable, vector) << count << (apart ? " apart" : " side by side");
            // The comparison above included the guard bytes, so finding one buffer's guard intact
            // proves it for the other too.
            ASSERT_TRUE(std::all_of(portable.end() - 32, portable.end(), [](std::uint8_t b) { return b == 0xA5; }));
        }
    }
#else
    GTEST_SKIP() << "no vector path on this machine";
#endif
}

// Every effect alone, on odd and even sizes down to a single pixel, against
// the reference: every channel within 1 (the reference rounds its exact value,
// the chain its fixed-point one).
TEST(SmoothMotion, EachEffectMatchesAPlainBilinearReference) {
    const struct { int w, h; } sizes[] = {{1, 1}, {2, 1}, {1, 2}, {7, 5}, {33, 17}, {40, 64}};
    for (const auto& size : sizes) {
        const FastDIB picture = Picture(size.w, size.h, 7u * size.w + size.h);
        const auto map = std::make_shared<FastDIB>(Picture(size.w, size.h, 99));
        // Amounts beyond the picture exercise the clamp: on 7 x 5, size.h + 5 is 10 and counts as
        // 5.
        const std::vector<Effect> effects{
            SineBoth(3, -2, 2.5f, 1.5f),
            SineBoth(size.h + 5, size.w + 5, -3.0f, 2.0f),
            UpDown(4, 1.7f),
            UpDown(-3, -2.0f),
            LeftRight(5, 3.0f),
            LeftRight(-2, 0.5f),
            // Angles far past the fast sine's range, which take the library's.
            UpDown(3, 2.0e9f),
            LeftRight(-2, 3.0e9f),
            Waves(3, 5, 30.0f, false),
            Waves(-7, -3, 200.0f, false),
            Waves(2, 4, 10.0f, true),
            Waves(-5, 9, 75.0f, true),
            WaterSelf(-3, 2),
            WaterSelf(2, 5),
            WaterBuffer(3, -1, map),
            WaterBuffer(-4, 7, map),
            Swizzle(3),
            Swizzle(-6),
        };
        for (const Effect& e : effects) {
            SCOPED_TRACE(e.name + " on " + std::to_string(size.w) + "x" + std::to_string(size.h));
            EXPECT_LE(LargestDifference(Smooth(picture, {e}), e.reference(picture)), 1);
        }
    }
}

// Half a pixel to the left past column 0 blends the last column with the
// first (wrap); the sine of pi/6 puts row 1 of a 3 x 6 picture there.
TEST(SmoothMotion, WrapBlendsTheLastColumnWithTheFirst) {
    FastDIB picture(3, 6);
    const std::uint8_t columns[3] = {0, 100, 255};
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 3; ++x) std::memset(picture.Row(y) + 3 * x, columns[x], 3);
    const FastDIB out = Smooth(picture, {LeftRight(1, 1.0f)});
    // Row 1 reads half a pixel to the left. Byte 3 starts column 1, (0 + 100) / 2 = 50, and byte 6
    // starts column 2, (100 + 255) / 2 = 177.5, which rounds to 178.
    const std::uint8_t* row = out.Row(1);
    EXPECT_EQ(128, row[0]);  // (255 + 0) / 2, half up
    EXPECT_EQ(50, row[3]);
    EXPECT_EQ(178, row[6]);
}

// Reflective waves scale the offset from the centre, so no amplitude collapses every pixel onto
// one point instead of leaving the picture alone.
TEST(SmoothMotion, ReflectiveWavesOfNoAmplitudeFillWithTheExactCentre) {
    FastDIB picture(4, 2);
    int value = 0;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x, value += 20) std::memset(picture.Row(y) + 3 * x, value, 3);
    // The centre (0.5, 1.5) lies between 20, 40, 100 and 120.
    const FastDIB out = Smooth(picture, {Waves(0, 5, 0.0f, true)});
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 12; ++x) EXPECT_EQ(70, out.Row(y)[x]) << y << ", " << x;
}

// Swizzle and the reflective waves are absent because they rearrange the picture even at 0: one
// still folds it, the other fills it with the centre.
TEST(SmoothMotion, NoAmountLeavesThePictureAlone) {
    const FastDIB picture = Picture(31, 19, 5);
    const auto map = std::make_shared<FastDIB>(Picture(31, 19, 6));
    int gathers = -1;
    const FastDIB out = Smooth(picture,
                               {SineBoth(0, 0, 3.0f, 2.0f), UpDown(0, 2.0f), LeftRight(0, 4.0f),
                                Waves(0, 7, 45.0f, false), WaterSelf(0, 0), WaterBuffer(0, 0, map)},
                               nullptr, &gathers);
    EXPECT_TRUE(SameBytes(out, picture));
    // Stronger than equal bytes: the chain must not sample at all when nothing moves. The count
    // starts at -1, so a 0 has to come from the chain.
    EXPECT_EQ(0, gathers);
}

// Where every position is a whole pixel, the bilinear sampler gives the
// routines' exact pixels.
TEST(SmoothMotion, WholePixelPositionsGiveTheExactRoutine) {
    const FastDIB picture = Picture(23, 14, 11);
    // Brightness 0: shifts of the amounts themselves.
    const auto black = std::make_shared<FastDIB>(23, 14);
    for (int y = 0; y < 14; ++y) std::memset(black->Row(y), 0, 3 * 23);
    struct Case {
        Effect effect;
        std::function<void(FastDIB&)> routine;
    };
    // Each case moves by whole pixels. Swizzle(0) leaves only the fold, and 11.5 half-waves across
    // 23 columns give one per 2 columns, so the shifts run 0, 3, 0, -3.
    const std::vector<Case> cases{
        {WaterBuffer(-5, 9, black), [&](FastDIB& f) { WaterDisplace(-5, 9, *black, f); }},
        {Swizzle(0), [](FastDIB& f) { QuibSwizzle(f, 0); }},
        // Half-waves every other column: sines of 0 and +-1.
        {SineBoth(3, 0, 11.5f, 1.0f), [](FastDIB& f) { SineWaveBoth(f, 3, 0, 11.5f, 1.0f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.effect.name);
        FastDIB expected;
        expected.CopyFrom(picture);
        c.routine(expected);
        EXPECT_TRUE(SameBytes(Smooth(picture, {c.effect}), expected));
    }
}

// Sets the variable for the length of a scope. The destructor also runs when a test leaves early,
// so later tests in the same process do not inherit the setting.
class ScalarOnly {
public:
    ScalarOnly() { setenv("ONDULIX_NO_SIMD", "1", 1); }
    ~ScalarOnly() { unsetenv("ONDULIX_NO_SIMD"); }
};

TEST(SmoothMotion, SameBytesOnAnyThreadCount) {
    const FastDIB picture = Picture(301, 203, 17);
    const auto map = std::make_shared<FastDIB>(Picture(301, 203, 18));
    const std::vector<Effect> all{
        SineBoth(6, 4, 3.0f, 2.0f), UpDown(5, 2.5f),         LeftRight(-4, 3.5f), Waves(4, 20, 30.0f, false),
        WaterSelf(3, -2),           WaterBuffer(-2, 4, map), Swizzle(3)};
    const FastDIB one = Smooth(picture, all);
    RowWorkers two(2), five(5);
    EXPECT_TRUE(SameBytes(Smooth(picture, all, &two), one));
    EXPECT_TRUE(SameBytes(Smooth(picture, all, &five), one));
    // Declared only now, so the runs above happen without the variable and the last one is
    // compared with a result made before it was set.
    ScalarOnly scalar;
    EXPECT_TRUE(SameBytes(Smooth(picture, all, &two), one));
}

// The effects that only move positions compose into one sample; Water/Self
// reads the frame's brightness, so what comes before it is sampled first.
TEST(SmoothMotion, GathersPerFrame) {
    const FastDIB picture = Picture(40, 30, 3);
    const auto map = std::make_shared<FastDIB>(Picture(40, 30, 4));
    // In the middle case the sine is sampled so that Water/Self can read its brightness, then
    // Water/Self and Swizzle share a second sample. At the front Water/Self can read the frame as
    // it stands, so one sample does for all.
    const struct {
        const char* chain;
        std::vector<Effect> effects;
        int gathers;
    } cases[] = {
        {"all but Water/Self",
         {SineBoth(3, 2, 2.0f, 3.0f), UpDown(2, 2.0f), LeftRight(2, 3.0f), Waves(3, 9, 0.0f, false),
          WaterBuffer(2, 3, map), Swizzle(2)},
         1},
        {"Water/Self first", {WaterSelf(2, 3), SineBoth(3, 2, 2.0f, 3.0f), Swizzle(2)}, 1},
        {"Water/Self in the middle", {SineBoth(3, 2, 2.0f, 3.0f), WaterSelf(2, 3), Swizzle(2)}, 2},
        {"Water/Self last", {UpDown(2, 2.0f), Waves(3, 9, 0.0f, true), WaterSelf(2, 3)}, 2},
        {"Water/Self alone", {WaterSelf(2, 3)}, 1},
    };
    for (const auto& c : cases) {
        int gathers = -1;
        Smooth(picture, c.effects, nullptr, &gathers);
        EXPECT_EQ(c.gathers, gathers) << c.chain;
    }
}

// An effect that cannot work with its values fails as its routine does, and
// the effects before it are drawn.
TEST(SmoothMotion, AFailingEffectLeavesTheOnesBeforeItDrawn) {
    const FastDIB picture = Picture(17, 9, 8);
    FastDIB frame;
    frame.CopyFrom(picture);
    fx::DisplacementChain chain(frame, fx::Sampling::Bilinear, nullptr);
    chain.SineWaveUpDown(3, 2.0f);
    // A wavelength of 0 here and peaks of 0 in the next call must each throw at the call itself,
    // not later in Finish.
    EXPECT_THROW(chain.RadialWaves(3, 0, 0.0f, false), EffectError);
    EXPECT_THROW(chain.SineWaveBoth(3, 3, 0.0f, 1.0f), EffectError);
    chain.Finish();
    // Equality with a chain that held only the first effect shows that the failed calls left no
    // partial movement behind and that the chain could still be finished.
    EXPECT_TRUE(SameBytes(frame, Smooth(picture, {UpDown(3, 2.0f)})));
}

}  // namespace
}  // namespace ondulix
