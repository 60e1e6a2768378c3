/*
 * Builds pictures from a colour function and encodes them as JPEG bytes in memory through libjpeg.
 * MakeJpeg takes such a picture and a recipe, and turns the recipe into libjpeg settings before it
 * feeds the pixels in row by row. The calls keep libjpeg's order: error manager, create,
 * destination, input format, defaults, overrides, start, rows, finish, destroy. Overrides made
 * before the defaults would be lost.
 */
#include "jpeg_maker.h"

#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace ondulix::test {
namespace {

// A test that makes a file libjpeg refuses is wrong itself: say why and stop.
void AbortOnError(j_common_ptr cinfo) {
    (*cinfo->err->output_message)(cinfo);
    std::abort();
}

}  // namespace

FastDIB MakePicture(int width, int height, const std::function<Bgr(int row, int column)>& colourAt) {
    FastDIB picture(width, height);
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c) {
            const Bgr colour = colourAt(r, c);
            // Blue is the lowest byte: blue 1, green 2, red 3 give 1 + 512 + 196608 = 0x030201.
            picture.WritePixel(r, c, colour.blue + 256u * colour.green + 65536u * colour.red);
        }
    return picture;
}

FastDIB SmoothPicture(int width, int height) {
    return MakePicture(width, height, [&](int r, int c) {
        // Each quotient stays below its multiplier, so blue lies in 40 to 209, green in 30 to 219
        // and red in 61 to 220, and no cast wraps.
        return Bgr{static_cast<std::uint8_t>(40 + c * 170 / width), static_cast<std::uint8_t>(30 + r * 190 / height),
                   static_cast<std::uint8_t>(220 - (r + c) * 160 / (width + height))};
    });
}

std::vector<std::uint8_t> MakeJpeg(const JpegRecipe& recipe, const FastDIB& picture) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr errors{};
    // The error manager goes in before jpeg_create_compress, which can already report errors.
    cinfo.err = jpeg_std_error(&errors);
    errors.error_exit = AbortOnError;
    jpeg_create_compress(&cinfo);
    // A null buffer makes jpeg_mem_dest allocate with malloc and grow it as needed; buffer and
    // size are final only after jpeg_finish_compress.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);

    const bool ink = recipe.colour == JpegColour::Cmyk || recipe.colour == JpegColour::Ycck;
    cinfo.image_width = static_cast<JDIMENSION>(picture.Width());
    cinfo.image_height = static_cast<JDIMENSION>(picture.Height());
    cinfo.input_components = recipe.colour == JpegColour::Grey ? 1 : ink ? 4 : 3;
    cinfo.in_color_space = recipe.colour == JpegColour::Grey ? JCS_GRAYSCALE : ink ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    if (recipe.colour == JpegColour::Ycck) jpeg_set_colorspace(&cinfo, JCS_YCCK);
    // jpeg_set_colorspace sets this flag too, so the recipe's choice has to come after it.
    if (ink) cinfo.write_Adobe_marker = recipe.adobeMarker ? TRUE : FALSE;
    jpeg_set_quality(&cinfo, recipe.quality, TRUE);
    if (!recipe.chroma420) cinfo.comp_info[0].h_samp_factor = cinfo.comp_info[0].v_samp_factor = 1;
    cinfo.restart_interval = static_cast<unsigned>(recipe.restartInterval);
    if (recipe.progressive) jpeg_simple_progression(&cinfo);
    cinfo.arith_code = recipe.arithmetic ? TRUE : FALSE;
    jpeg_start_compress(&cinfo, TRUE);

    std::vector<std::uint8_t> row(static_cast<std::size_t>(picture.Width()) * 4);
    while (cinfo.next_scanline < cinfo.image_height) {
        const int y = static_cast<int>(cinfo.next_scanline);
        for (int x = 0; x < picture.Width(); ++x) {
            const Bgr p = picture.ReadPixel(y, x);
            std::uint8_t* out = &row[static_cast<std::size_t>(x) * cinfo.input_components];
            if (recipe.colour == JpegColour::Grey) {
                out[0] = p.green;
            } else if (ink) {
                // No black ink; Adobe stores 255 - ink, so a stored value is the light.
                const bool inverted = recipe.adobeMarker;
                // Red 200 is stored as 200 with the marker and as 55 without it.
                out[0] = inverted ? p.red : static_cast<std::uint8_t>(255 - p.red);
                out[1] = inverted ? p.green : static_cast<std::uint8_t>(255 - p.green);
                out[2] = inverted ? p.blue : static_cast<std::uint8_t>(255 - p.blue);
                out[3] = inverted ? 255 : 0;
            } else {
                out[0] = p.red;
                out[1] = p.green;
                out[2] = p.blue;
            }
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    std::vector<std::uint8_t> file(buffer, buffer + size);
    jpeg_destroy_compress(&cinfo);
    // Destroying the compressor does not release the output buffer; the caller of jpeg_mem_dest
    // owns it.
    std::free(buffer);
    return file;
}

}  // namespace ondulix::test
