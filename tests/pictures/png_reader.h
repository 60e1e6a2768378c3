// The expected pictures of the BMP conformance set are PNG files: 8-bit RGB,
// not interlaced. This reads exactly that kind and refuses any other.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace ondulix::test {

struct RgbPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;  // rows top-down, 3 bytes a pixel, no padding
};

// Throws std::runtime_error for a file it cannot read.
RgbPicture ReadRgbPng(const std::filesystem::path& path);

}  // namespace ondulix::test
