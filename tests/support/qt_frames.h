// The frame comparison of frames.h for pictures the window or a widget shows.
#pragma once

#include <QImage>
#include <cstring>

#include "frames.h"

namespace ondulix::testing {

// A shown picture agrees with a frame when it is a 24-bit BGR picture of the
// frame's size holding the same pixels.
inline ::testing::AssertionResult SameFrame(const QImage& actual, const FastDIB& expected) {
    if (actual.format() != QImage::Format_BGR888) return ::testing::AssertionFailure() << "not a 24-bit BGR picture";
    if (actual.width() != expected.Width() || actual.height() != expected.Height()) {
        return ::testing::AssertionFailure() << "size " << actual.width() << "x" << actual.height() << ", expected "
                                             << expected.Width() << "x" << expected.Height();
    }
    for (int y = 0; y < expected.Height(); ++y) {
        if (std::memcmp(actual.constScanLine(y), expected.Row(y), static_cast<std::size_t>(expected.Width()) * 3) != 0)
            return ::testing::AssertionFailure() << "row " << y << " differs";
    }
    return ::testing::AssertionSuccess();
}

// Two rendered pictures agree when they have one size and the same colour in
// every pixel, whatever their formats.
inline ::testing::AssertionResult SameFrame(const QImage& actual, const QImage& expected) {
    if (actual.size() != expected.size()) {
        return ::testing::AssertionFailure() << "size " << actual.width() << "x" << actual.height() << ", expected "
                                             << expected.width() << "x" << expected.height();
    }
    const QImage a = actual.convertToFormat(QImage::Format_RGB32);
    const QImage e = expected.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != e.pixel(x, y)) {
                return ::testing::AssertionFailure()
                       << "pixel (row " << y << ", column " << x << ") is #" << std::hex << (a.pixel(x, y) & 0xFFFFFF)
                       << ", expected #" << (e.pixel(x, y) & 0xFFFFFF);
            }
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace ondulix::testing
