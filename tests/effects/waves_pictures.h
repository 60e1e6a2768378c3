// Pictures and comparisons for the radial-wave, water and resample tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "frame_compare.h"
#include "image/fast_dib.h"

namespace ondulix::waves_testing {

// Every pixel tells where it came from: blue is the column and green the row
// (both mod 256), red a hash of the two.
inline FastDIB CodedPicture(int w, int h) {
    FastDIB p(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const std::uint32_t mix = static_cast<std::uint32_t>(x) * 2654435761u ^ static_cast<std::uint32_t>(y) * 40503u;
            p.WritePixel(y, x, (x & 0xFF) | (y & 0xFF) << 8 | ((mix >> 13) & 0xFF) << 16);
        }
    }
    return p;
}

// Random bytes, reproducible from the seed.
inline FastDIB NoisePicture(int w, int h, std::uint32_t seed) {
    FastDIB p(w, h);
    std::mt19937 random(seed);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) p.WritePixel(y, x, random() & 0xFFFFFF);
    }
    return p;
}

// A map in which the largest channel runs through all 256 levels (in order
// along the rows, once a row is long enough), in a channel that changes with the
// pixel; the other two channels stay below it.
inline FastDIB LevelsPicture(int w, int h, std::uint32_t seed) {
    FastDIB p(w, h);
    std::mt19937 random(seed);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const std::uint32_t level = static_cast<std::uint32_t>(x + 37 * y) & 0xFF;
            const std::uint32_t a = level == 0 ? 0 : random() % (level + 1);
            const std::uint32_t b = level == 0 ? 0 : random() % (level + 1);
            const int top = (x + y) % 3;
            const std::uint32_t channels[3] = {top == 0 ? level : a, top == 1 ? level : (top == 0 ? a : b),
                                               top == 2 ? level : b};
            p.WritePixel(y, x, channels[0] | channels[1] << 8 | channels[2] << 16);
        }
    }
    return p;
}

// One colour everywhere (colour = blue + 256 * green + 65536 * red).
inline FastDIB Plain(int w, int h, std::uint32_t colour) {
    FastDIB p(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) p.WritePixel(y, x, colour);
    }
    return p;
}

using ondulix::testing::Copy;
using ondulix::testing::SameBits;

// Runs a routine and returns the message of what it threw, or "" when it returned.
template <typename Routine>
std::string Outcome(Routine&& routine) {
    try {
        routine();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

}  // namespace ondulix::waves_testing
