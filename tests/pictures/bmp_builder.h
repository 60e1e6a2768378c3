// BMP files assembled field by field, for layouts and damage the conformance
// set does not show.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace ondulix::test {

struct BmpFields {
    std::uint32_t headerBytes = 40;  // 12 core, 40 info, 108 v4, 124 v5, or anything for damage
    std::int32_t width = 1;
    std::int32_t height = 1;  // negative: rows top-down
    std::uint16_t planes = 1;
    std::uint16_t bitCount = 24;
    std::uint32_t compression = 0;
    std::uint32_t coloursUsed = 0;
    std::vector<std::uint32_t> masks{};        // red, green, blue[, alpha]: inside a v4/v5 header, else after it
    std::vector<std::uint8_t> palette{};       // as stored: 4 bytes an entry (3 for core)
    std::vector<std::uint8_t> pixels{};        // as stored
    std::optional<std::uint32_t> dataStart{};  // where the pixels are said to start; default: right after the palette
};

std::vector<std::uint8_t> BuildBmp(const BmpFields& fields);

// Palette entries of the colours, stored 4 bytes each (blue, green, red, 0).
std::vector<std::uint8_t> PaletteOf(const std::vector<std::uint32_t>& rgbColours);

}  // namespace ondulix::test
