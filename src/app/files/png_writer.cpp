// Writing PNG files through libspng's C interface: 8-bit RGB or grey, row by row.
#include <spng.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "app/files/file_error.h"
#include "app/files/png_codec.h"

namespace ondulix {
namespace {

// Lets unique_ptr free the encoder on every way out, including the exceptions thrown by Check.
struct ContextFree {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};

// SPNG_EOI is no failure: the encoder returns it with the last row of the picture.
void Check(int status) {
    if (status != 0 && status != SPNG_EOI)
        throw PictureError(std::string("The PNG file cannot be written (") + spng_strerror(status) + ")");
}

// The finished file's bytes, out of the encoder's own buffer.
std::vector<std::uint8_t> TakeBuffer(spng_ctx* ctx) {
    std::size_t length = 0;
    int status = 0;
    void* buffer = spng_get_png_buffer(ctx, &length, &status);
    // The status comes first because it carries libspng's reason; the null test catches a missing
    // buffer that came without one.
    Check(status);
    if (buffer == nullptr) throw PictureError("The PNG file cannot be written");
    // The buffer is the caller's to free, not the context's. Owning it before the copy means it is
    // released even if the vector cannot be allocated.
    const std::unique_ptr<void, decltype(&std::free)> owned(buffer, &std::free);
    const auto* data = static_cast<const std::uint8_t*>(buffer);
    return {data, data + length};
}

// An encoder into memory for 8-bit rows of the given colour type, its rows
// to come one at a time.
std::unique_ptr<spng_ctx, ContextFree> StartRows(int width, int height, std::uint8_t colourType) {
    std::unique_ptr<spng_ctx, ContextFree> ctx(spng_ctx_new(SPNG_CTX_ENCODER));
    if (!ctx) throw PictureError("Not enough memory to write the PNG file");
    // Without this option there is no internal buffer for TakeBuffer to fetch at the end.
    Check(spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1));
    // The fields left at zero include the interlace method, so each row is passed once, from top
    // to bottom.
    spng_ihdr header{};
    header.width = static_cast<std::uint32_t>(width);
    header.height = static_cast<std::uint32_t>(height);
    header.bit_depth = 8;
    header.color_type = colourType;
    Check(spng_set_ihdr(ctx.get(), &header));
    // No pixels are passed yet: the null image and the progressive flag only prepare for
    // spng_encode_row. SPNG_FMT_PNG means rows laid out as the header says, 3 bytes a pixel for
    // RGB and 1 for grey; the finalize flag completes the file once the last row is in.
    Check(spng_encode_image(ctx.get(), nullptr, 0, SPNG_FMT_PNG, SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE));
    return ctx;
}

}  // namespace

std::vector<std::uint8_t> EncodePng(const FastDIB& picture) {
    if (picture.Width() <= 0 || picture.Height() <= 0) throw PictureError("An empty picture cannot be saved");
    const auto ctx = StartRows(picture.Width(), picture.Height(), SPNG_COLOR_TYPE_TRUECOLOR);

    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(picture.Width()) * 3);
    for (int y = 0; y < picture.Height(); ++y) {
        const std::uint8_t* bgr = picture.Rows()[y];
        // The picture holds blue, green, red and PNG wants red first. The swap goes through one
        // row buffer, reused for each row, as the picture is const.
        for (std::size_t i = 0; i < rgb.size(); i += 3) {
            rgb[i] = bgr[i + 2];
            rgb[i + 1] = bgr[i + 1];
            rgb[i + 2] = bgr[i];
        }
        Check(spng_encode_row(ctx.get(), rgb.data(), rgb.size()));
    }

    return TakeBuffer(ctx.get());
}

std::vector<std::uint8_t> EncodeGreyPng(const GreyPicture& picture) {
    if (picture.Empty()) throw PictureError("An empty picture cannot be saved");
    const auto ctx = StartRows(picture.Width(), picture.Height(), SPNG_COLOR_TYPE_GRAYSCALE);
    // Grey rows already have the file's layout and go in directly, with exactly one byte for each
    // pixel of the width.
    for (int y = 0; y < picture.Height(); ++y)
        Check(spng_encode_row(ctx.get(), picture.Row(y), static_cast<std::size_t>(picture.Width())));
    return TakeBuffer(ctx.get());
}

}  // namespace ondulix
