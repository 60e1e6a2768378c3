// Writing uncompressed 24-bit BMP files, and reading them back.
#include <gtest/gtest.h>

#include "app/files/bmp_codec.h"
#include "app/files/file_error.h"
#include "frames.h"
#include "jpeg_maker.h"

namespace ondulix {
namespace {

// Little-endian. The top byte is widened to unsigned before its shift, since a byte of 128 or more
// shifted by 24 does not fit an int.
std::uint32_t U32At(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

using testing::NoisePicture;
using testing::SameFrame;

TEST(BmpWriter, RoundTripKeepsEveryPixelForEveryRowPadding) {
    // Widths 1 to 4 give rows of 3, 6, 9 and 12 bytes, needing 1, 2, 3 and 0 bytes of padding; the
    // wider ones repeat that cycle.
    for (int width = 1; width <= 9; ++width) {
        for (const int height : {1, 2, 7}) {
            SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
            const FastDIB picture = NoisePicture(width, height, 12345);
            EXPECT_TRUE(SameFrame(DecodeBmp(EncodeBmp(picture)), picture));
        }
    }
}

TEST(BmpWriter, WritesHeadersThenRowsBottomUpPaddedToFourBytes) {
    // 3 x 2: rows of 9 bytes, padded to 12.
    FastDIB picture = test::MakePicture(3, 2, [](int row, int column) {
        // Each pixel carries its own row and column, so swapped rows, columns or channels would
        // show in the stored bytes.
        return Bgr{static_cast<std::uint8_t>(row), static_cast<std::uint8_t>(column), 0xAA};
    });
    const std::vector<std::uint8_t> file = EncodeBmp(picture);
    ASSERT_EQ(file.size(), 14u + 40u + 2 * 12u);
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    EXPECT_EQ(U32At(file, 2), file.size());
    EXPECT_EQ(U32At(file, 10), 54u);  // pixels start after the two headers
    EXPECT_EQ(U32At(file, 14), 40u);
    EXPECT_EQ(U32At(file, 18), 3u);
    EXPECT_EQ(U32At(file, 22), 2u);  // positive height: bottom-up
    EXPECT_EQ(file[26] | file[27] << 8, 1);
    EXPECT_EQ(file[28] | file[29] << 8, 24);
    EXPECT_EQ(U32At(file, 30), 0u);  // uncompressed
    // The size of the pixel data alone: two rows of 12 bytes, padding included, headers not.
    EXPECT_EQ(U32At(file, 34), 24u);
    // Picture row 1 is stored first, so its pixels start with 1. The three zeros at the end pad 9
    // bytes to 12.
    const std::vector<std::uint8_t> bottomRow = {1, 0, 0xAA, 1, 1, 0xAA, 1, 2, 0xAA, 0, 0, 0};
    const std::vector<std::uint8_t> topRow = {0, 0, 0xAA, 0, 1, 0xAA, 0, 2, 0xAA, 0, 0, 0};
    EXPECT_EQ(std::vector<std::uint8_t>(file.begin() + 54, file.begin() + 66), bottomRow);
    EXPECT_EQ(std::vector<std::uint8_t>(file.begin() + 66, file.end()), topRow);
}

// A default-constructed picture has no pixels to write, and the refusal is an exception rather
// than a file of headers alone.
TEST(BmpWriter, RefusesAnEmptyPicture) { EXPECT_THROW(EncodeBmp(FastDIB()), PictureError); }

}  // namespace
}  // namespace ondulix
