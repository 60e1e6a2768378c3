/*
 * Lays out a BMP file from the given fields without judging them, so sound and damaged files come
 * from the same code. The header fields are stored at fixed places in a zeroed block; masks,
 * palette and pixels are then appended in that order. Values that depend on lengths are stored
 * once those lengths are known.
 */
#include "bmp_builder.h"

namespace ondulix::test {
namespace {

// Low byte first. The buffer must already reach past the bytes written; nothing here grows it.
void Put16(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    out[at] = static_cast<std::uint8_t>(v);
    out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void Put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    Put16(out, at, v & 0xFFFF);
    Put16(out, at + 2, v >> 16);
}

}  // namespace

std::vector<std::uint8_t> BuildBmp(const BmpFields& f) {
    std::vector<std::uint8_t> out(14 + f.headerBytes, 0);
    out[0] = 'B';
    out[1] = 'M';
    Put32(out, 14, f.headerBytes);
    // Header sizes from 13 to 39 match neither branch and keep zeros after their size field. Size
    // 41 is filled in like 40.
    if (f.headerBytes == 12) {
        Put16(out, 18, static_cast<std::uint32_t>(f.width));
        Put16(out, 20, static_cast<std::uint32_t>(f.height));
        Put16(out, 22, f.planes);
        Put16(out, 24, f.bitCount);
    } else if (f.headerBytes >= 40) {
        Put32(out, 18, static_cast<std::uint32_t>(f.width));
        Put32(out, 22, static_cast<std::uint32_t>(f.height));
        Put16(out, 26, f.planes);
        Put16(out, 28, f.bitCount);
        Put32(out, 30, f.compression);
        Put32(out, 46, f.coloursUsed);
    }
    // Three masks at offset 54 end at 66, which is 14 + 52; a fourth needs a header of 56.
    const bool masksInside = f.headerBytes >= 52;
    for (std::size_t i = 0; i < f.masks.size(); ++i) {
        if (masksInside) {
            if (i < 4) Put32(out, 54 + 4 * i, f.masks[i]);
        } else {
            out.resize(out.size() + 4);
            Put32(out, out.size() - 4, f.masks[i]);
        }
    }
    out.insert(out.end(), f.palette.begin(), f.palette.end());
    // Must come before the pixels are appended, while the size is still the end of the palette: 14
    // + 40 + 16 = 70 for four colours and no masks.
    Put32(out, 10, f.dataStart.value_or(static_cast<std::uint32_t>(out.size())));
    out.insert(out.end(), f.pixels.begin(), f.pixels.end());
    Put32(out, 2, static_cast<std::uint32_t>(out.size()));
    return out;
}

std::vector<std::uint8_t> PaletteOf(const std::vector<std::uint32_t>& rgbColours) {
    std::vector<std::uint8_t> out;
    for (const std::uint32_t rgb : rgbColours) {
        out.push_back(static_cast<std::uint8_t>(rgb));
        out.push_back(static_cast<std::uint8_t>(rgb >> 8));
        out.push_back(static_cast<std::uint8_t>(rgb >> 16));
        out.push_back(0);
    }
    return out;
}

}  // namespace ondulix::test
