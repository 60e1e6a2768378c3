// Comparing frames to the bit, shared by the effect tests.
#pragma once

#include <cstring>

#include <gtest/gtest.h>

#include "image/fast_dib.h"

namespace ondulix::testing {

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

}  // namespace ondulix::testing
