// The largest picture the program opens. Headers can announce billions of
// pixels in a few bytes, so readers check the announced size against these
// limits before they allocate anything for it.
#pragma once

#include <cstdint>

namespace ondulix {

inline constexpr int kMaxPictureSide = 16384;
// Pixel memory of the 24-bit buffer that would hold the picture.
inline constexpr std::uint64_t kMaxPictureBytes = std::uint64_t{1} << 30;

// The program opens pictures within the defaults; tests and fuzzers may hold
// a reader to smaller ones (maxSide at most kMaxPictureSide).
struct PictureLimits {
    int maxSide = kMaxPictureSide;
    std::uint64_t maxBytes = kMaxPictureBytes;
};

// Throws PictureError "Picture is too large (W x H pixels); the largest that
// can be opened is 16384 x 16384" (the limits' side) when a width x height
// picture is beyond the limits. Sizes below 1 are the caller's to refuse.
void CheckPictureSize(std::int64_t width, std::int64_t height, const PictureLimits& limits = {});

}  // namespace ondulix
