// Where two frames differ: the smallest rectangle that holds every pixel
// that changed. Formats that store a frame as a patch over the one before
// (GIF, animated WebP) write only that rectangle.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <optional>

namespace ondulix {

struct ChangedArea {
    int x = 0, y = 0, width = 0, height = 0;
};

// The rectangle of the pixels of `now` that differ from `before`, both width
// x height pixels of Bytes bytes, row y of each at nowRow(y) and
// beforeRow(y); nothing when no pixel changed. Rows that stayed are found a
// whole row at a time; within the rows between them each row narrows the
// search for the left and right edges, so most pixels are looked at once.
template <int Bytes, class NowRow, class BeforeRow>
std::optional<ChangedArea> FindChangedArea(int width, int height, NowRow nowRow, BeforeRow beforeRow) {
    const auto rowBytes = static_cast<std::size_t>(width) * Bytes;
    const auto sameRow = [&](int y) { return std::memcmp(nowRow(y), beforeRow(y), rowBytes) == 0; };
    int top = 0;
    while (top < height && sameRow(top)) ++top;
    if (top == height) return std::nullopt;
    int bottom = height;
    while (sameRow(bottom - 1)) --bottom;
    int left = width, right = 0;
    for (int y = top; y < bottom; ++y) {
        const auto* a = static_cast<const unsigned char*>(nowRow(y));
        const auto* b = static_cast<const unsigned char*>(beforeRow(y));
        const auto samePixel = [&](int x) { return std::memcmp(a + Bytes * x, b + Bytes * x, Bytes) == 0; };
        int x = 0;
        while (x < left && samePixel(x)) ++x;
        left = std::min(left, x);
        int end = width;
        while (end > right && samePixel(end - 1)) --end;
        right = std::max(right, end);
    }
    return ChangedArea{left, top, right - left, bottom - top};
}

}  // namespace ondulix
