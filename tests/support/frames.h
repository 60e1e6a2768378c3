// What the tests of every area share: the pictures they start from, one frame
// comparison and one way to see what a routine threw.
#pragma once

#include <cstdint>
#include <cstring>
#include <exception>
#include <limits>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "image/fast_dib.h"

namespace ondulix::testing {

// The ends of the 32-bit range, where the routines' arithmetic must not overflow.
inline constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
inline constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

// A w x h picture in which every pixel tells where it came from: blue is the
// column and green the row (both mod 256), red a hash of the two, so a moved
// pixel is found out. A seed other than 0 changes the red of (almost) every
// pixel, for pictures of one size that must differ.
inline FastDIB Picture(int w, int h, std::uint32_t seed = 0) {
    FastDIB p(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const std::uint32_t mix =
                (static_cast<std::uint32_t>(x) * 2654435761u) ^ (static_cast<std::uint32_t>(y) * 40503u);
            const std::uint32_t red = ((mix >> 13) + seed * 101u) & 0xFF;
            p.WritePixel(y, x, (x & 0xFF) | (y & 0xFF) << 8 | red << 16);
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

inline FastDIB Copy(const FastDIB& p) {
    FastDIB c;
    c.CopyFrom(p);
    return c;
}

// Two frames agree when they have one size and every byte of their pixel
// memory agrees, row padding included. Reports the first pixel that differs.
inline ::testing::AssertionResult SameFrame(const FastDIB& actual, const FastDIB& expected) {
    if (actual.Width() != expected.Width() || actual.Height() != expected.Height()) {
        return ::testing::AssertionFailure() << "size " << actual.Width() << "x" << actual.Height() << ", expected "
                                             << expected.Width() << "x" << expected.Height();
    }
    for (int y = 0; y < actual.Height(); ++y) {
        if (std::memcmp(actual.Row(y), expected.Row(y), static_cast<std::size_t>(actual.RowBytes())) == 0) continue;
        for (int x = 0; x < actual.Width(); ++x) {
            const Bgr a = actual.ReadPixel(y, x);
            const Bgr e = expected.ReadPixel(y, x);
            if (!(a == e)) {
                return ::testing::AssertionFailure()
                       << "pixel (row " << y << ", column " << x << ") is B" << int{a.blue} << " G" << int{a.green}
                       << " R" << int{a.red} << ", expected B" << int{e.blue} << " G" << int{e.green} << " R"
                       << int{e.red};
            }
        }
        return ::testing::AssertionFailure() << "row " << y << " differs in its padding";
    }
    return ::testing::AssertionSuccess();
}

// What a routine did: the message of what it threw, or kReturned.
inline const std::string kReturned = "returned";
template <typename Routine>
std::string Outcome(Routine&& routine) {
    try {
        routine();
    } catch (const std::exception& e) {
        return e.what();
    }
    return kReturned;
}

}  // namespace ondulix::testing
