// PNG files in memory, through libspng's C interface.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "app/files/picture_limits.h"
#include "image/fast_dib.h"
#include "image/grey_picture.h"

namespace ondulix {

// The beginning of the reader's message for a damaged, truncated or
// unsupported PNG; the reason follows in parentheses.
inline constexpr char kPngNotValid[] = "PNG image is not valid";

// Returns the picture a PNG file holds, at the size its header declares, in
// 24-bit colour, or throws PictureDataError "PNG image is not valid (<reason>)"
// for a damaged or truncated file, the reason mostly in libspng's words, or
// PictureError with the size limit's message (picture_limits.h) for a picture
// beyond the limits, checked before anything is allocated for its pixels. Reads every layout: grey, grey with alpha,
// palette, RGB and RGBA at every bit depth, interlaced or not. 16-bit samples
// keep their high byte, grey comes out as grey pixels; alpha and transparency
// are ignored and the colours kept, as for 32-bit BMPs, and no gamma is
// applied.
FastDIB DecodePng(std::span<const std::uint8_t> bytes, const PictureLimits& limits = {});

// The alpha of every pixel of a PNG file that has transparency (grey or
// colour with alpha, or a tRNS chunk, which makes its colour or palette entries
// transparent as it says), at 8 bits (16-bit alpha keeps its high byte);
// nothing for a file without transparency. Fails as DecodePng does.
std::optional<GreyPicture> DecodePngAlpha(std::span<const std::uint8_t> bytes, const PictureLimits& limits = {});

// Returns the picture as an 8-bit RGB PNG, not interlaced. Throws
// PictureError for an empty picture or if libspng fails.
std::vector<std::uint8_t> EncodePng(const FastDIB& picture);
// Returns the grey picture as an 8-bit grey PNG, not interlaced; fails as
// EncodePng does.
std::vector<std::uint8_t> EncodeGreyPng(const GreyPicture& picture);

}  // namespace ondulix
