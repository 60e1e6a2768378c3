// Reading JPEG files through libjpeg's C interface.
//
// libjpeg's fatal errors longjmp back into ReadHeader or ReadPixels (see
// jpeg_errors.h), the only functions that call libjpeg; they hold no objects
// with destructors, and everything they work on lives in a JpegDecoder or in
// buffers their caller owns. The size of the picture is checked between the
// two, before anything is allocated for its pixels.
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "app/files/file_error.h"
#include "app/files/jpeg_codec.h"
#include "app/files/jpeg_errors.h"
#include "app/files/picture_limits.h"

namespace ondulix {
namespace {

enum class OutputKind { Rgb, Grey, Cmyk };

struct JpegDecoder {
    jpeg_decompress_struct cinfo{};
    JpegErrorManager errors{};
    jpeg_progress_mgr progress{};
    JpegLimits limits;
    bool tooManyScans = false;
    OutputKind kind = OutputKind::Rgb;
    int components = 3;  // samples per pixel that libjpeg is asked for
    bool adobeInverted = false;
    std::uint8_t* const* rows = nullptr;  // the picture's rows, top-down
    std::uint8_t* scratch = nullptr;      // one row of grey or CMYK samples
    JSAMPROW target = nullptr;

    JpegDecoder() { cinfo.err = InstallJpegErrorManager(errors); }
    JpegDecoder(const JpegDecoder&) = delete;
    JpegDecoder& operator=(const JpegDecoder&) = delete;
    // Safe on a struct that jpeg_create_decompress never filled or left half-done.
    ~JpegDecoder() { jpeg_destroy_decompress(&cinfo); }
};

// libjpeg reads every scan of a multi-scan file in jpeg_start_decompress,
// calling this before each step; a file with too many scans is stopped there.
void WatchScanCount(j_common_ptr common) {
    auto* decoder = static_cast<JpegDecoder*>(common->client_data);
    if (decoder->cinfo.input_scan_number > decoder->limits.maxScans) {
        decoder->tooManyScans = true;
        std::longjmp(decoder->errors.jump, 1);
    }
}

bool ReadHeader(JpegDecoder* decoder, const std::uint8_t* data, std::size_t size) {
    if (setjmp(decoder->errors.jump)) return false;
    j_decompress_ptr cinfo = &decoder->cinfo;
    cinfo->client_data = decoder;
    jpeg_create_decompress(cinfo);
    cinfo->mem->max_memory_to_use = decoder->limits.maxWorkingMemory;
    decoder->progress.progress_monitor = WatchScanCount;
    cinfo->progress = &decoder->progress;
    jpeg_mem_src(cinfo, data, size);
    jpeg_read_header(cinfo, TRUE);
    return true;
}

// The light, 0 to 255, that two layers of ink let through.
std::uint8_t Through(unsigned lightA, unsigned lightB) {
    return static_cast<std::uint8_t>((lightA * lightB + 127) / 255);
}

// One row of libjpeg's samples into the picture's BGR row.
void ConvertRow(const JpegDecoder& decoder, std::uint8_t* row, JDIMENSION width) {
    switch (decoder.kind) {
        case OutputKind::Rgb:  // decoded in place: swap red and blue
            for (JDIMENSION x = 0; x < width; ++x) std::swap(row[3 * x], row[3 * x + 2]);
            break;
        case OutputKind::Grey:
            for (JDIMENSION x = 0; x < width; ++x) std::memset(row + 3 * x, decoder.scratch[x], 3);
            break;
        case OutputKind::Cmyk:
            for (JDIMENSION x = 0; x < width; ++x) {
                const std::uint8_t* s = decoder.scratch + 4 * x;
                // The light each ink lets through: Adobe's programs store it
                // (255 - ink), others store the ink itself.
                const auto light = [&](std::uint8_t stored) { return decoder.adobeInverted ? stored : 255u - stored; };
                const unsigned black = light(s[3]);
                row[3 * x] = Through(light(s[2]), black);      // yellow takes blue
                row[3 * x + 1] = Through(light(s[1]), black);  // magenta takes green
                row[3 * x + 2] = Through(light(s[0]), black);  // cyan takes red
            }
            break;
    }
}

bool ReadPixels(JpegDecoder* decoder) {
    if (setjmp(decoder->errors.jump)) return false;
    j_decompress_ptr cinfo = &decoder->cinfo;
    jpeg_start_decompress(cinfo);
    // The rows and the scratch row are sized for this many samples a pixel.
    if (cinfo->output_components != decoder->components || cinfo->output_width != cinfo->image_width ||
        cinfo->output_height != cinfo->image_height)
        ERREXIT(cinfo, JERR_CONVERSION_NOTIMPL);
    while (cinfo->output_scanline < cinfo->output_height) {
        std::uint8_t* row = decoder->rows[cinfo->output_scanline];
        decoder->target = decoder->kind == OutputKind::Rgb ? row : decoder->scratch;
        if (jpeg_read_scanlines(cinfo, &decoder->target, 1) != 1) return false;
        ConvertRow(*decoder, row, cinfo->output_width);
    }
    jpeg_finish_decompress(cinfo);
    return true;
}

[[noreturn]] void Fail(const JpegDecoder& decoder) {
    if (decoder.tooManyScans)
        throw PictureError("The JPEG file has more than " + std::to_string(decoder.limits.maxScans) +
                           " scans; it cannot be opened");
    // With no backing store, this is libjpeg's answer when its working memory
    // would pass the limit.
    if (decoder.errors.pub.msg_code == JERR_NO_BACKING_STORE)
        throw PictureError("The JPEG picture needs more working memory than the " +
                           std::to_string(decoder.limits.maxWorkingMemory >> 20) + " MiB allowed; it cannot be opened");
    throw PictureDataError(JpegErrorText(decoder.errors));
}

}  // namespace

FastDIB DecodeJpeg(std::span<const std::uint8_t> bytes, const JpegLimits& limits) {
    JpegDecoder decoder;
    decoder.limits = limits;
    if (!ReadHeader(&decoder, bytes.data(), bytes.size())) Fail(decoder);
    jpeg_decompress_struct& cinfo = decoder.cinfo;
    CheckPictureSize(cinfo.image_width, cinfo.image_height, limits.picture);

    switch (cinfo.jpeg_color_space) {
        case JCS_GRAYSCALE:
            decoder.kind = OutputKind::Grey;
            cinfo.out_color_space = JCS_GRAYSCALE;
            decoder.components = 1;
            break;
        case JCS_CMYK:
        case JCS_YCCK:  // libjpeg turns YCCK into CMYK
            decoder.kind = OutputKind::Cmyk;
            cinfo.out_color_space = JCS_CMYK;
            decoder.adobeInverted = cinfo.saw_Adobe_marker;
            decoder.components = 4;
            break;
        default:
            cinfo.out_color_space = JCS_RGB;
    }

    FastDIB picture(static_cast<int>(cinfo.image_width), static_cast<int>(cinfo.image_height));
    std::vector<std::uint8_t> scratch(
        decoder.kind == OutputKind::Rgb ? 0 : static_cast<std::size_t>(cinfo.image_width) * decoder.components);
    decoder.rows = picture.Rows();
    decoder.scratch = scratch.data();
    if (!ReadPixels(&decoder)) Fail(decoder);
    return picture;
}

}  // namespace ondulix
