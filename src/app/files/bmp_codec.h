// BMP files in memory: every layout a desktop user meets comes in, uncompressed
// 24-bit goes out.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "app/files/picture_limits.h"
#include "image/fast_dib.h"

namespace ondulix {

// The reader's message for a damaged, truncated or unsupported BMP.
inline constexpr char kBitmapNotValid[] = "Bitmap image is not valid";

// Returns the picture a BMP file holds, at the size its header declares, or
// throws PictureDataError kBitmapNotValid for a damaged, truncated or
// unsupported file, or PictureError with the size limit's message
// (picture_limits.h) for a picture beyond the limits. Reads core (OS/2) and info headers up to v5, rows bottom-up and
// top-down, 1/2/4/8-bit palettes (pixels past a short palette are black), RLE4 and RLE8, 16- and 32-bit plain and
// bit-field layouts and 24-bit; the fourth byte of a 32-bit pixel is never alpha.
FastDIB DecodeBmp(std::span<const std::uint8_t> bytes, const PictureLimits& limits = {});

// Returns the picture as an uncompressed 24-bit BMP: a 14-byte file header, a
// 40-byte information header, then the rows bottom-up, each padded to a
// multiple of 4 bytes. Throws PictureError for an empty picture.
std::vector<std::uint8_t> EncodeBmp(const FastDIB& picture);

}  // namespace ondulix
