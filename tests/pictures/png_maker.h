// PNG files the tests make themselves through libspng, in every layout the
// format has, together with the picture each should read as.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image/fast_dib.h"

namespace ondulix::test {

struct PngLayout {
    int colourType = 2;  // 0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGBA
    int bitDepth = 8;    // 1, 2, 4, 8 or 16, as the colour type allows
    bool interlaced = false;
    bool transparency = false;  // a tRNS chunk (grey, RGB and palette only)
};

std::string NameOf(const PngLayout& layout);

struct MadePng {
    std::vector<std::uint8_t> file;
    FastDIB picture;  // what the file shows, alpha and transparency ignored
};

// A picture of pseudo-random samples, every one different from the seed on,
// stored in the layout. 16-bit samples carry arbitrary low bytes; the picture
// holds their high bytes. Grey of fewer than 8 bits is spread over 0 to 255
// as PNG defines it (a 2-bit 1 is 85).
MadePng MakePng(const PngLayout& layout, int width, int height, unsigned seed = 1);

// Every layout the format allows, interlaced and not, with and without transparency.
std::vector<PngLayout> AllPngLayouts();

// The offset of the first chunk of the type ("IHDR", "IDAT" ...) in a PNG file:
// its length field. Throws std::runtime_error when there is none.
std::size_t PngChunkAt(const std::vector<std::uint8_t>& file, const char* type);

// Recomputes the CRC of the chunk at offset, after a test changed its data.
void FixPngChunkCrc(std::vector<std::uint8_t>& file, std::size_t offset);

}  // namespace ondulix::test
