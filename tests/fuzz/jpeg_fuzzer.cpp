// The JPEG reader on raw bytes: a picture of the size the frame header
// declares, or the reader's own error, for any input.
#include <algorithm>
#include <cstdint>
#include <span>
#include <string>

#include "app/files/file_error.h"
#include "app/files/jpeg_codec.h"
#include "fuzz_checks.h"

namespace {

// The size in the first frame header (SOF0 to SOF15 but DHT, JPG and DAC),
// found by walking the markers as libjpeg does: bytes before a marker and
// 0xFF fill bytes are skipped, a segment length below 2 skips only itself.
// 0 x 0 when no frame header comes before the first scan.
struct Declared {
    std::int64_t width = 0, height = 0;
};

Declared DeclaredSize(const std::uint8_t* data, std::size_t size) {
    std::size_t i = 2;  // past SOI
    for (;;) {
        while (i < size && data[i] != 0xFF) ++i;
        while (i < size && data[i] == 0xFF) ++i;
        if (i >= size) return {};
        const std::uint8_t marker = data[i++];
        if (marker == 0x00 || marker == 0x01 || marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7)) continue;
        if (marker == 0xDA || marker == 0xD9) return {};
        if (i + 2 > size) return {};
        const std::size_t length = static_cast<std::size_t>(data[i]) << 8 | data[i + 1];
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (i + 7 > size) return {};
            // Length, precision, then height and width, big-endian.
            return {static_cast<std::int64_t>(data[i + 5]) << 8 | data[i + 6],
                    static_cast<std::int64_t>(data[i + 3]) << 8 | data[i + 4]};
        }
        i += std::max<std::size_t>(length, 2);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ondulix;
    try {
        // The program's scan limit; pictures and working memory held small so
        // that every input takes milliseconds.
        const JpegLimits limits{.maxWorkingMemory = 64L << 20, .picture = fuzz::kFuzzPictureLimits};
        const FastDIB picture = DecodeJpeg(std::span(data, size), limits);
        fuzz::CheckPicture(picture);
        const Declared declared = DeclaredSize(data, size);
        if (picture.Width() != declared.width || picture.Height() != declared.height)
            fuzz::Finding("a " + std::to_string(picture.Width()) + " x " + std::to_string(picture.Height()) +
                          " picture from a frame header of " + std::to_string(declared.width) + " x " +
                          std::to_string(declared.height));
    } catch (const PictureError& e) {
        fuzz::CheckMessage(e.what(), {"JPEG error #", "Picture is too large (", "The JPEG file has more than ",
                                      "The JPEG picture needs more working memory than "});
    }
    return 0;
}
