// Pictures and comparisons shared by the sine-wave and swizzle tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "frame_compare.h"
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
