// Frames mapped onto a GIF's palette: each pixel to the nearest entry, with
// two-row Sierra ("lite") error diffusion. This is most of a GIF export's
// work (a look-up and the spreading of its error for every pixel of every
// frame), so it is laid out for speed; the bytes it gives stay those of the
// plain definition, one row at a time.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "app/files/gif_encoder.h"
#include "image/fast_dib.h"

namespace ondulix {

class GifMapper {
public:
    // Maps onto the entries of alpha 128 and above; the others (the
    // transparent entry, the ones not filled) are never chosen. The palette
    // needs at least one such entry. Its tables are made on at most threads
    // threads (0: every core).
    explicit GifMapper(const GifPalette& palette, int threads = 0);

    // The usable entry nearest to a colour (the first of equals).
    std::uint8_t Nearest(int r, int g, int b) const {
        const std::size_t cell = Cell(r, g, b);
        const std::uint32_t four = cellFour_[cell];
        if ((four & 0xFF) == kCrowded) [[unlikely]]
            return NearestOfMany(cell, r, g, b);
        // The distance over the index: the least is the nearest entry and,
        // of equals, the first.
        const auto key = [&](std::uint32_t index) {
            const std::uint32_t c = palette_[index];
            const int dr = r - static_cast<int>(c >> 16 & 0xFF), dg = g - static_cast<int>(c >> 8 & 0xFF),
                      db = b - static_cast<int>(c & 0xFF);
            return static_cast<std::uint32_t>(dr * dr + dg * dg + db * db) << 8 | index;
        };
        return static_cast<std::uint8_t>(std::min(std::min(key(four & 0xFF), key(four >> 8 & 0xFF)),
                                                  std::min(key(four >> 16 & 0xFF), key(four >> 24))));
    }

    // The colours being worked on, one set for each thread that maps.
    class Rows {
        friend class GifMapper;
        std::vector<std::int16_t> lanes_;  // kRows + 1 rows of (width + 2) x 4
        int width_ = 0;
    };

    // picture (24-bit) mapped into indices, width x height bytes, rows top
    // down. Several threads may map at once, each with its own rows.
    void Map(const FastDIB& picture, std::uint8_t* indices, Rows& rows) const;
    // The same without the processor's vector instructions, for the tests to
    // hold both to the definition.
    void MapPortable(const FastDIB& picture, std::uint8_t* indices, Rows& rows) const;

private:
    // For each cell of 4 x 4 x 4 colours, the entries that can be nearest to
    // a colour in it: cellStart_[cell] .. cellStart_[cell + 1] in
    // candidates_, each the entry's index over its red, green and blue
    // (0xIIRRGGBB), so that the search reads nothing else.
    static constexpr int kCellBits = 2, kCellSide = 1 << kCellBits, kCellsASide = 256 / kCellSide;
    // The same for the cells that have at most four candidates (nearly all
    // of those a picture's colours fall in), as four indices in one word,
    // the first repeated where there are fewer: the search then reads one
    // word of a table that stays in the cache and runs the same few steps
    // every time, with no loop whose length the processor must guess.
    // kCrowded (a first index of 255) marks the cells with more. A cell
    // whose first candidate is entry 255 reads as crowded too, and the long
    // search gives it the same answer; a GIF's own palette has no such cell,
    // its colours being entries 0 to 254 at most.
    static constexpr std::uint32_t kCrowded = 0xFF;
    // Rows mapped side by side: see Diffuse.
    static constexpr int kRows = 8;

    static std::size_t Cell(int r, int g, int b) {
        constexpr int k = kCellBits;
        return static_cast<std::size_t>((r >> k) << (16 - 2 * k) | (g >> k) << (8 - k) | b >> k);
    }
    std::uint8_t NearestOfMany(std::size_t cell, int r, int g, int b) const;
    template <class Step>
    void Diffuse(const FastDIB& picture, std::uint8_t* indices, Rows& rows, Step step) const;

    GifPalette palette_;
    std::array<std::uint64_t, 256> lanes_{};  // each entry's blue, green and red as 16-bit lanes
    std::vector<std::uint32_t> cellStart_, candidates_, cellFour_;
};

}  // namespace ondulix
