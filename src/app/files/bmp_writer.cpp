// Writing uncompressed 24-bit BMP files.
#include <cstring>
#include <limits>

#include "app/files/bmp_codec.h"
#include "app/files/byte_order.h"
#include "app/files/file_error.h"

namespace ondulix {
namespace {

constexpr std::uint32_t kHeadersBytes = 14 + 40;

void PutU16(std::uint8_t* p, std::uint32_t v) { PutLe(p, v, 2); }
void PutU32(std::uint8_t* p, std::uint32_t v) { PutLe(p, v, 4); }

}  // namespace

std::vector<std::uint8_t> EncodeBmp(const FastDIB& picture) {
    if (picture.Width() <= 0 || picture.Height() <= 0)
        throw PictureError("The picture is empty; there is nothing to save");
    // Both factors are widened before the multiplication, so a large picture gives its true byte
    // count rather than a wrapped one that would pass the limit below.
    const std::uint64_t rowBytes = static_cast<std::uint64_t>(FastDIB::RowBytesFor(picture.Width()));
    const std::uint64_t pixelBytes = rowBytes * static_cast<std::uint64_t>(picture.Height());
    // The size field at offset 2 has 32 bits and counts the headers too, so the pixels may take at
    // most 4294967295 - 54 = 4294967241 bytes.
    if (pixelBytes > std::numeric_limits<std::uint32_t>::max() - kHeadersBytes)
        throw PictureError("The picture is too large to be saved as a BMP file");

    // The zero fill supplies the reserved bytes, the fields not set below and the padding at the
    // end of each row.
    std::vector<std::uint8_t> file(kHeadersBytes + pixelBytes, 0);
    std::uint8_t* h = file.data();
    h[0] = 'B';
    h[1] = 'M';
    PutU32(h + 2, static_cast<std::uint32_t>(file.size()));
    PutU32(h + 10, kHeadersBytes);  // where the pixels start
    PutU32(h + 14, 40);             // information header size
    PutU32(h + 18, static_cast<std::uint32_t>(picture.Width()));
    PutU32(h + 22, static_cast<std::uint32_t>(picture.Height()));  // positive: rows bottom-up
    PutU16(h + 26, 1);                                             // planes
    PutU16(h + 28, 24);                                            // bits per pixel
    PutU32(h + 34, static_cast<std::uint32_t>(pixelBytes));
    // Compression (none), resolution and palette counts stay 0.

    const std::size_t used = static_cast<std::size_t>(picture.Width()) * 3;
    std::uint8_t* dst = file.data() + kHeadersBytes;
    // The bottom row goes first, to match the positive height. Only the pixel bytes are copied
    // while dst moves on by the whole rowBytes, so the padding keeps its zeros.
    for (int y = picture.Height() - 1; y >= 0; --y, dst += rowBytes) std::memcpy(dst, picture.Row(y), used);
    return file;
}

}  // namespace ondulix
