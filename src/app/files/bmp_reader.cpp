// Reading BMP files.
//
// Every offset and size is worked out in 64 bits and checked against the end
// of the file before it is used; the size the header declares is checked
// against the picture limits, and the pixel data against the file, before the
// picture is allocated. RLE runs and deltas that leave the picture are clipped,
// never written.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "app/files/bmp_codec.h"
#include "app/files/file_error.h"
#include "app/files/picture_limits.h"

namespace ondulix {
namespace {

// Compression values of the information header.
constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiRle8 = 1;
constexpr std::uint32_t kBiRle4 = 2;
constexpr std::uint32_t kBiBitFields = 3;
constexpr std::uint32_t kBiAlphaBitFields = 6;

constexpr std::uint64_t kFileHeaderBytes = 14;
constexpr std::uint32_t kCoreHeaderBytes = 12;

[[noreturn]] void NotValid() { throw PictureDataError(kBitmapNotValid); }

// Little-endian fields at absolute offsets of the file, each checked against its end.
class FileBytes {
public:
    explicit FileBytes(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::uint64_t Size() const { return bytes_.size(); }
    const std::uint8_t* At(std::uint64_t offset, std::uint64_t count) const {
        if (offset > bytes_.size() || count > bytes_.size() - offset) NotValid();
        return bytes_.data() + offset;
    }
    std::uint16_t U16(std::uint64_t offset) const {
        const std::uint8_t* p = At(offset, 2);
        return static_cast<std::uint16_t>(p[0] | p[1] << 8);
    }
    std::uint32_t U32(std::uint64_t offset) const {
        const std::uint8_t* p = At(offset, 4);
        return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
               static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
    }
    std::int32_t S32(std::uint64_t offset) const { return static_cast<std::int32_t>(U32(offset)); }

private:
    std::span<const std::uint8_t> bytes_;
};

// One colour channel of a 16- or 32-bit pixel: the bits under its mask,
// widened to 8 bits (rounded for narrow channels, the top 8 bits of wide ones).
class Channel {
public:
    explicit Channel(std::uint32_t mask) {
        if (mask == 0) return;  // an absent channel reads as 0
        shift_ = std::countr_zero(mask);
        bits_ = std::countr_one(mask >> shift_);
        if ((std::uint64_t{mask} >> shift_) >> bits_ != 0) NotValid();  // not one run of bits
        mask_ = mask;
        if (bits_ <= 8) {
            const std::uint32_t max = (1u << bits_) - 1;
            for (std::uint32_t v = 0; v <= max; ++v) widen_[v] = static_cast<std::uint8_t>((v * 255 + max / 2) / max);
        }
    }
    std::uint8_t Get(std::uint32_t pixel) const {
        const std::uint32_t v = (pixel & mask_) >> shift_;
        return bits_ <= 8 ? widen_[v] : static_cast<std::uint8_t>(v >> (bits_ - 8));
    }

private:
    std::uint32_t mask_ = 0;
    int shift_ = 0;
    int bits_ = 0;
    std::array<std::uint8_t, 256> widen_{};
};

// Colours of a palette picture. Indices past the colours the file gives stay black.
using Palette = std::array<Bgr, 256>;

struct BmpHeader {
    std::int64_t width = 0;
    std::int64_t height = 0;  // always positive; topDown tells the row order
    bool topDown = false;
    int bitCount = 0;
    std::uint32_t compression = kBiRgb;
    std::array<std::uint32_t, 3> masks{};  // red, green, blue
    Palette palette{};
    std::uint64_t dataStart = 0;
};

BmpHeader ReadHeader(const FileBytes& file, const PictureLimits& limits) {
    const std::uint8_t* magic = file.At(0, 2);
    if (magic[0] != 'B' || magic[1] != 'M') NotValid();

    BmpHeader h;
    h.dataStart = file.U32(10);
    const std::uint32_t headerBytes = file.U32(kFileHeaderBytes);
    file.At(kFileHeaderBytes, headerBytes);
    std::uint64_t paletteStart = kFileHeaderBytes + headerBytes;
    std::uint64_t paletteEntryBytes = 4;
    std::uint32_t coloursUsed = 0;
    unsigned planes = 0;

    if (headerBytes == kCoreHeaderBytes) {
        h.width = file.U16(18);
        h.height = file.U16(20);
        planes = file.U16(22);
        h.bitCount = file.U16(24);
        paletteEntryBytes = 3;
    } else if (headerBytes == 16 || headerBytes == 40 || headerBytes == 52 || headerBytes == 56 || headerBytes == 64 ||
               headerBytes == 108 || headerBytes == 124) {
        // 40, 52 and 56 are Windows' info headers (v1 to v3), 108 and 124 v4
        // and v5; 16 and 64 are OS/2's second header, short and full, whose
        // compression values from 3 on mean other things than Windows'.
        const bool os2 = headerBytes == 16 || headerBytes == 64;
        const std::int32_t height = file.S32(22);
        h.width = file.S32(18);
        h.topDown = height < 0;
        h.height = height < 0 ? -static_cast<std::int64_t>(height) : height;
        planes = file.U16(26);
        h.bitCount = file.U16(28);
        h.compression = headerBytes >= 20 ? file.U32(30) : kBiRgb;
        coloursUsed = headerBytes >= 36 ? file.U32(46) : 0;
        if (os2 && h.compression > kBiRle4) NotValid();
        if (h.compression == kBiBitFields || h.compression == kBiAlphaBitFields) {
            // The masks close the header from v2 on; after a v1 header they follow it.
            const std::uint64_t masksAt = kFileHeaderBytes + 40;
            if (headerBytes == 40) paletteStart += h.compression == kBiAlphaBitFields ? 16 : 12;
            for (int i = 0; i < 3; ++i) h.masks[static_cast<std::size_t>(i)] = file.U32(masksAt + 4 * i);
        }
    } else {
        NotValid();
    }

    if (planes != 1 || h.width <= 0 || h.height <= 0) NotValid();
    switch (h.compression) {
        case kBiRgb:
            if (h.bitCount != 1 && h.bitCount != 2 && h.bitCount != 4 && h.bitCount != 8 && h.bitCount != 16 &&
                h.bitCount != 24 && h.bitCount != 32)
                NotValid();
            break;
        case kBiRle8:
        case kBiRle4:
            // Run-length data is always stored bottom-up.
            if (h.bitCount != (h.compression == kBiRle8 ? 8 : 4) || h.topDown) NotValid();
            break;
        case kBiBitFields:
        case kBiAlphaBitFields:
            if (h.bitCount != 16 && h.bitCount != 32) NotValid();
            break;
        default:
            NotValid();
    }
    CheckPictureSize(h.width, h.height, limits);

    if (h.dataStart < paletteStart || h.dataStart > file.Size()) NotValid();
    if (h.bitCount <= 8) {
        const std::uint64_t maxColours = std::uint64_t{1} << h.bitCount;
        std::uint64_t colours = coloursUsed == 0 ? maxColours : std::min<std::uint64_t>(coloursUsed, maxColours);
        // A palette may be cut short by the start of the pixels.
        colours = std::min(colours, (h.dataStart - paletteStart) / paletteEntryBytes);
        const std::uint8_t* p = file.At(paletteStart, colours * paletteEntryBytes);
        for (std::uint64_t i = 0; i < colours; ++i, p += paletteEntryBytes) h.palette[i] = {p[0], p[1], p[2]};
    }
    if (h.compression == kBiRgb && h.bitCount == 16) h.masks = {0x7C00, 0x03E0, 0x001F};
    return h;
}

void PutPixel(std::uint8_t* row, std::int64_t x, Bgr colour) {
    std::uint8_t* p = row + 3 * x;
    p[0] = colour.blue;
    p[1] = colour.green;
    p[2] = colour.red;
}

// Uncompressed rows, each padded to 4 bytes; the last row may lack its padding.
struct RowData {
    const std::uint8_t* first = nullptr;
    std::uint64_t stride = 0;
};

RowData LocateRows(const FileBytes& file, const BmpHeader& h) {
    const std::uint64_t rowBits = static_cast<std::uint64_t>(h.width) * static_cast<std::uint64_t>(h.bitCount);
    const std::uint64_t stride = (rowBits + 31) / 32 * 4;
    const std::uint64_t bytes = stride * static_cast<std::uint64_t>(h.height - 1) + (rowBits + 7) / 8;
    return {file.At(h.dataStart, bytes), stride};
}

void DecodeRows(const RowData& rows, const BmpHeader& h, FastDIB& dib) {
    const std::uint64_t width = static_cast<std::uint64_t>(h.width);
    const std::uint64_t height = static_cast<std::uint64_t>(h.height);
    const Channel red(h.masks[0]), green(h.masks[1]), blue(h.masks[2]);
    const bool bitFields = h.compression != kBiRgb;

    for (std::uint64_t r = 0; r < height; ++r) {
        const std::uint8_t* src = rows.first + r * rows.stride;
        std::uint8_t* dst = dib.Row(static_cast<int>(h.topDown ? r : height - 1 - r));
        switch (h.bitCount) {
            case 1:
            case 2:
            case 4:
            case 8: {
                const unsigned bits = static_cast<unsigned>(h.bitCount);
                const unsigned perByte = 8 / bits;
                const unsigned mask = (1u << bits) - 1;
                for (std::uint64_t x = 0; x < width; ++x) {
                    const unsigned shift = 8 - bits * (static_cast<unsigned>(x % perByte) + 1);
                    PutPixel(dst, static_cast<std::int64_t>(x), h.palette[(src[x / perByte] >> shift) & mask]);
                }
                break;
            }
            case 16:
                for (std::uint64_t x = 0; x < width; ++x) {
                    const std::uint32_t px = src[2 * x] | static_cast<std::uint32_t>(src[2 * x + 1]) << 8;
                    PutPixel(dst, static_cast<std::int64_t>(x), {blue.Get(px), green.Get(px), red.Get(px)});
                }
                break;
            case 24:
                std::memcpy(dst, src, width * 3);
                break;
            case 32:
                for (std::uint64_t x = 0; x < width; ++x) {
                    const std::uint8_t* p = src + 4 * x;
                    if (bitFields) {
                        const std::uint32_t px = p[0] | static_cast<std::uint32_t>(p[1]) << 8 |
                                                 static_cast<std::uint32_t>(p[2]) << 16 |
                                                 static_cast<std::uint32_t>(p[3]) << 24;
                        PutPixel(dst, static_cast<std::int64_t>(x), {blue.Get(px), green.Get(px), red.Get(px)});
                    } else {
                        PutPixel(dst, static_cast<std::int64_t>(x), {p[0], p[1], p[2]});  // p[3] is never alpha
                    }
                }
                break;
        }
    }
}

// RLE8 and RLE4: rows from the bottom; pixels a run, delta or end of line
// skips stay black. Data that ends between two commands ends the picture as
// an end-of-bitmap would; data that ends inside a command is damaged.
void DecodeRle(const FileBytes& file, const BmpHeader& h, FastDIB& dib) {
    const bool rle4 = h.compression == kBiRle4;
    const std::int64_t width = h.width;
    const std::int64_t height = h.height;
    const std::uint64_t n = file.Size() - h.dataStart;
    const std::uint8_t* data = file.At(h.dataStart, n);
    std::memset(dib.Bits(), 0, dib.SizeBytes());

    std::int64_t x = 0;
    std::int64_t row = 0;  // from the bottom
    std::uint64_t pos = 0;
    while (row < height) {
        if (n - pos < 2) {
            if (pos == n) break;
            NotValid();
        }
        const unsigned count = data[pos];
        const unsigned value = data[pos + 1];
        pos += 2;
        std::uint8_t* dst = dib.Row(static_cast<int>(height - 1 - row));
        if (count > 0) {
            // An encoded run: one index, or two alternating ones for RLE4.
            const std::int64_t drawn = std::clamp<std::int64_t>(width - x, 0, count);
            for (std::int64_t i = 0; i < drawn; ++i) {
                const unsigned index = rle4 ? (i % 2 == 0 ? value >> 4 : value & 0xF) : value;
                PutPixel(dst, x + i, h.palette[index]);
            }
            x += count;
        } else if (value == 0) {  // end of line
            x = 0;
            ++row;
        } else if (value == 1) {  // end of bitmap
            break;
        } else if (value == 2) {  // delta: move right and up
            if (n - pos < 2) NotValid();
            x += data[pos];
            row += data[pos + 1];
            pos += 2;
        } else {  // an absolute run of `value` indices, padded to a 16-bit boundary
            const std::uint64_t bytes = rle4 ? (value + 1) / 2 : value;
            const std::uint64_t padded = bytes + (bytes & 1);
            if (n - pos < padded) NotValid();
            const std::uint8_t* src = data + pos;
            const std::int64_t drawn = std::clamp<std::int64_t>(width - x, 0, value);
            for (std::int64_t i = 0; i < drawn; ++i) {
                const unsigned index = rle4 ? (i % 2 == 0 ? src[i / 2] >> 4 : src[i / 2] & 0xF) : src[i];
                PutPixel(dst, x + i, h.palette[index]);
            }
            x += value;
            pos += padded;
        }
    }
}

}  // namespace

FastDIB DecodeBmp(std::span<const std::uint8_t> bytes, const PictureLimits& limits) {
    const FileBytes file(bytes);
    const BmpHeader header = ReadHeader(file, limits);
    if (header.compression == kBiRle8 || header.compression == kBiRle4) {
        FastDIB dib(static_cast<int>(header.width), static_cast<int>(header.height));
        DecodeRle(file, header, dib);
        return dib;
    }
    // A file too short for its rows is refused before the picture is allocated.
    const RowData rows = LocateRows(file, header);
    FastDIB dib(static_cast<int>(header.width), static_cast<int>(header.height));
    DecodeRows(rows, header, dib);
    return dib;
}

}  // namespace ondulix
