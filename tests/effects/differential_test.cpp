// The fast routines against the literal loops on random frames: random sizes,
// random parameters (the 32-bit extremes among them), random chains of effects
// as a preview runs them, on one and on several threads, with and without the
// vector paths. The cases come from a fixed seed, so a failure names the case
// that shows it and reruns the same way.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "effects/displacement_chain.h"
#include "effects/effects.h"
#include "effects/row_workers.h"
#include "reference_effects.h"
#include "reference_waves.h"

namespace ondulix {
namespace {

constexpr std::uint32_t kSeed = 0x0D1F2026u;
constexpr int kCases = 250;

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

// One step of a chain: what the routine is called with, for the fast routine
// (with its workers and a spare buffer or none), for the literal loops, and
// as a step of a composed chain.
struct Step {
    std::string text;
    std::function<void(FastDIB&, RowWorkers*, FastDIB*)> fast;
    std::function<void(FastDIB&)> literal;
    std::function<void(fx::DisplacementChain&)> composed;
};

class Cases {
public:
    explicit Cases(std::uint32_t seed) : random_(seed) {}

    int Uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    bool OneIn(int n) { return Uniform(1, n) == 1; }

    // Sizes mostly small, where the literal loops are quick and the edges are
    // many; now and then up to about 700 x 500.
    std::pair<int, int> Size() {
        if (OneIn(12)) return {Uniform(300, 700), Uniform(200, 500)};
        if (OneIn(4)) return {Uniform(1, 3), Uniform(1, 40)};
        if (OneIn(4)) return {Uniform(1, 40), Uniform(1, 3)};
        return {Uniform(1, 90), Uniform(1, 70)};
    }

    FastDIB Picture(int w, int h) {
        FastDIB p(w, h);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < 3 * w; ++x) p.Row(y)[x] = static_cast<std::uint8_t>(Uniform(0, 255));
        }
        return p;
    }

    // An amount as a user may type it: small, near the picture's size, or any
    // 32-bit value up to the extremes.
    std::int32_t Amount(int extent) {
        switch (Uniform(0, 6)) {
            case 0:
                return Uniform(-8, 8);
            case 1:
                return Uniform(-2 * extent - 2, 2 * extent + 2);
            case 2:
                return OneIn(2) ? kMax : kMin;
            case 3:
                return OneIn(2) ? kMax - Uniform(0, 3) : kMin + Uniform(0, 3);
            case 4:
                return std::uniform_int_distribution<std::int32_t>(kMin, kMax)(random_);
            default:
                return Uniform(-300, 300);
        }
    }

    // Peaks and phases reach the routines as 32-bit integers turned to float.
    float Peaks() {
        switch (Uniform(0, 4)) {
            case 0:
                return 0.0f;
            case 1:
                return static_cast<float>(OneIn(2) ? kMax : kMin);
            case 2:
                return static_cast<float>(std::uniform_int_distribution<std::int32_t>(kMin, kMax)(random_));
            default:
                return static_cast<float>(Uniform(-12, 12));
        }
    }

    std::int32_t Wavelength() {
        switch (Uniform(0, 4)) {
            case 0:
                return OneIn(3) ? 0 : kMin;  // both double to a 32-bit 0
            case 1:
                return OneIn(2) ? kMax : kMin + 1;
            case 2:
                return Uniform(-3, 3);
            default:
                return Uniform(-400, 400);
        }
    }

    float Phase() {
        return OneIn(4) ? static_cast<float>(std::uniform_int_distribution<std::int32_t>(kMin, kMax)(random_))
                        : static_cast<float>(Uniform(-720, 720));
    }

