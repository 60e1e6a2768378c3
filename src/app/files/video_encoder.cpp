// MP4 (H.264) and WebM (VP9) through FFmpeg's encoders and muxers: each
// frame converted to the codec's pixel format (on the thread that makes the
// frames, when they are made ahead), encoded, and its packets written through
// the writer's new file.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/imgutils.h>
#include <libavutil/mathematics.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "app/files/animation_encoder.h"
#include "app/files/av_helpers.h"

namespace ondulix {
namespace {

// The options one export hands to the encoder and the muxer.
struct EncoderSetup {
    AVDictionary* codec = nullptr;
    AVDictionary* muxer = nullptr;
    int quality = 0;
    EncodingSpeed speed = EncodingSpeed::Balanced;
    // The encoder's threads: 0 lets it pick them for the cores.
    int threads = 0;
};

void Set(AVDictionary** dict, const char* key, const std::string& value) { av_dict_set(dict, key, value.c_str(), 0); }

// What each encoding speed asks of the encoders, chosen by measuring a
// grainy photo, a smooth picture and four flat colours, each at 320 x 240
// and 1920 x 1080, on two cores:
//
//   speed      MP4 (x264)                    WebM (VP9)
//   Fast       superfast                     realtime, cpu-used 8
//   Balanced   veryfast                      realtime, cpu-used 6
//   Small      medium, crf + 1, psy-rd 0.5   good, cpu-used 4, crf + 2
//                                            (+ 1 below quality 85),
//                                            sharpness 2
//
// Each speed is quicker than the one after it, and Small's file is smaller
// than Balanced's at the same quality setting. A slower preset alone does
// not give that: at the same rate factor x264's medium gives files up to
// 15 % larger (0.3-0.4 dB closer on grain and flat colours), and libvpx's
// good mode gives grain a larger file too. So Small also asks for less of
// the constant quality, which brings its file 2-18 % below Balanced's and,
// decoded with the BT.709 matrix the file carries, at least as close to the
// frames: MP4 0.1-0.3 dB closer on grain, smooth pictures and flat colours.
// (On pure uniform noise medium is further than veryfast at any rate factor
// of about the same size, 0.08 dB on the ladder test's: of every x264 option
// tried, only trellis off closes that, and it costs real grain 0.2 dB.)
// x264's psy-rd at half strength keeps it from spending the step on grain it
// cannot keep anyway. x264's slower presets take several times as long for a
// few per cent.
// WebM's good mode, one step less, was a few hundredths of a dB further than
// Balanced on smooth pictures and flat colours; a lighter loop filter
// (sharpness 2) holds more detail for a few per cent more bytes, which two
// steps less pay back: 2.4-12.5 % below Balanced, 0.05-0.17 dB closer. Below
// quality 85 (rate factor 23 and up) two steps cost more than the loop
// filter gives back, and one step keeps the ladder. cpu-used 3 instead
// gives a smooth 1080p picture a file further from the frames.
template <typename T>
T BySpeed(EncodingSpeed speed, T fast, T balanced, T small) {
    switch (speed) {
        case EncodingSpeed::Fast:
            return fast;
        case EncodingSpeed::Balanced:
            break;
        case EncodingSpeed::Small:
            return small;
    }
    return balanced;
}

// How many frames an encoder may hold ahead of the one it writes: each holds
// a whole picture and more, so the count falls with the size, from 10 at
// 1280 x 720 to 7 at 1920 x 1080 and 1 at 3840 x 2160, at least 1.
int LookAheadFrames(const AVCodecContext& codec) {
    constexpr std::int64_t kPixels = 16'000'000;
    const std::int64_t frame = std::max<std::int64_t>(1, std::int64_t{codec.width} * codec.height);
    return static_cast<int>(std::clamp<std::int64_t>(kPixels / frame, 1, 10));
}

// MP4: quality 100 is x264's constant rate factor 12, quality 1 is 51; the
// default 85 gives 18, visually lossless. Threads: as many as x264 picks for
// the cores, as the ffmpeg command line gives it (the codec context's default
// is one), unless the export bounds them. Up to about 1920 x 1080 they work
// on whole frames side by side, as the command line's do: the quickest way,
// for a few frames more in memory.
// Above that they work on slices of one frame, so that the frames in memory
// do not grow with the threads. The look-ahead and the B-frames between
// references are what else x264 holds. At the sizes that get two frames of
// look-ahead or one (above about 5.3 million pixels, such as 3840 x 1600 and
// 3840 x 2160), each frame x264 holds takes tens of megabytes, so every speed
// goes without B-frames (a B-frame keeps the frame after it waiting, input
// and reconstruction) and with one reference frame (Small's preset keeps
// three). That keeps a 4K export within 400 MB for a file 2% (Fast) to 6-7%
// (Balanced, Small) larger on a photo, up to a fifth on a smooth picture, at
// about the same closeness.
void ConfigureMp4(EncoderSetup& s, AVCodecContext& codec) {
    codec.thread_count = s.threads;
    const int crf = static_cast<int>(std::lround(12.0 + (100 - s.quality) * 39.0 / 99.0));
    Set(&s.codec, "crf", std::to_string(s.speed == EncodingSpeed::Small ? std::min(crf + 1, 51) : crf));
    Set(&s.codec, "preset", BySpeed(s.speed, "superfast", "veryfast", "medium"));
    const int ahead = LookAheadFrames(codec);
    const bool large = ahead <= 2, small = ahead >= 7;
    std::string params = std::string(small ? "sliced-threads=0" : "sliced-threads=1") +
                         ":sync-lookahead=0:rc-lookahead=" + std::to_string(ahead) +
                         ":bframes=" + std::to_string(large ? 0 : std::min(ahead, 3));
    if (large) params += ":ref=1";
    if (s.speed == EncodingSpeed::Small) params += ":psy-rd=0.5,0";
    Set(&s.codec, "x264-params", params);
    Set(&s.muxer, "movflags", "+faststart");
}

// WebM: quality 100 is VP9's constant quality 15, quality 1 is 63 (the
// default 85 gives 22). Constant quality needs the bit rate 0. A thread per
// core (unless the export bounds them) and rows of a tile in parallel, as the
// ffmpeg command line runs it.
// libvpx's realtime mode makes frames five to ten times as fast as its good
// mode for a file about a fifth larger at the same quality. No speed looks
// at frames ahead: in one pass libvpx places no alternate reference frames,
// so good mode with a look-ahead writes the very same file and only holds
// more pictures.
void ConfigureWebM(EncoderSetup& s, AVCodecContext& codec) {
    codec.thread_count = s.threads;
    const int crf = static_cast<int>(std::lround(15.0 + (100 - s.quality) * 48.0 / 99.0));
    codec.bit_rate = 0;
    Set(&s.codec, "row-mt", "1");
    Set(&s.codec, "lag-in-frames", "0");
    if (s.speed == EncodingSpeed::Small) {
        Set(&s.codec, "crf", std::to_string(std::min(crf + (crf <= 22 ? 2 : 1), 63)));
        Set(&s.codec, "deadline", "good");
        Set(&s.codec, "cpu-used", "4");
        Set(&s.codec, "sharpness", "2");
    } else {
        Set(&s.codec, "crf", std::to_string(crf));
        Set(&s.codec, "deadline", "realtime");
        Set(&s.codec, "cpu-used", BySpeed(s.speed, "8", "6", "6"));
    }
}

// What FFmpeg writes a format with.
struct VideoCodec {
    const char* muxer;    // libavformat's name
    const char* encoder;  // libavcodec's name
    AVPixelFormat pixelFormat;
    void (*configure)(EncoderSetup& setup, AVCodecContext& codec);
};

const VideoCodec& CodecOf(AnimationFormat format) {
    static const VideoCodec mp4{"mp4", "libx264", AV_PIX_FMT_YUV420P, ConfigureMp4};
    static const VideoCodec webm{"webm", "libvpx-vp9", AV_PIX_FMT_YUV420P, ConfigureWebM};
    if (format == AnimationFormat::Mp4) return mp4;
    if (format == AnimationFormat::WebM) return webm;
    throw AnimationError(std::string(FormatInfo(format).name) + " is not written through FFmpeg's encoders");
}

// FFmpeg objects, each freed by its own function.
struct FreeCodec {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FreeFrame {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct FreePacket {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FreeFormat {
    void operator()(AVFormatContext* f) const { avformat_free_context(f); }
};
struct FreeIo {
    void operator()(AVIOContext* io) const {
        av_freep(&io->buffer);
        avio_context_free(&io);
    }
};
struct FreeScaler {
    void operator()(SwsContext* s) const { sws_freeContext(s); }
};
struct FreeDict {
    void operator()(AVDictionary* d) const { av_dict_free(&d); }
};

// A frame in the encoder's pixel format, made ahead by Take.
struct ConvertedFrame : HeldFrame::Converted {
    std::unique_ptr<AVFrame, FreeFrame> frame;
};

class VideoEncoder final : public AnimationEncoder {
public:
    explicit VideoEncoder(const EncoderContext& context);
    ~VideoEncoder() override { Abandon(); }

