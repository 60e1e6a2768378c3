/*
 * Reads animation files back as pictures and block fields, and makes and compares pictures for the
 * tests. DecodeAnimation leaves everything to libavformat and libavcodec; ReadGifBlocks walks the
 * bytes itself and decodes no pixels; ReadWebPAnimation walks the chunks, hands each frame to
 * libavcodec as a still file and composes the results on a canvas. Both decoding paths turn
 * FFmpeg's frames into tightly packed pixels through ToPacked. Errors are exceptions: Check turns
 * FFmpeg's codes into them, and the unique_ptr deleters free what was open by then.
 */
#include "animation_files.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

namespace ondulix::testing {
namespace {

// FFmpeg's free functions take the address of a pointer to null it; here that is the deleter's own
// copy, which unique_ptr no longer needs.
struct FreeFormat {
    void operator()(AVFormatContext* f) const { avformat_close_input(&f); }
};
struct FreeCodec {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FreeFrame {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct FreePacket {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FreeScaler {
    void operator()(SwsContext* s) const { sws_freeContext(s); }
};

// Only negative results are errors. Zero and above pass, so this also serves av_find_best_stream,
// whose result is an index.
void Check(int result, const char* what) {
    if (result < 0) {
        char text[AV_ERROR_MAX_STRING_SIZE] = {};
        av_strerror(result, text, sizeof text);
        throw std::runtime_error(std::string(what) + ": " + text);
    }
}

// A decoded frame as BGR (or BGRA, keeping alpha) of its full size.
std::vector<std::uint8_t> ToPacked(const AVFrame& frame, AVPixelFormat to, bool bt709) {
    // Source and target have the same size, so only the pixel format changes and no scaling blurs
    // the comparison.
    std::unique_ptr<SwsContext, FreeScaler> scaler(
        sws_getContext(frame.width, frame.height, static_cast<AVPixelFormat>(frame.format), frame.width, frame.height,
                       to, SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr, nullptr));
    if (!scaler) throw std::runtime_error("no conversion");
    if (bt709) {
        // Without this swscale would apply its default BT.601 matrix and shift the colours. The 0
        // and 1 are the ranges: limited video levels in, full levels out. The last three leave
        // brightness, contrast and saturation alone, 1 << 16 being 1.0 in fixed point.
        const int* coefficients = sws_getCoefficients(SWS_CS_ITU709);
        sws_setColorspaceDetails(scaler.get(), coefficients, 0, coefficients, 1, 0, 1 << 16, 1 << 16);
    }
    const int bytes = to == AV_PIX_FMT_BGRA ? 4 : 3;
    std::vector<std::uint8_t> packed(static_cast<std::size_t>(frame.width) * frame.height * bytes);
    std::uint8_t* planes[1] = {packed.data()};
    // Rows follow each other without padding: 151 pixels of BGR take 453 bytes. Callers index the
    // result on that basis.
    const int strides[1] = {frame.width * bytes};
    sws_scale(scaler.get(), frame.data, frame.linesize, 0, frame.height, planes, strides);
    return packed;
}

// A file that cannot be opened gives an empty vector, which the size checks of both parsers then
// reject.
std::vector<std::uint8_t> FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Reads a little-endian number of up to four bytes, starting from the highest: 0x97 0x00 gives
// 0x0097, 151. Reading past the end throws through at().
std::uint32_t Le(const std::vector<std::uint8_t>& b, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | b.at(at + static_cast<std::size_t>(i));
    return v;
}

}  // namespace

// The crop must lie within the decoded frame, since rows are copied without a check. Width and
// height in the result stay those of the stream, so a test can see the padding that the crop
// removes.
DecodedAnimation DecodeAnimation(const std::string& path, int cropWidth, int cropHeight) {
    AVFormatContext* raw = nullptr;
    Check(avformat_open_input(&raw, path.c_str(), nullptr, nullptr), "opening");
    // Ownership starts only after the open succeeded: on failure avformat_open_input frees the
    // context itself.
    std::unique_ptr<AVFormatContext, FreeFormat> format(raw);
    Check(avformat_find_stream_info(format.get(), nullptr), "stream info");
    const int index = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    Check(index, "no video stream");
    AVStream* stream = format->streams[index];
    const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
    if (decoder == nullptr) throw std::runtime_error("no decoder");
    std::unique_ptr<AVCodecContext, FreeCodec> codec(avcodec_alloc_context3(decoder));
    Check(avcodec_parameters_to_context(codec.get(), stream->codecpar), "parameters");
    Check(avcodec_open2(codec.get(), decoder, nullptr), "opening the decoder");

    DecodedAnimation result;
    result.width = stream->codecpar->width;
    result.height = stream->codecpar->height;
    result.rateNum = stream->avg_frame_rate.num;
    result.rateDen = stream->avg_frame_rate.den;
    const bool yuv = stream->codecpar->format == AV_PIX_FMT_YUV420P;

    std::unique_ptr<AVPacket, FreePacket> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, FreeFrame> frame(av_frame_alloc());
    // One packet may yield no frame or several, so this takes frames until the decoder wants more
    // input (EAGAIN) or, after the flush, has none left (EOF).
    const auto drain = [&] {
        for (;;) {
            const int r = avcodec_receive_frame(codec.get(), frame.get());
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return;
            Check(r, "decoding");
            const std::vector<std::uint8_t> packed = ToPacked(*frame, AV_PIX_FMT_BGR24, yuv);
            FastDIB dib(cropWidth, cropHeight);
            for (int y = 0; y < cropHeight; ++y)
                std::memcpy(dib.Row(y), packed.data() + static_cast<std::size_t>(y) * frame->width * 3,
                            static_cast<std::size_t>(cropWidth) * 3);
            result.frames.push_back(std::move(dib));
        }
    };
    while (av_read_frame(format.get(), packet.get()) >= 0) {
        if (packet->stream_index == index) {
            // Counted before decoding, so the number tells what the container holds even where the
            // decoder would give a different number of frames.
            ++result.packets;
            Check(avcodec_send_packet(codec.get(), packet.get()), "decoding");
            drain();
        }
        // The same packet is reused for the next read, so its data is released here, also for
        // packets of other streams.
        av_packet_unref(packet.get());
    }
    // A null packet tells the decoder that the input has ended. Frames it still holds back for
    // reordering come out only then; without this the last ones would be missing.
    Check(avcodec_send_packet(codec.get(), nullptr), "flushing");
    drain();
    return result;
}

GifBlocks ReadGifBlocks(const std::string& path) {
    const std::vector<std::uint8_t> b = FileBytes(path);
    GifBlocks gif;
    if (b.size() < 13 || std::memcmp(b.data(), "GIF89a", 6) != 0) throw std::runtime_error("not a GIF89a");
    gif.width = static_cast<int>(Le(b, 6, 2));
    gif.height = static_cast<int>(Le(b, 8, 2));
    std::size_t at = 13;
    // Bit 7 says that a colour table follows, and the low three bits n give its size: 2 << n
    // entries of three bytes. For n = 2 that is 8 entries and 24 bytes to skip.
    if (b[10] & 0x80) {
        gif.globalEntries = 2 << (b[10] & 7);
        at += 3u << ((b[10] & 7) + 1);
    }
    // Data comes in runs of a length byte and that many bytes, ended by a zero length. Returns the
    // place after that zero.
    const auto skipSubBlocks = [&](std::size_t p) {
        while (b.at(p) != 0) p += b[p] + 1u;
        return p + 1;
    };
    // A delay stands in a control extension ahead of the image it belongs to, so it is held until
    // that image comes. An image without one gets -1.
    int pendingDelay = -1;
    for (;;) {
        const std::uint8_t kind = b.at(at);
        if (kind == 0x3B) break;
        if (kind == 0x21) {
            const std::uint8_t label = b.at(at + 1);
            if (label == 0xF9) pendingDelay = static_cast<int>(Le(b, at + 4, 2));
            // The name fills at + 3 to at + 13; then come a sub-block length and an identifier
            // byte, which puts the count at at + 16.
            if (label == 0xFF && b.at(at + 2) == 11 && std::memcmp(&b.at(at + 3), "NETSCAPE2.0", 11) == 0) {
                gif.hasLoopBlock = true;
                gif.loopCount = static_cast<int>(Le(b, at + 16, 2));
            }
            // The byte after the label is already a sub-block length, so one walk passes known and
            // unknown extensions alike.
            at = skipSubBlocks(at + 2);
        } else if (kind == 0x2C) {
            const std::uint8_t flags = b.at(at + 9);
            at += 10;
            gif.localEntries.push_back(flags & 0x80 ? 2 << (flags & 7) : 0);
            if (flags & 0x80) at += 3u << ((flags & 7) + 1);
            gif.codeSizes.push_back(b.at(at));
            at = skipSubBlocks(at + 1);  // after the LZW code size
            gif.delays.push_back(pendingDelay);
            pendingDelay = -1;
        } else {
            throw std::runtime_error("unknown GIF block");
        }
    }
    return gif;
}

// Needs the VP8X chunk ahead of the first ANMF, as it sizes the canvas that frames are drawn on.
// The canvas lives across frames, because a frame may cover only part of it.
WebPAnimation ReadWebPAnimation(const std::string& path) {
    const std::vector<std::uint8_t> b = FileBytes(path);
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WEBP", 4) != 0)
        throw std::runtime_error("not a WebP file");
    WebPAnimation anim;
    std::vector<std::uint8_t> canvas;  // BGRA
    const AVCodec* decoder = avcodec_find_decoder(AV_CODEC_ID_WEBP);
    std::size_t at = 12;
    while (at + 8 <= b.size()) {
        const std::string tag(reinterpret_cast<const char*>(&b[at]), 4);
        const std::size_t size = Le(b, at + 4, 4);
        const std::size_t payload = at + 8;
        if (tag == "VP8X") {
            // Sides are stored less one, in three bytes: a stored 150 means 151 pixels.
            anim.width = static_cast<int>(Le(b, payload + 4, 3) + 1);
            anim.height = static_cast<int>(Le(b, payload + 7, 3) + 1);
            canvas.assign(static_cast<std::size_t>(anim.width) * anim.height * 4, 0);
        } else if (tag == "ANIM") {
            anim.loopCount = static_cast<int>(Le(b, payload + 4, 2));
        } else if (tag == "ANMF") {
            // Offsets are stored halved, so frames start at even places: a stored 15 means 30.
            const int x = static_cast<int>(Le(b, payload, 3) * 2), y = static_cast<int>(Le(b, payload + 3, 3) * 2);
            const int w = static_cast<int>(Le(b, payload + 6, 3) + 1), h = static_cast<int>(Le(b, payload + 9, 3) + 1);
            anim.durations.push_back(static_cast<int>(Le(b, payload + 12, 3)));
            // The blend bit is inverted: set means that the frame replaces what is below it. The
            // lowest bit asks for the area to be cleared after showing.
            const bool blend = (b[payload + 15] & 2) == 0, dispose = (b[payload + 15] & 1) != 0;
            // The frame's own chunks as a still WebP file with a VP8X header.
            const std::size_t frameData = payload + 16, frameBytes = size - 16;
            std::vector<std::uint8_t> still = {'R', 'I', 'F', 'F', 0,  0, 0, 0, 'W',  'E', 'B', 'P',
                                               'V', 'P', '8', 'X', 10, 0, 0, 0, 0x10, 0,   0,   0};
            for (int v : {w - 1, h - 1})
                for (int i = 0; i < 3; ++i) still.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
            still.insert(still.end(), b.begin() + static_cast<std::ptrdiff_t>(frameData),
                         b.begin() + static_cast<std::ptrdiff_t>(frameData + frameBytes));
            // The header was laid down with a zero size, known only now. RIFF counts what follows
            // the size field, hence less 8.
            const std::uint32_t riff = static_cast<std::uint32_t>(still.size() - 8);
            for (int i = 0; i < 4; ++i)
                still[4 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(riff >> (8 * i));

            std::unique_ptr<AVCodecContext, FreeCodec> codec(avcodec_alloc_context3(decoder));
            Check(avcodec_open2(codec.get(), decoder, nullptr), "opening the WebP decoder");
            std::unique_ptr<AVPacket, FreePacket> packet(av_packet_alloc());
            // av_new_packet adds the zeroed padding that decoders may read beyond the data, which
            // the vector lacks.
            Check(av_new_packet(packet.get(), static_cast<int>(still.size())), "packet");
            std::memcpy(packet->data, still.data(), still.size());
            std::unique_ptr<AVFrame, FreeFrame> frame(av_frame_alloc());
            Check(avcodec_send_packet(codec.get(), packet.get()), "decoding a WebP frame");
            Check(avcodec_receive_frame(codec.get(), frame.get()), "decoding a WebP frame");
            const std::vector<std::uint8_t> pixels = ToPacked(*frame, AV_PIX_FMT_BGRA, false);
            for (int r = 0; r < h; ++r)
                for (int c = 0; c < w; ++c) {
                    const std::uint8_t* p = &pixels[(static_cast<std::size_t>(r) * w + c) * 4];
                    std::uint8_t* q = &canvas[(static_cast<std::size_t>(y + r) * anim.width + x + c) * 4];
                    // With blending, a fully transparent pixel leaves the older one showing. Any
                    // other alpha below 255 would need mixing and rounding, so it is refused and
                    // exact comparisons stay meaningful.
                    if (blend && p[3] == 0) continue;
                    if (blend && p[3] != 255) throw std::runtime_error("partly transparent pixel");
                    std::memcpy(q, p, 4);
                }
            // The picture is taken before disposal, which affects only what later frames are drawn
            // over.
            FastDIB shown(anim.width, anim.height);
            for (int r = 0; r < anim.height; ++r)
                for (int c = 0; c < anim.width; ++c)
                    std::memcpy(shown.Row(r) + 3 * c, &canvas[(static_cast<std::size_t>(r) * anim.width + c) * 4], 3);
            anim.frames.push_back(std::move(shown));
            if (dispose)
                for (int r = 0; r < h; ++r)
                    std::memset(&canvas[(static_cast<std::size_t>(y + r) * anim.width + x) * 4], 0,
                                static_cast<std::size_t>(w) * 4);
        }
        // Chunks start at even offsets, so an odd size is followed by a padding byte: 25 bytes of
        // data take 26.
        at = payload + size + (size & 1);
    }
    return anim;
}

// Each channel is a wave with whole periods across the picture, so opposite edges meet. Levels run
// from 38 to 218 (128 ± 90), so each fits its byte without clipping and can be shifted into place.
FastDIB Smooth(int w, int h) {
    FastDIB dib(w, h);
    const double pi2 = 2 * std::acos(-1.0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const auto level = [](double v) { return static_cast<std::uint32_t>(std::lround(128 + 90 * v)); };
            dib.WritePixel(y, x,
                           level(std::cos(pi2 * x / w)) | level(std::sin(pi2 * y / h)) << 8 |
                               level(std::cos(pi2 * (x / double(w) + y / double(h)))) << 16);
        }
    return dib;
}

// Takes its size from a, so b must be at least as large. A mean squared error of 1 gives about
// 48.1 dB; equal pictures get 99, since the formula would divide by zero.
double Psnr(const FastDIB& a, const FastDIB& b) {
    double sum = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width() * 3; ++x) {
            const double d = static_cast<double>(a.Row(y)[x]) - b.Row(y)[x];
            sum += d * d;
        }
    const double mse = sum / (static_cast<double>(a.Width()) * a.Height() * 3);
    return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// Also measured over a's size. If every channel value is off by 2, in either direction, the result
// is 2.
double MeanError(const FastDIB& a, const FastDIB& b) {
    double sum = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width() * 3; ++x) sum += std::abs(static_cast<double>(a.Row(y)[x]) - b.Row(y)[x]);
    return sum / (static_cast<double>(a.Width()) * a.Height() * 3);
}

}  // namespace ondulix::testing
