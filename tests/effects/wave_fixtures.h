// Pictures and comparisons shared by the sine-wave and swizzle tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "image/fast_dib.h"

namespace ondulix::testing {

// A w x h picture in which no two pixels of the small sizes look alike: blue is
// the column and green the row (both mod 256), red a hash of the two, so a
// moved pixel tells where it came from.
inline FastDIB Picture(int w, int h) {
    FastDIB p(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const std::uint32_t mix = (static_cast<std::uint32_t>(x) * 2654435761u) ^ (static_cast<std::uint32_t>(y) * 40503u);
            p.WritePixel(y, x, (x & 0xFF) | (y & 0xFF) << 8 | ((mix >> 13) & 0xFF) << 16);
        }
    }
    return p;
}

inline FastDIB Copy(const FastDIB& p) {
    FastDIB c;
    c.CopyFrom(p);
    return c;
}

// Every byte of the pixel memory, row padding included, must agree. Reports the
// first pixel that differs.
inline ::testing::AssertionResult SameBits(const FastDIB& actual, const FastDIB& expected) {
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
                       << "pixel (row " << y << ", column " << x << ") is B" << int{a.blue} << " G" << int{a.green} << " R"
                       << int{a.red} << ", expected B" << int{e.blue} << " G" << int{e.green} << " R" << int{e.red};
            }
        }
        return ::testing::AssertionFailure() << "row " << y << " differs in its padding";
    }
    return ::testing::AssertionSuccess();
}

// Runs one routine on a copy of the picture and reports what it threw, if anything.
template <typename Routine>
std::string Outcome(FastDIB& frame, Routine&& routine) {
    try {
        routine(frame);
        return "ok";
    } catch (const std::exception& e) {
        return e.what();
    }
}

}  // namespace ondulix::testing