    std::int64_t HeldFrameBytes() const override {
        return av_image_get_buffer_size(codecOf_.pixelFormat, width_, height_, 1);
    }
    void Take(const FastDIB& frame, HeldFrame& held) override;
    void Add(HeldFrame& held, int pass) override;
    void Finish() override;
    void Abandon() override;

private:
    // The file's output goes through these, so that writes reach the new
    // file beside the target and a failed write is reported with the
    // system's reason.
#if LIBAVFORMAT_VERSION_MAJOR >= 61
    static int WriteToFile(void* opaque, const std::uint8_t* data, int size);
#else
    static int WriteToFile(void* opaque, std::uint8_t* data, int size);
#endif
    static std::int64_t SeekInFile(void* opaque, std::int64_t offset, int whence);

    // Turns a negative return of FFmpeg into the error the user sees.
    void Check(int result, const std::string& what) const {
        if (result >= 0) return;
        if (ioError_ != 0) throw AtomicWriteError(context_.path, ioError_, AtomicWriteError::Step::Write);
        throw AnimationError("Cannot write the " + std::string(FormatInfo(context_.options.format).name) +
                             " animation \"" + context_.path + "\": " + what + " failed (" + AvErrorText(result) + ")");
    }
    void OpenIo();
    void OpenEncoder();
    std::unique_ptr<AVFrame, FreeFrame> NewFrame() const;
    void Convert(const FastDIB& picture, std::unique_ptr<AVFrame, FreeFrame>& into);
    void Encode(AVFrame* frame);

