#include "app/files/picture_limits.h"

#include <string>

#include "app/files/file_error.h"

namespace ondulix {

void CheckPictureSize(std::int64_t width, std::int64_t height, const PictureLimits& limits) {
    const bool sideTooLong = width > limits.maxSide || height > limits.maxSide;
    // Only evaluated with both sides within the limit, so the product cannot overflow.
    if (sideTooLong ||
        static_cast<std::uint64_t>((24 * width + 31) / 32 * 4) * static_cast<std::uint64_t>(height) > limits.maxBytes) {
        const std::string max = std::to_string(limits.maxSide);
        throw PictureError("Picture is too large (" + std::to_string(width) + " x " + std::to_string(height) +
                           " pixels); the largest that can be opened is " + max + " x " + max);
    }
}

}  // namespace ondulix