    // A random effect with random values for a w x h frame; Water/Buffer gets a
    // map of its own, of the frame's size or another (one pixel wide or high
    // among them, which cannot be resampled).
    Step Effect(int w, int h) {
        std::ostringstream text;
        switch (Uniform(0, 6)) {
            case 0: {
                const std::int32_t ud = Amount(h), lr = Amount(w);
                const float pu = Peaks(), pl = Peaks();
                text << "SineWaveBoth(" << ud << ", " << lr << ", " << pu << ", " << pl << ")";
                return {text.str(),
                        [=](FastDIB& f, RowWorkers* r, FastDIB* spare) { SineWaveBoth(f, ud, lr, pu, pl, r, spare); },
                        [=](FastDIB& f) { reference::SineWaveBoth(f, ud, lr, pu, pl); },
                        [=](fx::DisplacementChain& c) { c.SineWaveBoth(ud, lr, pu, pl); }};
            }
            case 1: {
                const std::int32_t a = Amount(h);
                const float p = Peaks();
                text << "SineWaveUpDown(" << a << ", " << p << ")";
                return {text.str(),
                        [=](FastDIB& f, RowWorkers* r, FastDIB* spare) { SineWaveUpDown(f, a, p, r, spare); },
                        [=](FastDIB& f) { reference::SineWaveUpDown(f, a, p); },
                        [=](fx::DisplacementChain& c) { c.SineWaveUpDown(a, p); }};
            }
            case 2: {
                const std::int32_t a = Amount(w);
                const float p = Peaks();
                text << "SineWaveLeftRight(" << a << ", " << p << ")";
                return {text.str(),
                        [=](FastDIB& f, RowWorkers* r, FastDIB* spare) {
                            (void)spare;
                            SineWaveLeftRight(f, a, p, r);
                        },
                        [=](FastDIB& f) { reference::SineWaveLeftRight(f, a, p); },
                        [=](fx::DisplacementChain& c) { c.SineWaveLeftRight(a, p); }};
            }
            case 3: {
                const std::int32_t a = Amount(std::max(w, h)), l = Wavelength();
                const float p = Phase();
                const bool reflective = OneIn(2);
                text << "RadialWaves(" << a << ", " << l << ", " << p << ", " << reflective << ")";
                return {
                    text.str(),
                    [=](FastDIB& f, RowWorkers* r, FastDIB* spare) { RadialWaves(f, a, l, p, reflective, r, spare); },
                    [=](FastDIB& f) { waves_reference::RadialWaves(f, a, l, p, reflective); },
                    [=](fx::DisplacementChain& c) { c.RadialWaves(a, l, p, reflective); }};
            }
            case 4: {
                const std::int32_t ud = Amount(h), lr = Amount(w);
                text << "WaterDisplace(" << ud << ", " << lr << ", self)";
                return {text.str(),
                        [=](FastDIB& f, RowWorkers* r, FastDIB* spare) { WaterDisplace(ud, lr, f, f, r, spare); },
                        [=](FastDIB& f) { waves_reference::WaterDisplace(ud, lr, f, f); },
                        [=](fx::DisplacementChain& c) { c.WaterSelf(ud, lr); }};
            }
            case 5: {
                const std::int32_t ud = Amount(h), lr = Amount(w);
                const auto [mw, mh] = OneIn(3) ? std::pair{w, h} : Size();
                const auto map = std::make_shared<FastDIB>(Picture(mw, mh));
                text << "WaterDisplace(" << ud << ", " << lr << ", map " << mw << "x" << mh << ")";
                return {text.str(),
                        [=](FastDIB& f, RowWorkers* r, FastDIB* spare) { WaterDisplace(ud, lr, *map, f, r, spare); },
                        [=](FastDIB& f) { waves_reference::WaterDisplace(ud, lr, *map, f); },
                        [=](fx::DisplacementChain& c) { c.WaterBuffer(ud, lr, *map); }};
            }
            default: {
                const std::int32_t a = Amount(h);
                text << "QuibSwizzle(" << a << ")";
                return {text.str(), [=](FastDIB& f, RowWorkers* r, FastDIB* spare) { QuibSwizzle(f, a, r, spare); },
                        [=](FastDIB& f) { reference::QuibSwizzle(f, a); },
                        [=](fx::DisplacementChain& c) { c.QuibSwizzle(a); }};
            }
        }
    }

private:
    std::mt19937 random_;
};

// One to maxLength random effects for a w x h frame.
std::vector<Step> RandomChain(Cases& cases, int maxLength, int w, int h) {
    std::vector<Step> chain;
    const int length = cases.Uniform(1, maxLength);
    for (int i = 0; i < length; ++i) chain.push_back(cases.Effect(w, h));
    return chain;
}

// What names a case, so that a failure can be rerun.
std::string Trace(std::uint32_t seed, int n, int w, int h, const std::vector<Step>& chain) {
    std::ostringstream trace;
    trace << "seed " << seed << ", case " << n << ": " << w << "x" << h;
    for (const Step& s : chain) trace << ", " << s.text;
    return trace.str();
}

// Runs the chain on a copy of the picture as a preview frame does: each step
// on the result of the one before, the first error ending the chain. Gives the
// pixel bytes (padding left out) and the message of the error, if any.
struct Outcome {
    std::vector<std::uint8_t> pixels;
    std::optional<std::string> error;
    friend bool operator==(const Outcome&, const Outcome&) = default;
};

// The pixel bytes of a frame, padding left out.
std::vector<std::uint8_t> PixelsOf(const FastDIB& frame) {
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < frame.Height(); ++y)
        pixels.insert(pixels.end(), frame.Row(y), frame.Row(y) + 3 * frame.Width());
    return pixels;
}

template <typename Run>
Outcome RunChain(const FastDIB& picture, const std::vector<Step>& chain, const Run& run) {
    FastDIB frame;
    frame.CopyFrom(picture);
    Outcome outcome;
    for (const Step& step : chain) {
        try {
            run(step, frame);
        } catch (const EffectError& e) {
            outcome.error = e.what();
            break;
        }
    }
    outcome.pixels = PixelsOf(frame);
    return outcome;
}

// Switches the vector paths off for as long as it lives.
class ScalarOnly {
public:
    ScalarOnly() { setenv("ONDULIX_NO_SIMD", "1", 1); }
    ~ScalarOnly() { unsetenv("ONDULIX_NO_SIMD"); }
};

