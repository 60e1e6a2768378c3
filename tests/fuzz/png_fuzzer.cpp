// The PNG reader on raw bytes: a picture of the size the header declares, or
// the reader's own error, for any input.
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "app/files/file_error.h"
#include "app/files/png_codec.h"
#include "fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ondulix;
    try {
        const FastDIB picture = DecodePng(std::span(data, size), fuzz::kFuzzPictureLimits);
        fuzz::CheckPicture(picture);
        // The signature, then IHDR first: its length, its name, then the
        // width and the height, big-endian.
        if (size < 24 || std::memcmp(data + 12, "IHDR", 4) != 0) fuzz::Finding("a picture without a header first");
        const auto bigEndian = [&](std::size_t at) {
            return static_cast<std::int64_t>(data[at]) << 24 | data[at + 1] << 16 | data[at + 2] << 8 | data[at + 3];
        };
        const std::int64_t width = bigEndian(16), height = bigEndian(20);
        if (picture.Width() != width || picture.Height() != height)
            fuzz::Finding("a " + std::to_string(picture.Width()) + " x " + std::to_string(picture.Height()) +
                          " picture from a header of " + std::to_string(width) + " x " + std::to_string(height));
    } catch (const PictureError& e) {
        fuzz::CheckMessage(e.what(), {"PNG image is not valid (", "Picture is too large ("});
    }
    return 0;
}
