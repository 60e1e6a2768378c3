// Where two frames differ: the smallest rectangle that holds every pixel
// that changed. Formats that store a frame as a patch over the one before
// (GIF, APNG, animated WebP) write only that rectangle.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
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

// How much of an area stayed as it was, judged by every eighth row of it:
// enough for a writer to choose whether to leave the pixels that stayed
// transparent. still of the seen pixels are the same in now as in before.
struct StillCount {
    std::int64_t still = 0, seen = 0;
};

template <int Bytes, class NowRow, class BeforeRow>
StillCount CountStill(const ChangedArea& area, NowRow nowRow, BeforeRow beforeRow) {
    StillCount count;
    for (int y = area.y; y < area.y + area.height; y += 8) {
        const auto* a = static_cast<const unsigned char*>(nowRow(y)) + Bytes * area.x;
        const auto* b = static_cast<const unsigned char*>(beforeRow(y)) + Bytes * area.x;
        for (int x = 0; x < area.width; ++x) count.still += std::memcmp(a + Bytes * x, b + Bytes * x, Bytes) == 0;
        count.seen += area.width;
    }
    return count;
}

}  // namespace ondulix
