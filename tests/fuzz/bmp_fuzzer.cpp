// The BMP reader on raw bytes: a picture of the size its header declares, or
// the reader's own error, for any input. Smaller size limits than the
// program's keep every input fast (fuzz_checks.h).
#include <cstdint>
#include <span>
#include <string>

#include "app/files/bmp_codec.h"
#include "app/files/file_error.h"
#include "fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ondulix;
    try {
        const FastDIB picture = DecodeBmp(std::span(data, size), fuzz::kFuzzPictureLimits);
        fuzz::CheckPicture(picture);
        // The declared size: the width at offset 18 as 16 bits for a core
        // header, else 32; the height's magnitude likewise.
        const bool core = data[14] == 12;
        const std::int64_t width = core ? data[18] | data[19] << 8
                                        : static_cast<std::int32_t>(data[18] | data[19] << 8 | data[20] << 16 |
                                                                    static_cast<std::uint32_t>(data[21]) << 24);
        std::int64_t height = core ? data[20] | data[21] << 8
                                   : static_cast<std::int32_t>(data[22] | data[23] << 8 | data[24] << 16 |
                                                               static_cast<std::uint32_t>(data[25]) << 24);
        if (height < 0) height = -height;
        if (picture.Width() != width || picture.Height() != height)
            fuzz::Finding("a " + std::to_string(picture.Width()) + " x " + std::to_string(picture.Height()) +
                          " picture from a header of " + std::to_string(width) + " x " + std::to_string(height));
    } catch (const PictureError& e) {
        fuzz::CheckMessage(e.what(), {kBitmapNotValid, "Picture is too large ("});
    }
    return 0;
}