TEST(Differential, RandomChainsMatchTheLiteralLoopsOnAnyThreadCount) {
    Cases cases(kSeed);
    RowWorkers two(2);
    RowWorkers five(5);
    const std::vector<RowWorkers*> pools{nullptr, &two, &five};
    for (int n = 0; n < kCases; ++n) {
        const auto [w, h] = cases.Size();
        const FastDIB picture = cases.Picture(w, h);
        const std::vector<Step> chain = RandomChain(cases, 4, w, h);
        SCOPED_TRACE(Trace(kSeed, n, w, h, chain));

        const Outcome expected = RunChain(picture, chain, [](const Step& s, FastDIB& f) { s.literal(f); });
        for (RowWorkers* pool : pools) {
            const auto fast = [pool](const Step& s, FastDIB& f) { s.fast(f, pool, nullptr); };
            const int threads = pool == nullptr ? 1 : pool->Threads();
            EXPECT_TRUE(RunChain(picture, chain, fast) == expected) << threads << " threads, vector paths on";
            // One spare through the chain, as the engine keeps it, starting at
            // another size with other pixels.
            FastDIB spare(3, 2);
            for (int y = 0; y < 2; ++y) {
                for (int x = 0; x < 3; ++x) spare.WritePixel(y, x, 0xA55AA5u);
            }
            const auto withSpare = [pool, &spare](const Step& s, FastDIB& f) { s.fast(f, pool, &spare); };
            EXPECT_TRUE(RunChain(picture, chain, withSpare) == expected) << threads << " threads, a spare buffer";
            ScalarOnly scalar;
            EXPECT_TRUE(RunChain(picture, chain, fast) == expected) << threads << " threads, vector paths off";
        }
        if (::testing::Test::HasFailure()) return;  // one case is enough to show it
    }
}

// The same chains composed, with the nearest sampler: every effect maps whole
// pixels to whole pixels, so the positions composed from the last effect back
// to the first, gathered once (twice around Water/Self), give the literal
// chain's frame byte for byte, and the same first error, with the effects
// before it drawn.
Outcome RunComposed(const FastDIB& picture, const std::vector<Step>& chain, RowWorkers* pool,
                    fx::Sampling sampling = fx::Sampling::Nearest) {
    FastDIB frame;
    frame.CopyFrom(picture);
    Outcome outcome;
    {
        FastDIB spare;
        fx::DisplacementChain composed(frame, sampling, pool, &spare);
        for (const Step& step : chain) {
            try {
                step.composed(composed);
            } catch (const EffectError& e) {
                outcome.error = e.what();
                break;
            }
        }
        composed.Finish();
    }
    outcome.pixels = PixelsOf(frame);
    return outcome;
}

TEST(Differential, ComposedNearestChainsMatchTheLiteralLoops) {
    Cases cases(kSeed + 2);
    RowWorkers two(2);
    for (int n = 0; n < kCases; ++n) {
        const auto [w, h] = cases.Size();
        const FastDIB picture = cases.Picture(w, h);
        const std::vector<Step> chain = RandomChain(cases, 5, w, h);
        SCOPED_TRACE(Trace(kSeed + 2, n, w, h, chain));

        const Outcome expected = RunChain(picture, chain, [](const Step& s, FastDIB& f) { s.literal(f); });
        EXPECT_TRUE(RunComposed(picture, chain, nullptr) == expected) << "1 thread";
        EXPECT_TRUE(RunComposed(picture, chain, &two) == expected) << "2 threads";
        // Between pixels the same values, the extremes among them, fail alike
        // and give the same bytes on any thread count.
        const Outcome smooth = RunComposed(picture, chain, nullptr, fx::Sampling::Bilinear);
        EXPECT_EQ(smooth.error, expected.error);
        EXPECT_TRUE(RunComposed(picture, chain, &two, fx::Sampling::Bilinear) == smooth) << "2 threads, smooth";
        if (::testing::Test::HasFailure()) return;
    }
}

// Two callers on one pool at once: the one that finds it busy does its rows
// itself, and both frames come out right.
TEST(Differential, TwoCallersShareOnePool) {
    Cases cases(kSeed + 1);
    const FastDIB picture = cases.Picture(301, 207);
    FastDIB expected;
    expected.CopyFrom(picture);
    waves_reference::RadialWaves(expected, 37, 53, 45.0f, false);
    RowWorkers pool(3);
    const auto render = [&](FastDIB& frame) {
        for (int i = 0; i < 20; ++i) {
            frame.CopyFrom(picture);
            RadialWaves(frame, 37, 53, 45.0f, false, &pool);
        }
    };
    FastDIB a, b;
    std::thread other([&] { render(b); });
    render(a);
    other.join();
    EXPECT_EQ(0, std::memcmp(a.Bits(), expected.Bits(), expected.SizeBytes()));
    EXPECT_EQ(0, std::memcmp(b.Bits(), expected.Bits(), expected.SizeBytes()));
}

}  // namespace
}  // namespace ondulix
