/*
 * Decodes a plain 8-bit RGB PNG with zlib alone, without a PNG library. ReadRgbPng walks the
 * chunks to take the size from IHDR and gather the IDAT data, inflates these in one go, then
 * undoes the row filters from top to bottom. Each problem it detects is thrown with the path in
 * front of the reason.
 */
#include "png_reader.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "test_files.h"

namespace ondulix::test {
namespace {

std::uint32_t BigEndian32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

// Picks the neighbour nearest to a + b - c, with ties going to a, then b, as PNG requires. For a =
// 10, b = 20, c = 15 the estimate is 15, so c is returned.
std::uint8_t Paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return static_cast<std::uint8_t>(a);
    return static_cast<std::uint8_t>(pb <= pc ? b : c);
}

}  // namespace

RgbPicture ReadRgbPng(const std::filesystem::path& path) {
    const std::vector<std::uint8_t> file = ReadBytes(path);
    const auto fail = [&](const std::string& why) { throw std::runtime_error(path.string() + ": " + why); };
    static const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (file.size() < 8 || !std::equal(kSignature, kSignature + 8, file.begin())) fail("not a PNG file");

    RgbPicture picture;
    std::vector<std::uint8_t> compressed;
    for (std::size_t pos = 8; pos + 12 <= file.size();) {
        const std::uint32_t length = BigEndian32(&file[pos]);
        const std::string type(file.begin() + static_cast<std::ptrdiff_t>(pos) + 4,
                               file.begin() + static_cast<std::ptrdiff_t>(pos) + 8);
        const std::uint8_t* data = &file[pos + 8];
        // The loop condition guarantees 12 bytes from pos on, so this subtraction cannot wrap.
        if (length > file.size() - pos - 12) fail("chunk " + type + " runs past the end");
        if (type == "IHDR") {
            // A size too large for int turns negative here and is refused after the loop, as is
            // the 0 left when no IHDR came.
            picture.width = static_cast<int>(BigEndian32(data));
            picture.height = static_cast<int>(BigEndian32(data + 4));
            // bit depth 8, colour type 2 (RGB), compression, filter and interlace 0
            if (data[8] != 8 || data[9] != 2 || data[10] != 0 || data[11] != 0 || data[12] != 0)
                fail("only 8-bit RGB without interlacing is read");
        } else if (type == "IDAT") {
            // The IDAT chunks together hold one zlib stream that may be split at any byte, so they
            // are joined before inflating.
            compressed.insert(compressed.end(), data, data + length);
        } else if (type == "IEND") {
            break;
        }
        pos += 12 + length;
    }
    if (picture.width <= 0 || picture.height <= 0) fail("no picture header");

    const std::size_t stride = static_cast<std::size_t>(picture.width) * 3;
    // Each row has one filter byte in front: 2 x 3 pixels take (6 + 1) * 3 = 21 bytes here and 18
    // in the result.
    std::vector<std::uint8_t> raw((stride + 1) * static_cast<std::size_t>(picture.height));
    uLongf rawSize = raw.size();
    // rawSize goes in as the room available and comes back as the bytes produced. Data that end
    // early can still give Z_OK, which the second test catches.
    if (uncompress(raw.data(), &rawSize, compressed.data(), compressed.size()) != Z_OK || rawSize != raw.size())
        fail("picture data do not inflate to the picture's size");

    picture.rgb.resize(stride * static_cast<std::size_t>(picture.height));
    for (std::size_t y = 0; y < static_cast<std::size_t>(picture.height); ++y) {
        const std::uint8_t filter = raw[y * (stride + 1)];
        const std::uint8_t* in = &raw[y * (stride + 1) + 1];
        std::uint8_t* out = &picture.rgb[y * stride];
        // Filters predict from finished pixels, so this points into the output, not into raw. The
        // row above the first one counts as zeros.
        const std::uint8_t* up = y > 0 ? out - stride : nullptr;
        for (std::size_t i = 0; i < stride; ++i) {
            // Three bytes back is the same channel of the pixel to the left, which counts as 0 for
            // the first pixel.
            const int a = i >= 3 ? out[i - 3] : 0;
            const int b = up != nullptr ? up[i] : 0;
            const int c = i >= 3 && up != nullptr ? up[i - 3] : 0;
            int predicted = 0;
            switch (filter) {
                case 0:
                    predicted = 0;
                    break;
                case 1:
                    predicted = a;
                    break;
                case 2:
                    predicted = b;
                    break;
                case 3:
                    predicted = (a + b) / 2;
                    break;
                case 4:
                    predicted = Paeth(a, b, c);
                    break;
                default:
                    fail("unknown row filter " + std::to_string(filter));
            }
            // The sum is taken modulo 256, as the filters are defined: 250 + 10 gives 4.
            out[i] = static_cast<std::uint8_t>(in[i] + predicted);
        }
    }
    return picture;
}

}  // namespace ondulix::test
