// The pieces of a GIF animation, written here rather than by FFmpeg's GIF
// encoder so that the frames are compressed side by side on the cores: its
// LZW and its comparison with the frame before took about 30 ms a frame at
// 1920 x 1080 on the writer's thread alone.
//
// The file holds one palette, the global colour table, sized to the entries
// the frames use (the next power of two, at least 2) and written once; every
// frame's LZW starts at that table's width. The first frame is whole; a frame
// after it only the rectangle that changed, each pixel that stayed written as
// the transparent entry or as its own colour, whichever goes on with the LZW
// string.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace ondulix {

// 0xAARRGGBB, as FFmpeg takes a palette; an entry of alpha below 128 is
// transparent.
using GifPalette = std::array<std::uint32_t, 256>;

// The transparent entry: the first of the least alpha, if that is below 128;
// -1 for none.
int GifTransparentEntry(const GifPalette& palette);

// The global colour table's width in bits (1 to 8): enough for every opaque
// entry and the transparent one, whichever comes last.
int GifTableBits(const GifPalette& palette);

// The file's start: the header, the logical screen of width x height with
// the palette as its global colour table, and the NETSCAPE2.0 block that
// repeats the animation: plays 0 for ever, 1 none (the block left out), n
// n - 1 repeats after the first play.
std::vector<std::uint8_t> GifHeader(int width, int height, const GifPalette& palette, int plays);

// One frame of palette indices (rows of stride bytes), appended to out:
// its graphic control block with delay centiseconds, its image and its LZW
// data. previous is the frame before, nullptr for the first.
void AppendGifFrame(const std::uint8_t* frame, const std::uint8_t* previous, int width, int height,
                    std::ptrdiff_t stride, const GifPalette& palette, int delay, std::vector<std::uint8_t>& out);

// The byte that ends the file.
constexpr std::uint8_t kGifTrailer = 0x3B;

}  // namespace ondulix
