// Writing JPEG files through libjpeg's C interface.
//
// libjpeg's fatal errors longjmp back into Compress (see jpeg_errors.h), the
// only function that calls libjpeg; it holds no objects with destructors.
// The compressed bytes go into a malloc'd buffer of our own destination
// manager rather than jpeg_mem_dest's: after a failure jpeg_mem_dest leaves
// no way to find, and free, the buffer it last grew.
#include <cstdlib>
#include <cstring>

#include "app/files/file_error.h"
#include "app/files/jpeg_codec.h"
#include "app/files/jpeg_errors.h"

namespace ondulix {
namespace {

constexpr std::size_t kFirstBufferBytes = 64 * 1024;

struct JpegEncoder {
    jpeg_compress_struct cinfo{};
    JpegErrorManager errors{};
    jpeg_destination_mgr destination{};
    std::uint8_t* buffer = nullptr;  // malloc'd; grows by doubling
    std::size_t capacity = 0;
    std::size_t size = 0;                       // bytes written, known once compression has finished
    const std::uint8_t* const* rows = nullptr;  // the picture's BGR rows, top-down
    std::uint8_t* rgbRow = nullptr;
    JSAMPROW target = nullptr;

    JpegEncoder() { cinfo.err = InstallJpegErrorManager(errors); }
    JpegEncoder(const JpegEncoder&) = delete;
    JpegEncoder& operator=(const JpegEncoder&) = delete;
    ~JpegEncoder() {
        jpeg_destroy_compress(&cinfo);
        std::free(buffer);
    }
};

JpegEncoder& EncoderOf(j_compress_ptr cinfo) { return *static_cast<JpegEncoder*>(cinfo->client_data); }

void StartBuffer(j_compress_ptr cinfo) {
    JpegEncoder& encoder = EncoderOf(cinfo);
    encoder.buffer = static_cast<std::uint8_t*>(std::malloc(kFirstBufferBytes));
    if (encoder.buffer == nullptr) ERREXIT(cinfo, JERR_OUT_OF_MEMORY);
    encoder.capacity = kFirstBufferBytes;
    encoder.destination.next_output_byte = encoder.buffer;
    encoder.destination.free_in_buffer = encoder.capacity;
}

// Called with the whole buffer full.
boolean GrowBuffer(j_compress_ptr cinfo) {
    JpegEncoder& encoder = EncoderOf(cinfo);
    void* grown = std::realloc(encoder.buffer, encoder.capacity * 2);
    if (grown == nullptr) ERREXIT(cinfo, JERR_OUT_OF_MEMORY);
    encoder.buffer = static_cast<std::uint8_t*>(grown);
    encoder.destination.next_output_byte = encoder.buffer + encoder.capacity;
    encoder.destination.free_in_buffer = encoder.capacity;
    encoder.capacity *= 2;
    return TRUE;
}

void FinishBuffer(j_compress_ptr cinfo) {
    JpegEncoder& encoder = EncoderOf(cinfo);
    encoder.size = encoder.capacity - encoder.destination.free_in_buffer;
}

bool Compress(JpegEncoder* encoder, int width, int height, int quality) {
    if (setjmp(encoder->errors.jump)) return false;
    j_compress_ptr cinfo = &encoder->cinfo;
    cinfo->client_data = encoder;
    jpeg_create_compress(cinfo);
    encoder->destination.init_destination = StartBuffer;
    encoder->destination.empty_output_buffer = GrowBuffer;
    encoder->destination.term_destination = FinishBuffer;
    cinfo->dest = &encoder->destination;

    cinfo->image_width = static_cast<JDIMENSION>(width);
    cinfo->image_height = static_cast<JDIMENSION>(height);
    cinfo->input_components = 3;
    cinfo->in_color_space = JCS_RGB;
    jpeg_set_defaults(cinfo);
    jpeg_set_quality(cinfo, quality, TRUE);  // TRUE: baseline tables
    jpeg_start_compress(cinfo, TRUE);
    while (cinfo->next_scanline < cinfo->image_height) {
        const std::uint8_t* bgr = encoder->rows[cinfo->next_scanline];
        for (int x = 0; x < width; ++x) {
            encoder->rgbRow[3 * x] = bgr[3 * x + 2];
            encoder->rgbRow[3 * x + 1] = bgr[3 * x + 1];
            encoder->rgbRow[3 * x + 2] = bgr[3 * x];
        }
        encoder->target = encoder->rgbRow;
        jpeg_write_scanlines(cinfo, &encoder->target, 1);
    }
    jpeg_finish_compress(cinfo);
    return true;
}

}  // namespace

std::vector<std::uint8_t> EncodeJpeg(const FastDIB& picture, int quality) {
    if (picture.Width() <= 0 || picture.Height() <= 0)
        throw PictureError("The picture is empty; there is nothing to save");
    JpegEncoder encoder;
    std::vector<std::uint8_t> rgbRow(static_cast<std::size_t>(picture.Width()) * 3);
    encoder.rows = picture.Rows();
    encoder.rgbRow = rgbRow.data();
    if (!Compress(&encoder, picture.Width(), picture.Height(), quality))
        throw PictureError(JpegErrorText(encoder.errors));
    return {encoder.buffer, encoder.buffer + encoder.size};
}

}  // namespace ondulix
