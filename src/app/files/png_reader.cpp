// Reading PNG files through libspng's C interface.
//
// libspng turns every layout into 8-bit RGB rows itself (palette, grey and
// 16-bit samples; alpha dropped, no gamma). The rows go straight into the
// picture's own rows, one at a time: an interlaced file visits each row once
// per pass, filling in the pixels of that pass.
#include <spng.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/files/file_error.h"
#include "app/files/picture_limits.h"
#include "app/files/png_codec.h"

namespace ondulix {
namespace {

struct ContextFree {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
using Context = std::unique_ptr<spng_ctx, ContextFree>;

// Ancillary chunks (text, colour profiles) are read into libspng's cache,
// some of them inflated; this much is plenty for any real file.
constexpr std::size_t kChunkCacheBytes = std::size_t{64} << 20;

// Deflate packs at most 258 bytes into 2 bits of a block of repeated
// matches: a little over 1032 bytes for every byte of the file.
constexpr std::uint64_t kMaxInflateRatio = 1040;

[[noreturn]] void NotValid(const std::string& reason) {
    throw PictureDataError(std::string(kPngNotValid) + " (" + reason + ")");
}

void Check(int status) {
    if (status != 0) NotValid(spng_strerror(status));
}

int SamplesPerPixel(std::uint8_t colourType) {
    switch (colourType) {
        case SPNG_COLOR_TYPE_GRAYSCALE_ALPHA:
            return 2;
        case SPNG_COLOR_TYPE_TRUECOLOR:
            return 3;
        case SPNG_COLOR_TYPE_TRUECOLOR_ALPHA:
            return 4;
        default:
            return 1;  // grey, palette
    }
}

// A decoder over the bytes with the header read and checked against the
// limits. A header announcing a large picture over a few bytes of data is
// refused before the picture's memory is taken: the data, filtered rows at the
// file's own depth, cannot inflate from fewer bytes than this.
Context OpenPng(std::span<const std::uint8_t> bytes, const PictureLimits& limits, spng_ihdr& header) {
    // A file that does not even start as a PNG (a text or a JPEG given the
    // extension) is told apart from a PNG that is damaged: the decoder would
    // call it "end of stream" or a bad signature.
    static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (bytes.size() < sizeof kSignature || !std::equal(std::begin(kSignature), std::end(kSignature), bytes.begin()))
        NotValid("not a PNG file");
    Context ctx(spng_ctx_new(0));
    if (!ctx) throw PictureError("Not enough memory to read the PNG file");
    Check(spng_set_chunk_limits(ctx.get(), kChunkCacheBytes, kChunkCacheBytes));
    Check(spng_set_png_buffer(ctx.get(), bytes.data(), bytes.size()));
    Check(spng_get_ihdr(ctx.get(), &header));
    CheckPictureSize(header.width, header.height, limits);
    const std::uint64_t rowBytes =
        (std::uint64_t{header.width} * SamplesPerPixel(header.color_type) * header.bit_depth + 7) / 8 + 1;
    if (rowBytes * header.height > kMaxInflateRatio * bytes.size() + 1024) NotValid("the picture data are missing");
    return ctx;
}

}  // namespace

FastDIB DecodePng(std::span<const std::uint8_t> bytes, const PictureLimits& limits) {
    spng_ihdr header{};
    const Context ctx = OpenPng(bytes, limits, header);

    FastDIB picture(static_cast<int>(header.width), static_cast<int>(header.height));
    const std::size_t rowLength = std::size_t{header.width} * 3;
    Check(spng_decode_image(ctx.get(), nullptr, 0, SPNG_FMT_RGB8, SPNG_DECODE_PROGRESSIVE));
    for (int status = 0; status != SPNG_EOI;) {
        spng_row_info row{};
        status = spng_get_row_info(ctx.get(), &row);
        if (status == SPNG_EOI) break;
        Check(status);
        if (row.row_num >= header.height) NotValid("row out of range");
        status = spng_decode_row(ctx.get(), picture.Rows()[row.row_num], rowLength);
        if (status != SPNG_EOI) Check(status);
    }

    // libspng gives red, green, blue; the picture holds blue, green, red.
    for (int y = 0; y < picture.Height(); ++y) {
        std::uint8_t* p = picture.Rows()[y];
        for (std::uint32_t x = 0; x < header.width; ++x) std::swap(p[3 * x], p[3 * x + 2]);
    }
    return picture;
}

std::optional<GreyPicture> DecodePngAlpha(std::span<const std::uint8_t> bytes, const PictureLimits& limits) {
    spng_ihdr header{};
    const Context ctx = OpenPng(bytes, limits, header);
    spng_trns transparency{};
    const bool alpha = header.color_type == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA ||
                       header.color_type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA ||
                       spng_get_trns(ctx.get(), &transparency) == 0;
    if (!alpha) return std::nullopt;

    GreyPicture levels(static_cast<int>(header.width), static_cast<int>(header.height));
    std::vector<std::uint8_t> rgba(std::size_t{header.width} * 4);
    Check(spng_decode_image(ctx.get(), nullptr, 0, SPNG_FMT_RGBA8, SPNG_DECODE_PROGRESSIVE | SPNG_DECODE_TRNS));
    // An interlaced file fills in the pixels of a row over several passes, each
    // pass its own columns (Adam7): only those are taken from the row each time.
    constexpr std::array<std::uint32_t, 7> kFirstColumn{0, 4, 0, 2, 0, 1, 0};
    constexpr std::array<std::uint32_t, 7> kColumnStep{8, 8, 4, 4, 2, 2, 1};
    for (int status = 0; status != SPNG_EOI;) {
        spng_row_info row{};
        status = spng_get_row_info(ctx.get(), &row);
        if (status == SPNG_EOI) break;
        Check(status);
        if (row.row_num >= header.height || row.pass < 0 || row.pass > 6) NotValid("row out of range");
        status = spng_decode_row(ctx.get(), rgba.data(), rgba.size());
        if (status != SPNG_EOI) Check(status);
        const auto pass = static_cast<std::size_t>(row.pass);
        const std::uint32_t first = header.interlace_method != 0 ? kFirstColumn[pass] : 0;
        const std::uint32_t step = header.interlace_method != 0 ? kColumnStep[pass] : 1;
        std::uint8_t* out = levels.Row(static_cast<int>(row.row_num));
        for (std::uint32_t x = first; x < header.width; x += step) out[x] = rgba[4 * std::size_t{x} + 3];
    }
    return levels;
}

}  // namespace ondulix
