// A GIF's palette made from the colours of its own frames: counted in cells
// of 4 x 4 x 4 colours that keep the mean colour of what fell in them, cut
// into boxes at the median of their widest spread (median cut), then moved
// to the mean of the colours nearest to each entry (k-means) until they
// settle: the palette then gives each colour as little error as it can find.
#pragma once

#include <cstdint>
#include <vector>

#include "image/fast_dib.h"

namespace ondulix {

class ColourCounts {
public:
    ColourCounts();
    // Counts every step-th pixel of every step-th row of a 24-bit picture.
    void Add(const FastDIB& picture, int step);
    bool Empty() const { return total_ == 0; }

    // At most colours entries, 0x00RRGGBB, fewer when fewer colours were
    // counted; none when nothing was. Worked out on at most threads threads
    // (0: every core); the palette is the same on any number.
    std::vector<std::uint32_t> Palette(int colours, int threads = 0) const;

private:
    struct Cell {
        std::uint64_t r = 0, g = 0, b = 0, count = 0;
    };
    std::vector<Cell> cells_;  // 64 x 64 x 64, red major
    std::uint64_t total_ = 0;
};

}  // namespace ondulix
