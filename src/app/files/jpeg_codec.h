// JPEG files in memory, through libjpeg.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "app/files/picture_limits.h"
#include "image/fast_dib.h"

namespace ondulix {

// What the reader allows a file. A progressive file may hold any number of
// scans, and each one costs a pass over the whole picture: real files have
// about ten, while a few kilobytes of empty scans can keep the reader busy
// for many seconds on a large picture (a thousand scans of a 16384 x 16384
// one take four times as long as the picture itself). libjpeg's own working
// memory holds the coefficients of a progressive picture.
struct JpegLimits {
    int maxScans = 100;
    long maxWorkingMemory = 1L << 30;
    PictureLimits picture{};
};

// Returns the picture a JPEG file holds, at full size in 24-bit colour, or
// throws PictureDataError "JPEG error #N (text)" with libjpeg's message number
// and text for a file libjpeg cannot decode, or PictureError with a plain
// message when a limit trips (the picture's size, more scans or working
// memory than allowed).
// Greyscale comes out as grey pixels; CMYK and YCCK as RGB, the inks taken as
// inverted when the file carries Adobe's marker, as Adobe's programs write
// them. A file that ends before its picture does, or before its end marker,
// is refused ("Premature end of JPEG file"); corrupt data that libjpeg only
// warns about inside a complete file (a stray marker, a damaged segment)
// keeps the picture decoded around it, as image viewers do.
FastDIB DecodeJpeg(std::span<const std::uint8_t> bytes, const JpegLimits& limits = {});

// Returns the picture as a JPEG file: libjpeg's default parameters for a
// colour picture at the given quality (1 to 100), quantisation tables limited
// to baseline values, not progressive. Throws PictureError for an empty
// picture and "JPEG error #N (text)" if libjpeg fails.
std::vector<std::uint8_t> EncodeJpeg(const FastDIB& picture, int quality = 100);

}  // namespace ondulix
