// The sine estimates of the radial waves against the extended sine: each must
// stay within the error bound its proof gives, over the whole range it is used
// on, since the paths trust a pixel's estimate exactly as far as that bound.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "effects/radial_waves_sine.h"

namespace ondulix {
namespace {

// Angles across (-2^19, 2^19): zero and tiny ones, the ends of the range,
// both sides of every boundary where a reduction changes its n (the odd
// multiples of pi/4 for the quarter turn, of pi/2 for the half turn) in the
// first turns and at random far out, and random angles everywhere.
std::vector<double> SweepAngles() {
    const long double pi = 3.1415926535897932385L;
    const double range = radial::kEstimatedSineRange;
    std::vector<double> angles = {0.0, std::nextafter(range, 0.0), -std::nextafter(range, 0.0)};
    for (int e = 1; e <= 60; ++e) {
        angles.push_back(std::ldexp(1.0, -e));
        angles.push_back(-std::ldexp(1.0, -e));
    }
    std::mt19937_64 random(20261215);
    std::vector<std::int64_t> multiples;
    for (std::int64_t k = 0; k <= 400; ++k) multiples.push_back(k);
    const auto lastMultiple = static_cast<std::int64_t>(range / (pi / 4)) - 1;
    for (int i = 0; i < 4000; ++i) {
        multiples.push_back(std::uniform_int_distribution<std::int64_t>(400, lastMultiple)(random));
    }
    multiples.push_back(lastMultiple);
    for (const std::int64_t k : multiples) {
        const double boundary = static_cast<double>(k * (pi / 4));
        for (const double d : {0.0, 0x1p-40, 0x1p-30, 0x1p-20, 1e-6, 1e-3}) {
            for (const double sign : {1.0, -1.0}) {
                angles.push_back(sign * (boundary + d));
                angles.push_back(sign * (boundary - d));
            }
        }
        angles.push_back(std::nextafter(boundary, 0.0));
        angles.push_back(std::nextafter(boundary, range));
    }
    std::uniform_real_distribution<double> anywhere(-range, range);
    std::uniform_real_distribution<double> firstTurns(-8.0, 8.0);
    for (int i = 0; i < 200000; ++i) {
        angles.push_back(anywhere(random));
        angles.push_back(firstTurns(random));
    }
    return angles;
}

struct Estimate {
    const char* name;
    double (*sine)(double);
    double bound;
};

const Estimate kEstimates[] = {
    {"EstimatedSine", radial::EstimatedSine, radial::kEstimatedSineError},
    {"ShortSine", radial::ShortSine, radial::kShortSineError},
    {"ShortSineFloat", [](double a) -> double { return radial::ShortSineFloat(a); }, radial::kShortSineFloatError},
};

TEST(RadialWavesSineTest, EveryEstimateStaysWithinItsBoundOfTheExtendedSine) {
    const std::vector<double> angles = SweepAngles();
    for (const Estimate& e : kEstimates) {
        double worst = 0;
        for (const double a : angles) {
            ASSERT_LT(std::fabs(a), radial::kEstimatedSineRange);
            const long double error = std::fabs(static_cast<long double>(e.sine(a)) - std::sin(static_cast<long double>(a)));
            ASSERT_LE(error, e.bound) << e.name << " of " << std::hexfloat << a << " is off by " << error;
            worst = std::max(worst, static_cast<double>(error));
        }
        RecordProperty(std::string(e.name) + "WorstErrorLog2", std::to_string(std::log2(worst)));
    }
}

}  // namespace
}  // namespace ondulix