    EncoderContext context_;
    const VideoCodec& codecOf_;
    int width_ = 0, height_ = 0;  // the options' size, odd sides padded for 4:2:0
    int ioError_ = 0;             // errno of the first failed write, reported in place of FFmpeg's code
    std::int64_t sent_ = 0;       // frames sent to the encoder
    // The conversion to the encoder's pixel format, which needs no encoder
    // and may run on another thread than the rest: one conversion at a time.
    FastDIB padded_;                           // the frame with its edge repeated, for even sizes
    std::unique_ptr<AVIOContext, FreeIo> io_;  // goes after the muxer that writes to it
    std::unique_ptr<AVFormatContext, FreeFormat> format_;
    std::unique_ptr<AVCodecContext, FreeCodec> codec_;
    AVStream* stream_ = nullptr;
    std::unique_ptr<AVFrame, FreeFrame> frame_;  // for frames converted by Add
    std::unique_ptr<AVPacket, FreePacket> packet_;
    std::unique_ptr<SwsContext, FreeScaler> scaler_;
};

#if LIBAVFORMAT_VERSION_MAJOR >= 61
int VideoEncoder::WriteToFile(void* opaque, const std::uint8_t* data, int size) {
#else
int VideoEncoder::WriteToFile(void* opaque, std::uint8_t* data, int size) {
#endif
    auto* encoder = static_cast<VideoEncoder*>(opaque);
    try {
        encoder->context_.file.Write({data, static_cast<std::size_t>(size)});
        return size;
    } catch (const AtomicWriteError& e) {
        if (encoder->ioError_ == 0) encoder->ioError_ = e.ErrorNumber();
        return AVERROR(e.ErrorNumber());
    }
}

std::int64_t VideoEncoder::SeekInFile(void* opaque, std::int64_t offset, int whence) {
    auto* encoder = static_cast<VideoEncoder*>(opaque);
    const int fd = encoder->context_.file.Fd();
    if (whence & AVSEEK_SIZE) {
        struct stat info {};
        return ::fstat(fd, &info) == 0 ? info.st_size : AVERROR(errno);
    }
    const off_t at = ::lseek(fd, offset, whence & ~AVSEEK_FORCE);
    return at < 0 ? AVERROR(errno) : at;
}

VideoEncoder::VideoEncoder(const EncoderContext& context)
    : context_(context), codecOf_(CodecOf(context.options.format)) {
    const bool even = FormatInfo(context.options.format).evenSize;
    width_ = context.options.size.width + (even ? context.options.size.width % 2 : 0);
    height_ = context.options.size.height + (even ? context.options.size.height % 2 : 0);
    OpenIo();
    OpenEncoder();
}

void VideoEncoder::OpenIo() {
    constexpr int kBufferBytes = 1 << 16;
    auto* buffer = static_cast<std::uint8_t*>(av_malloc(kBufferBytes));
    if (buffer == nullptr) throw std::bad_alloc();
    io_.reset(avio_alloc_context(buffer, kBufferBytes, 1, this, nullptr, WriteToFile, SeekInFile));
    if (!io_) {
        av_free(buffer);
        throw std::bad_alloc();
    }
}

void VideoEncoder::OpenEncoder() {
    const AnimationOptions& options = context_.options;
    const char* name = FormatInfo(options.format).name;
    const AVCodec* encoder = avcodec_find_encoder_by_name(codecOf_.encoder);
    if (encoder == nullptr)
        throw AnimationError("This build of FFmpeg has no " + std::string(codecOf_.encoder) + " encoder for " + name +
                             " files");
    AVFormatContext* f = nullptr;
    // The muxer is given the new file's name: MP4's +faststart reads back
    // what it wrote through it.
    Check(avformat_alloc_output_context2(&f, nullptr, codecOf_.muxer, context_.file.TempPath().c_str()),
          "opening the container");
    format_.reset(f);
    format_->pb = io_.get();
    format_->flags |= AVFMT_FLAG_CUSTOM_IO | AVFMT_FLAG_BITEXACT;

    codec_.reset(avcodec_alloc_context3(encoder));
    if (!codec_) throw std::bad_alloc();
    codec_->width = width_;
    codec_->height = height_;
    codec_->pix_fmt = codecOf_.pixelFormat;
    codec_->time_base = RationalOf(options.rate.den, options.rate.num);
    codec_->framerate = RationalOf(options.rate.num, options.rate.den);
    codec_->sample_aspect_ratio = AVRational{1, 1};
    codec_->flags |= AV_CODEC_FLAG_BITEXACT;
    if (codecOf_.pixelFormat == AV_PIX_FMT_YUV420P) {
        // The frames are sRGB pictures: BT.709 colours in video range.
        codec_->colorspace = AVCOL_SPC_BT709;
        codec_->color_primaries = AVCOL_PRI_BT709;
        codec_->color_trc = AVCOL_TRC_BT709;
        codec_->color_range = AVCOL_RANGE_MPEG;
    }
    if (format_->oformat->flags & AVFMT_GLOBALHEADER) codec_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

    EncoderSetup setup;
    setup.quality = context_.quality;
    setup.speed = options.speed;
    setup.threads = options.threads;
    codecOf_.configure(setup, *codec_);
    std::unique_ptr<AVDictionary, FreeDict> codecOptions(setup.codec), muxerOptions(setup.muxer);

    AVDictionary* co = codecOptions.release();
    const int openResult = avcodec_open2(codec_.get(), encoder, &co);
    codecOptions.reset(co);
    Check(openResult, "opening the " + std::string(codecOf_.encoder) + " encoder");

    stream_ = avformat_new_stream(format_.get(), nullptr);
    if (stream_ == nullptr) throw std::bad_alloc();
    stream_->time_base = codec_->time_base;
    stream_->avg_frame_rate = codec_->framerate;
    Check(avcodec_parameters_from_context(stream_->codecpar, codec_.get()), "setting up the stream");
    AVDictionary* mo = muxerOptions.release();
    const int header = avformat_write_header(format_.get(), &mo);
    muxerOptions.reset(mo);
    Check(header, "writing the header");

    packet_.reset(av_packet_alloc());
    if (!packet_) throw std::bad_alloc();
    // Same size, only the pixel format changes: full-range RGB in, BT.709
    // video-range YUV out.
    scaler_.reset(sws_getContext(width_, height_, AV_PIX_FMT_BGR24, width_, height_, codecOf_.pixelFormat,
                                 SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INP, nullptr, nullptr, nullptr));
    if (!scaler_) throw AnimationError("Cannot convert the frames to " + std::string(name));
    const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
    sws_setColorspaceDetails(scaler_.get(), bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);
}

// A frame in the encoder's pixel format. Failures throw without Check, which
// reads what the writing thread sets.
std::unique_ptr<AVFrame, FreeFrame> VideoEncoder::NewFrame() const {
    std::unique_ptr<AVFrame, FreeFrame> f(av_frame_alloc());
    if (!f) throw std::bad_alloc();
    f->format = codecOf_.pixelFormat;
    f->width = width_;
    f->height = height_;
    if (av_frame_get_buffer(f.get(), 0) < 0) throw std::bad_alloc();
    return f;
}

// The frame as the encoder takes it, into a frame of the caller's (made on
// first use): a size the codec cannot take is padded by repeating the last
// column and row, never scaled or cropped. The picture is read in place,
// so any thread may convert while another encodes, one at a time.
void VideoEncoder::Convert(const FastDIB& picture, std::unique_ptr<AVFrame, FreeFrame>& into) {
    const FastDIB* from = &picture;
    if (width_ != picture.Width() || height_ != picture.Height()) {
        padded_.Resize(width_, height_);
        picture.DrawTo(padded_.Surface(), 0, 0);
        const int w = picture.Width(), h = picture.Height();
        if (width_ > w)
            for (int y = 0; y < h; ++y) std::memcpy(padded_.Row(y) + 3 * w, padded_.Row(y) + 3 * (w - 1), 3);
        for (int y = h; y < height_; ++y)
            std::memcpy(padded_.Row(y), padded_.Row(h - 1), static_cast<std::size_t>(width_) * 3);
        from = &padded_;
    }
    if (!into) into = NewFrame();
    // Should the encoder still hold this frame's buffer, it keeps it and the
    // frame gets a new one.
    if (av_frame_make_writable(into.get()) < 0) throw std::bad_alloc();
    const std::uint8_t* const planes[1] = {from->Bits()};
    const int strides[1] = {from->RowBytes()};
    sws_scale(scaler_.get(), planes, strides, 0, height_, into->data, into->linesize);
}

void VideoEncoder::Take(const FastDIB& frame, HeldFrame& held) {
    auto* converted = dynamic_cast<ConvertedFrame*>(held.converted.get());
    if (converted == nullptr) {
        held.converted = std::make_unique<ConvertedFrame>();
        converted = static_cast<ConvertedFrame*>(held.converted.get());
    }
    Convert(frame, converted->frame);
}

void VideoEncoder::Add(HeldFrame& held, int /*pass*/) {
    AVFrame* frame = nullptr;
    if (auto* converted = dynamic_cast<ConvertedFrame*>(held.converted.get())) {
        frame = converted->frame.get();
    } else {
        Convert(*held.picture, frame_);
        frame = frame_.get();
    }
    frame->pts = sent_++;
    Encode(frame);
}

// Sends a frame (nothing: the end) and writes every packet it gives, timed in
// the container's units so that rounding never adds up: frame i starts at
// i / rate, rounded once, and lasts until the next one starts. Each packet
// is one frame finished.
void VideoEncoder::Encode(AVFrame* f) {
    Check(avcodec_send_frame(codec_.get(), f), "encoding a frame");
    for (;;) {
        const int result = avcodec_receive_packet(codec_.get(), packet_.get());
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return;
        Check(result, "encoding a frame");
        const std::int64_t pts = packet_->pts;
        packet_->stream_index = stream_->index;
        av_packet_rescale_ts(packet_.get(), codec_->time_base, stream_->time_base);
        if (pts != AV_NOPTS_VALUE)
            packet_->duration = av_rescale_q(pts + 1, codec_->time_base, stream_->time_base) - packet_->pts;
        Check(av_interleaved_write_frame(format_.get(), packet_.get()), "writing a frame");
        context_.frameWritten();
    }
}

void VideoEncoder::Finish() {
    Encode(nullptr);
    Check(av_write_trailer(format_.get()), "completing the file");
    avio_flush(io_.get());
    Check(io_->error, "writing the file");
}

void VideoEncoder::Abandon() {
    scaler_.reset();
    packet_.reset();
    frame_.reset();
    codec_.reset();
    format_.reset();
    io_.reset();
}

}  // namespace

std::unique_ptr<AnimationEncoder> MakeVideoEncoder(const EncoderContext& context) {
    return std::make_unique<VideoEncoder>(context);
}

}  // namespace ondulix
