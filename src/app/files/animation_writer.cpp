#include "app/files/animation_writer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/imgutils.h>
#include <libavutil/mathematics.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <array>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <numeric>
#include <thread>
#include <vector>

#include "app/files/apng_writer.h"
#include "app/files/atomic_file.h"
#include "app/files/file_kinds.h"
#include "app/files/frame_workers.h"
#include "app/files/gif_encoder.h"
#include "app/files/gif_mapper.h"
#include "app/files/gif_palette.h"
#include "app/files/webp_writer.h"
#include "effects/cores.h"

namespace ondulix {
namespace {

// --- The formats ------------------------------------------------------------

// The options one export hands to the encoder and the muxer.
struct EncoderSetup {
    AVDictionary* codec = nullptr;
    AVDictionary* muxer = nullptr;
    int quality = 0;
    EncodingSpeed speed = EncodingSpeed::Balanced;
};

// How a format is written. Everything that differs between the formats is in
// its row.
struct FormatRow {
    AnimationFormatInfo info;
    const char* muxer;    // libavformat's name
    const char* encoder;  // libavcodec's name
    AVPixelFormat pixelFormat;
    bool evenSize;         // 4:2:0 chroma in a codec that needs even sides
    int maxSide;           // pixels a side
    std::int64_t maxArea;  // pixels in all
    int maxRate;           // frames per second the format can time
    int passes;
    void (*configure)(EncoderSetup& setup, AVCodecContext& codec);
};

void Set(AVDictionary** dict, const char* key, const std::string& value) { av_dict_set(dict, key, value.c_str(), 0); }

// What each encoding speed asks of the encoders, chosen by measuring 60
// frames of all seven effects at 1920 x 1080 on two cores:
//
//   speed      MP4 (x264 preset)   WebM (VP9)                WebP (method)
//   Fast       superfast           realtime, cpu-used 8      0
//   Balanced   veryfast            realtime, cpu-used 6      2
//   Small      medium              good, cpu-used 4          4
//
// At the same quality setting Fast gives files up to about a third larger
// than Small. Small is the most effort still worth waiting for: a smaller
// file, or with x264 (whose rate factor means more at slower presets) about
// Balanced's size with a picture about 1 dB closer. x264's slower presets
// and WebP's methods 5 and 6 take several times as long for a few per cent.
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
// is one). Up to about 1920 x 1080 they work on whole frames side by side, as
// the command line's do: the quickest way, for a few frames more in memory.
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
    codec.thread_count = 0;
    const int crf = static_cast<int>(std::lround(12.0 + (100 - s.quality) * 39.0 / 99.0));
    Set(&s.codec, "crf", std::to_string(crf));
    Set(&s.codec, "preset", BySpeed(s.speed, "superfast", "veryfast", "medium"));
    const int ahead = LookAheadFrames(codec);
    const bool large = ahead <= 2, small = ahead >= 7;
    std::string params = std::string(small ? "sliced-threads=0" : "sliced-threads=1") +
                         ":sync-lookahead=0:rc-lookahead=" + std::to_string(ahead) +
                         ":bframes=" + std::to_string(large ? 0 : std::min(ahead, 3));
    if (large) params += ":ref=1";
    Set(&s.codec, "x264-params", params);
    Set(&s.muxer, "movflags", "+faststart");
}

// WebM: quality 100 is VP9's constant quality 15, quality 1 is 63 (the
// default 85 gives 22). Constant quality needs the bit rate 0. A thread per
// core and rows of a tile in parallel, as the ffmpeg command line runs it.
// libvpx's realtime mode makes frames five to ten times as fast as its good
// mode for a file about a fifth larger at the same quality, and looks at no
// frames ahead; good mode holds lag-in-frames pictures to place its
// alternate reference frames.
void ConfigureWebM(EncoderSetup& s, AVCodecContext& codec) {
    codec.thread_count = 0;
    const int crf = static_cast<int>(std::lround(15.0 + (100 - s.quality) * 48.0 / 99.0));
    codec.bit_rate = 0;
    Set(&s.codec, "crf", std::to_string(crf));
    Set(&s.codec, "row-mt", "1");
    if (s.speed == EncodingSpeed::Small) {
        Set(&s.codec, "deadline", "good");
        Set(&s.codec, "cpu-used", "4");
        Set(&s.codec, "lag-in-frames", std::to_string(LookAheadFrames(codec)));
    } else {
        Set(&s.codec, "deadline", "realtime");
        Set(&s.codec, "cpu-used", BySpeed(s.speed, "8", "6", "6"));
        Set(&s.codec, "lag-in-frames", "0");
    }
}

// Level 6.2 of H.264 and VP9: 139264 macroblocks of 16 x 16 pixels, which
// players are made to take.
constexpr std::int64_t kLevel62Area = 139264LL * 256;
// No limit of the format's own on the number of pixels.
constexpr std::int64_t kNoArea = std::int64_t{1} << 62;

const std::array<FormatRow, 5> kFormatRows{{
    // GIF is written here too (gif_encoder.h): quality sets the palette's
    // size, quality * 256 / 100 entries rounded, at least 4 (100: all 256),
    // one of them kept for transparency.
    {{AnimationFormat::Gif, "gif", "GIF", "GIF animation", 100, true, false},
     nullptr,
     nullptr,
     AV_PIX_FMT_PAL8,
     false,
     65535,
     kNoArea,
     50,
     2,
     nullptr},
    {{AnimationFormat::Mp4, "mp4", "MP4", "MP4 video (H.264)", 85, false, false},
     "mp4",
     "libx264",
     AV_PIX_FMT_YUV420P,
     true,
     16384,
     kLevel62Area,
     1000,
     1,
     ConfigureMp4},
    {{AnimationFormat::WebM, "webm", "WebM", "WebM video (VP9)", 85, false, false},
     "webm",
     "libvpx-vp9",
     AV_PIX_FMT_YUV420P,
     false,
     16384,
     kLevel62Area,
     1000,
     1,
     ConfigureWebM},
    // WebP and APNG are written here (webp_writer.h, apng_writer.h), not
    // through FFmpeg.
    {{AnimationFormat::WebP, "webp", "WebP", "Animated WebP", 90, true, false},
     nullptr,
     nullptr,
     AV_PIX_FMT_BGR24,
     false,
     16383,
     kNoArea,
     1000,
     1,
     nullptr},
    {{AnimationFormat::Apng, "apng", "APNG", "Animated PNG", 100, true, true},
     nullptr,
     nullptr,
     AV_PIX_FMT_RGB24,
     false,
     65535,
     kNoArea,
     1000,
     1,
     nullptr},
}};

// Pixels of a frame that the GIF palette counts at most.
constexpr std::int64_t kPaletteSamples = std::int64_t{1} << 21;

const FormatRow& Row(AnimationFormat format) { return kFormatRows[static_cast<std::size_t>(format)]; }

// --- FFmpeg objects, each freed by its own function --------------------------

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

std::string AvError(int error) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, text, sizeof text);
    return text;
}

AVRational Rational(std::int64_t num, std::int64_t den) {
    AVRational r{};
    av_reduce(&r.num, &r.den, num, den, INT32_MAX);
    return r;
}

void QuietLibraries() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_ERROR); });
}

std::string SizeText(std::int64_t w, std::int64_t h) { return std::to_string(w) + " x " + std::to_string(h); }

}  // namespace

// --- Formats and rates -----------------------------------------------------------

std::span<const AnimationFormatInfo> AnimationFormats() {
    static const std::array<AnimationFormatInfo, 5> infos = [] {
        std::array<AnimationFormatInfo, 5> a{};
        for (std::size_t i = 0; i < a.size(); ++i) a[i] = kFormatRows[i].info;
        return a;
    }();
    return infos;
}

const AnimationFormatInfo& FormatInfo(AnimationFormat format) { return Row(format).info; }

std::optional<AnimationFormat> AnimationFormatOf(const std::string& path) {
    switch (FileKindOf(path)) {
        case FileKind::Gif:
            return AnimationFormat::Gif;
        case FileKind::Mp4:
            return AnimationFormat::Mp4;
        case FileKind::WebM:
            return AnimationFormat::WebM;
        case FileKind::WebP:
            return AnimationFormat::WebP;
        case FileKind::APng:
            return AnimationFormat::Apng;
        case FileKind::Bmp:
        case FileKind::Jpeg:
        case FileKind::Png:
        case FileKind::None:
            break;
    }
    return std::nullopt;
}

std::optional<FrameRate> ParseFrameRate(const std::string& text) {
    const auto digits = [](const std::string& s) {
        return !s.empty() && s.size() <= 9 && s.find_first_not_of("0123456789") == std::string::npos;
    };
    std::int64_t num = 0, den = 1;
    if (const std::size_t slash = text.find('/'); slash != std::string::npos) {
        const std::string a = text.substr(0, slash), b = text.substr(slash + 1);
        if (!digits(a) || !digits(b)) return std::nullopt;
        num = std::stoll(a);
        den = std::stoll(b);
    } else {
        const std::size_t point = text.find('.');
        const std::string whole = text.substr(0, point);
        const std::string fraction = point == std::string::npos ? std::string() : text.substr(point + 1);
        if (!(digits(whole) || (whole.empty() && !fraction.empty()))) return std::nullopt;
        if (point != std::string::npos && !digits(fraction)) return std::nullopt;
        if (whole.size() + fraction.size() > 12) return std::nullopt;
        num = std::stoll(whole + fraction);
        for (std::size_t i = 0; i < fraction.size(); ++i) den *= 10;
    }
    if (num <= 0 || den <= 0 || num > 1000 * den) return std::nullopt;
    const std::int64_t g = std::gcd(num, den);
    return FrameRate{num / g, den / g};
}

std::optional<FrameRate> FrameRateOfInterval(std::int64_t intervalMs) {
    if (intervalMs < 1) return std::nullopt;
    const std::int64_t g = std::gcd(std::int64_t{1000}, intervalMs);
    return FrameRate{1000 / g, intervalMs / g};
}

void CheckAnimationOptions(const AnimationOptions& o) {
    const FormatRow& row = Row(o.format);
    const std::string name = row.info.name;
    if (o.width < 1 || o.height < 1) throw AnimationError("An animation needs a picture of at least 1 x 1 pixels");
    const std::int64_t w = o.width + (row.evenSize ? o.width % 2 : 0);
    const std::int64_t h = o.height + (row.evenSize ? o.height % 2 : 0);
    if (w > row.maxSide || h > row.maxSide || w * h > row.maxArea) {
        std::string limit = "at most " + std::to_string(row.maxSide) + " pixels a side";
        if (row.maxArea < kNoArea)
            limit += " and " + std::to_string(row.maxArea) + " pixels in all (such as 8192 x 4352)";
        throw AnimationError(name + " takes pictures of " + limit + "; this one is " + SizeText(o.width, o.height) +
                             " pixels. Choose another format or a smaller picture");
    }
    // FFmpeg's own bound on any picture's memory, asked with its complaint
    // lowered to a debug line: the user reads our message, not FFmpeg's.
    if (av_image_check_size2(static_cast<unsigned>(w), static_cast<unsigned>(h), INT64_MAX, AV_PIX_FMT_NONE,
                             AV_LOG_DEBUG - AV_LOG_ERROR, nullptr) < 0)
        throw AnimationError(name + " cannot take a picture of " + SizeText(o.width, o.height) +
                             " pixels. Choose another format or a smaller picture");
    if (o.rate.num < 1 || o.rate.den < 1 || o.rate.num > static_cast<std::int64_t>(row.maxRate) * o.rate.den)
        throw AnimationError(name + " plays at most " + std::to_string(row.maxRate) +
                             " frames per second; choose a lower frame rate");
    if (o.quality < 0 || o.quality > 100) throw AnimationError("The quality is a whole number from 1 to 100");
    if (o.loopCount < 0 || o.loopCount > 65535)
        throw AnimationError("The loop count is a whole number from 0 to 65535");
}

// --- The writer ------------------------------------------------------------------

struct AnimationWriter::State {
    const FormatRow* row = nullptr;
    AnimationOptions options;
    std::string path;
    std::unique_ptr<AtomicFileWriter> file;
    std::unique_ptr<FrameFileWriter> own;  // APNG's and WebP's frames, written to file: goes before it
    int quality = 0;                       // the options' quality, or the format's default
    int ioError = 0;                       // errno of the first failed write, reported in place of FFmpeg's code

    int pass = 0;
    std::int64_t frames = 0;           // given in the current pass
    std::int64_t firstPassFrames = 0;  // for two-pass formats
    std::int64_t encoded = 0;          // frames sent to the encoder
    bool done = false;

    int encodedWidth = 0, encodedHeight = 0;
    // The conversion to the encoder's pixel format, which needs no encoder
    // and may run on another thread than the rest: one conversion at a time.
    FastDIB padded;  // the frame with its edge repeated, for even sizes

    std::unique_ptr<AVIOContext, FreeIo> io;  // goes after the muxer that writes to it
    std::unique_ptr<AVFormatContext, FreeFormat> format;
    std::unique_ptr<AVCodecContext, FreeCodec> codec;
    AVStream* stream = nullptr;
    std::unique_ptr<AVFrame, FreeFrame> frame;  // AddFrame's, in the encoder's pixel format
    std::unique_ptr<AVPacket, FreePacket> packet;
    std::unique_ptr<SwsContext, FreeScaler> scaler;  // for the formats that convert their frames

    // GIF: the colours of the first pass, counted in every sampleStep-th
    // pixel of every sampleStep-th row; then the palette made from them
    // (0xAARRGGBB, the entries not made transparent).
    std::unique_ptr<ColourCounts> counts;
    int sampleStep = 1;
    GifPalette palette{};
    std::unique_ptr<GifMapper> mapper;  // onto the palette, once it is made
    // The second pass maps frames onto the palette and compresses them on
    // every core, each in a slot of its own, and writes them in order.
    // Frame f goes to slot f % slots. Its compression needs frame f - 1
    // mapped (by another thread, perhaps still at it), and that frame's
    // slot may meanwhile take frame f - 1 + slots: a slot's frames take
    // turns with two buffers of indices, so frame f - 1's stay until frame
    // f - 1 + 2 * slots, which cannot come before frame f is written.
    struct GifSlot {
        FastDIB picture;
        std::int64_t frame = 0;                            // set by the writer's thread before the work
        std::array<std::vector<std::uint8_t>, 2> indices;  // width x height, by frame / slots % 2
        std::int64_t mappedFrame = -1;                     // the last frame mapped here; under gifMutex
        std::vector<std::uint8_t> bytes;                   // the frame as the file takes it
        GifMapper::Rows rows;
        std::uint8_t* Indices(std::int64_t f, std::size_t slots) {
            return indices[static_cast<std::size_t>(f) / slots % 2].data();
        }
    };
    std::vector<GifSlot> gifSlots;
    std::int64_t gifSubmitted = 0;
    std::mutex gifMutex;
    std::condition_variable gifMapped;
    bool gifStopping = false;                  // under gifMutex: no frame waits for another
    std::unique_ptr<FrameWorkers> gifWorkers;  // after the slots: stops before they go

    ~State() { StopGif(); }
    // Lets no worker wait for another's frame any more.
    void StopGifWaits() {
        {
            std::lock_guard lock(gifMutex);
            gifStopping = true;
        }
        gifMapped.notify_all();
    }
    // Stops the workers, none waiting for a frame that no thread will map.
    void StopGif() {
        StopGifWaits();
        gifWorkers.reset();
    }

    // Turns a negative return of FFmpeg into the error the user sees.
    void Check(int result, const std::string& what) {
        if (result >= 0) return;
        if (ioError != 0) throw AtomicWriteError(path, ioError);
        throw AnimationError("Cannot write the " + std::string(row->info.name) + " animation \"" + path +
                             "\": " + what + " failed (" + AvError(result) + ")");
    }

    void OpenFile();
    void OpenEncoder();
    void TakePalette();
    void StartMapping();
    void CompressGifFrame(GifSlot& slot);
    void WriteOldestGifFrame();
    void CheckSize(const FastDIB& picture) const;
    std::unique_ptr<AVFrame, FreeFrame> NewFrame() const;
    void Convert(const FastDIB& picture, std::unique_ptr<AVFrame, FreeFrame>& into);
    void EncodeConverted(AVFrame& converted);
    void Encode(AVFrame* frame);
};

namespace {

// The file's output goes through these, so that writes reach the new file
// beside the target and a failed write is reported with the system's reason.
#if LIBAVFORMAT_VERSION_MAJOR >= 61
int WriteToFile(void* opaque, const std::uint8_t* data, int size) {
#else
int WriteToFile(void* opaque, std::uint8_t* data, int size) {
#endif
    auto* state = static_cast<AnimationWriter::State*>(opaque);
    try {
        state->file->Write({data, static_cast<std::size_t>(size)});
        return size;
    } catch (const AtomicWriteError& e) {
        if (state->ioError == 0) state->ioError = e.ErrorNumber();
        return AVERROR(e.ErrorNumber());
    }
}

std::int64_t SeekInFile(void* opaque, std::int64_t offset, int whence) {
    auto* state = static_cast<AnimationWriter::State*>(opaque);
    const int fd = state->file->Fd();
    if (whence & AVSEEK_SIZE) {
        struct stat info {};
        return ::fstat(fd, &info) == 0 ? info.st_size : AVERROR(errno);
    }
    const off_t at = ::lseek(fd, offset, whence & ~AVSEEK_FORCE);
    return at < 0 ? AVERROR(errno) : at;
}

}  // namespace

void AnimationWriter::State::OpenFile() {
    // A run killed while it wrote here left its hidden new file behind.
    RemoveStaleTemporaries(std::filesystem::path(path).parent_path().string());
    file = std::make_unique<AtomicFileWriter>(path);
    constexpr int kBufferBytes = 1 << 16;
    auto* buffer = static_cast<std::uint8_t*>(av_malloc(kBufferBytes));
    if (buffer == nullptr) throw std::bad_alloc();
    io.reset(avio_alloc_context(buffer, kBufferBytes, 1, this, nullptr, WriteToFile, SeekInFile));
    if (!io) {
        av_free(buffer);
        throw std::bad_alloc();
    }
}

void AnimationWriter::State::OpenEncoder() {
    const AVCodec* encoder = avcodec_find_encoder_by_name(row->encoder);
    if (encoder == nullptr)
        throw AnimationError("This build of FFmpeg has no " + std::string(row->encoder) + " encoder for " +
                             row->info.name + " files");
    AVFormatContext* f = nullptr;
    // The muxer is given the new file's name: MP4's +faststart reads back
    // what it wrote through it.
    Check(avformat_alloc_output_context2(&f, nullptr, row->muxer, file->TempPath().c_str()), "opening the container");
    format.reset(f);
    format->pb = io.get();
    format->flags |= AVFMT_FLAG_CUSTOM_IO | AVFMT_FLAG_BITEXACT;

    codec.reset(avcodec_alloc_context3(encoder));
    if (!codec) throw std::bad_alloc();
    codec->width = encodedWidth;
    codec->height = encodedHeight;
    codec->pix_fmt = row->pixelFormat;
    codec->time_base = Rational(options.rate.den, options.rate.num);
    codec->framerate = Rational(options.rate.num, options.rate.den);
    codec->sample_aspect_ratio = AVRational{1, 1};
    codec->flags |= AV_CODEC_FLAG_BITEXACT;
    if (row->pixelFormat == AV_PIX_FMT_YUV420P) {
        // The frames are sRGB pictures: BT.709 colours in video range.
        codec->colorspace = AVCOL_SPC_BT709;
        codec->color_primaries = AVCOL_PRI_BT709;
        codec->color_trc = AVCOL_TRC_BT709;
        codec->color_range = AVCOL_RANGE_MPEG;
    }
    if (format->oformat->flags & AVFMT_GLOBALHEADER) codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

    EncoderSetup setup;
    setup.quality = quality;
    setup.speed = options.speed;
    row->configure(setup, *codec);
    std::unique_ptr<AVDictionary, FreeDict> codecOptions(setup.codec), muxerOptions(setup.muxer);

    AVDictionary* co = codecOptions.release();
    const int openResult = avcodec_open2(codec.get(), encoder, &co);
    codecOptions.reset(co);
    Check(openResult, "opening the " + std::string(row->encoder) + " encoder");

    stream = avformat_new_stream(format.get(), nullptr);
    if (stream == nullptr) throw std::bad_alloc();
    stream->time_base = codec->time_base;
    stream->avg_frame_rate = codec->framerate;
    Check(avcodec_parameters_from_context(stream->codecpar, codec.get()), "setting up the stream");
    AVDictionary* mo = muxerOptions.release();
    const int header = avformat_write_header(format.get(), &mo);
    muxerOptions.reset(mo);
    Check(header, "writing the header");

    packet.reset(av_packet_alloc());
    if (!packet) throw std::bad_alloc();
    // Only the video formats come through FFmpeg's encoders: same size, only
    // the pixel format changes, full-range RGB in, BT.709 video-range YUV out.
    scaler.reset(sws_getContext(encodedWidth, encodedHeight, AV_PIX_FMT_BGR24, encodedWidth, encodedHeight,
                                row->pixelFormat, SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INP, nullptr, nullptr,
                                nullptr));
    if (!scaler) throw AnimationError("Cannot convert the frames to " + std::string(row->info.name));
    const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
    sws_setColorspaceDetails(scaler.get(), bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);
}

void AnimationWriter::State::CheckSize(const FastDIB& picture) const {
    if (picture.Width() != options.width || picture.Height() != options.height)
        throw AnimationError(
            "Every frame of an animation has the same size: " + SizeText(options.width, options.height) +
            " pixels, not " + SizeText(picture.Width(), picture.Height()));
}

// A frame in the encoder's pixel format. Failures throw without Check, which
// reads what the writing thread sets.
std::unique_ptr<AVFrame, FreeFrame> AnimationWriter::State::NewFrame() const {
    std::unique_ptr<AVFrame, FreeFrame> f(av_frame_alloc());
    if (!f) throw std::bad_alloc();
    f->format = row->pixelFormat;
    f->width = encodedWidth;
    f->height = encodedHeight;
    if (av_frame_get_buffer(f.get(), 0) < 0) throw std::bad_alloc();
    return f;
}

// The frame as the encoder takes it, into a frame of the caller's (made on
// first use): a size the codec cannot take is padded by repeating the last
// column and row, never scaled or cropped. The picture is read in place,
// so any thread may convert while another encodes, one at a time.
void AnimationWriter::State::Convert(const FastDIB& picture, std::unique_ptr<AVFrame, FreeFrame>& into) {
    CheckSize(picture);
    const FastDIB* from = &picture;
    if (encodedWidth != picture.Width() || encodedHeight != picture.Height()) {
        padded.Resize(encodedWidth, encodedHeight);
        picture.DrawTo(padded.Surface(), 0, 0);
        const int w = picture.Width(), h = picture.Height();
        if (encodedWidth > w)
            for (int y = 0; y < h; ++y) std::memcpy(padded.Row(y) + 3 * w, padded.Row(y) + 3 * (w - 1), 3);
        for (int y = h; y < encodedHeight; ++y)
            std::memcpy(padded.Row(y), padded.Row(h - 1), static_cast<std::size_t>(encodedWidth) * 3);
        from = &padded;
    }
    if (!into) into = NewFrame();
    // Should the encoder still hold this frame's buffer, it keeps it and the
    // frame gets a new one.
    if (av_frame_make_writable(into.get()) < 0) throw std::bad_alloc();
    const std::uint8_t* const planes[1] = {from->Bits()};
    const int strides[1] = {from->RowBytes()};
    sws_scale(scaler.get(), planes, strides, 0, encodedHeight, into->data, into->linesize);
}

void AnimationWriter::State::EncodeConverted(AVFrame& converted) {
    if (done || !file) throw AnimationError("The animation is already finished");
    converted.pts = encoded++;
    Encode(&converted);
    ++frames;
}

// Sends a frame (nothing: the end) and writes every packet it gives, timed in
// the container's units so that rounding never adds up: frame i starts at
// i / rate, rounded once, and lasts until the next one starts.
void AnimationWriter::State::Encode(AVFrame* f) {
    Check(avcodec_send_frame(codec.get(), f), "encoding a frame");
    for (;;) {
        const int result = avcodec_receive_packet(codec.get(), packet.get());
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return;
        Check(result, "encoding a frame");
        const std::int64_t pts = packet->pts;
        packet->stream_index = stream->index;
        av_packet_rescale_ts(packet.get(), codec->time_base, stream->time_base);
        if (pts != AV_NOPTS_VALUE)
            packet->duration = av_rescale_q(pts + 1, codec->time_base, stream->time_base) - packet->pts;
        Check(av_interleaved_write_frame(format.get(), packet.get()), "writing a frame");
    }
}

// GIF, between the passes: the palette of the colours counted. Of the
// quality's entries one is kept transparent, for the encoder to mark pixels
// that stay as they were; it and the entries not filled are never chosen.
void AnimationWriter::State::TakePalette() {
    const int colours = std::min(256, std::max(4, static_cast<int>(std::lround(quality * 256.0 / 100.0))));
    const std::vector<std::uint32_t> made = counts->Palette(colours - 1);
    counts.reset();
    palette.fill(0);
    for (std::size_t i = 0; i < made.size(); ++i) palette[i] = 0xFF000000 | made[i];
    if (made.empty()) throw AnimationError("Cannot write the GIF animation \"" + path + "\": it got no palette");
    mapper = std::make_unique<GifMapper>(palette);
}

// GIF, second pass: the file's start, and a slot for each thread and one
// more, so that a frame is copied in while the others are worked on.
void AnimationWriter::State::StartMapping() {
    file->Write(GifHeader(encodedWidth, encodedHeight, palette, options.loopCount));
    const int threads = CoreCount();
    gifSlots.resize(static_cast<std::size_t>(threads) + 1);
    const std::size_t pixels = static_cast<std::size_t>(encodedWidth) * static_cast<std::size_t>(encodedHeight);
    for (GifSlot& slot : gifSlots)
        for (std::vector<std::uint8_t>& indices : slot.indices) indices.assign(pixels, 0);
    gifWorkers = std::make_unique<FrameWorkers>(
        threads, threads + 1, [this](int slot) { CompressGifFrame(gifSlots[static_cast<std::size_t>(slot)]); });
}

// GIF, on a worker: the slot's frame mapped onto the palette, then, once the
// frame before is mapped too, compressed against it. Frame i starts at
// i / rate, rounded once to the hundredth of a second, and lasts until the
// next one starts; the last as long as the rate gives it, so that the delays
// add up to the animation's exact length.
void AnimationWriter::State::CompressGifFrame(GifSlot& slot) {
    const std::int64_t f = slot.frame;
    const std::size_t slots = gifSlots.size();
    try {
        mapper->Map(slot.picture, slot.Indices(f, slots), slot.rows);
    } catch (...) {
        StopGifWaits();
        throw;
    }
    {
        std::lock_guard lock(gifMutex);
        slot.mappedFrame = f;
    }
    gifMapped.notify_all();
    const std::uint8_t* previous = nullptr;
    if (f > 0) {
        GifSlot& before = gifSlots[static_cast<std::size_t>(f - 1) % slots];
        std::unique_lock lock(gifMutex);
        gifMapped.wait(lock, [&] { return gifStopping || before.mappedFrame >= f - 1; });
        if (before.mappedFrame < f - 1) throw AnimationError("The GIF animation was stopped");
        previous = before.Indices(f - 1, slots);
    }
    const AVRational timeBase = Rational(options.rate.den, options.rate.num);
    const auto centiseconds = [&](std::int64_t i) { return av_rescale_q(i, timeBase, AVRational{1, 100}); };
    const auto delay = static_cast<int>(std::clamp<std::int64_t>(centiseconds(f + 1) - centiseconds(f), 0, 65535));
    slot.bytes.clear();
    AppendGifFrame(slot.Indices(f, slots), previous, encodedWidth, encodedHeight, encodedWidth, palette, delay,
                   slot.bytes);
}

// GIF: the oldest frame to the file, once it is compressed.
void AnimationWriter::State::WriteOldestGifFrame() {
    GifSlot& slot = gifSlots[static_cast<std::size_t>(*gifWorkers->Oldest(true))];
    file->Write(slot.bytes);
    ++encoded;
    gifWorkers->Release();
}

AnimationWriter::AnimationWriter(const std::string& path, const AnimationOptions& options)
    : state_(std::make_unique<State>()) {
    CheckAnimationOptions(options);
    QuietLibraries();
    State& s = *state_;
    s.row = &Row(options.format);
    s.options = options;
    s.path = path;
    s.quality = options.quality == 0 ? s.row->info.defaultQuality : options.quality;
    s.encodedWidth = options.width + (s.row->evenSize ? options.width % 2 : 0);
    s.encodedHeight = options.height + (s.row->evenSize ? options.height % 2 : 0);
    s.OpenFile();
    if (s.row->passes == 2) {
        // Counting a pixel costs little beside mapping it, so the palette sees
        // every pixel of frames up to about 1920 x 1080; larger ones are
        // sampled on a grid.
        const std::int64_t pixels = std::int64_t{s.encodedWidth} * s.encodedHeight;
        while (pixels / (std::int64_t{s.sampleStep} * s.sampleStep) > kPaletteSamples) ++s.sampleStep;
        s.counts = std::make_unique<ColourCounts>();
    } else if (options.format == AnimationFormat::Apng) {
        s.own = std::make_unique<ApngWriter>(*s.file, path,
                                             ApngWriter::Settings{.width = options.width,
                                                                  .height = options.height,
                                                                  .rate = options.rate,
                                                                  .plays = options.loopCount,
                                                                  .speed = options.speed});
    } else if (options.format == AnimationFormat::WebP) {
        s.own = std::make_unique<WebPWriter>(*s.file, path,
                                             WebPWriter::Settings{.width = options.width,
                                                                  .height = options.height,
                                                                  .rate = options.rate,
                                                                  .plays = options.loopCount,
                                                                  .quality = s.quality,
                                                                  .speed = options.speed});
    } else {
        s.OpenEncoder();
    }
}

AnimationWriter::~AnimationWriter() = default;

int AnimationWriter::Passes() const { return state_->row->passes; }

void AnimationWriter::AddFrame(const FastDIB& picture) {
    State& s = *state_;
    if (s.done || !s.file) throw AnimationError("The animation is already finished");
    if (s.scaler) {
        s.Convert(picture, s.frame);
        s.EncodeConverted(*s.frame);
        return;
    }
    s.CheckSize(picture);
    if (s.row->passes == 2 && s.pass == 0) {
        s.counts->Add(picture, s.sampleStep);
    } else if (s.own) {
        s.own->Add(picture);
    } else if (s.row->passes == 2) {
        while (s.gifWorkers->Full()) s.WriteOldestGifFrame();
        const int slot = s.gifWorkers->FreeSlot();
        auto& gifSlot = s.gifSlots[static_cast<std::size_t>(slot)];
        gifSlot.picture.CopyFrom(picture);
        gifSlot.frame = s.gifSubmitted++;
        s.gifWorkers->Submit(slot);
        while (s.gifWorkers->Oldest(false)) s.WriteOldestGifFrame();
    }
    ++s.frames;
}

void AnimationWriter::NextPass() {
    State& s = *state_;
    if (s.done || !s.file || s.pass + 1 >= s.row->passes) throw AnimationError("The animation has no further pass");
    if (s.frames == 0) throw AnimationError("An animation needs at least one frame");
    s.TakePalette();
    s.firstPassFrames = s.frames;
    s.frames = 0;
    ++s.pass;
    s.StartMapping();
}

void AnimationWriter::Finish() {
    State& s = *state_;
    if (s.done || !s.file) throw AnimationError("The animation is already finished");
    if (s.pass + 1 != s.row->passes) throw AnimationError("The animation's frames have not all been given");
    if (s.frames == 0) throw AnimationError("An animation needs at least one frame");
    if (s.row->passes == 2 && s.frames != s.firstPassFrames)
        throw AnimationError("The second pass gave " + std::to_string(s.frames) + " frames, the first " +
                             std::to_string(s.firstPassFrames));
    if (s.own) {
        s.own->Finish();
    } else if (s.gifWorkers) {
        while (s.encoded < s.frames) s.WriteOldestGifFrame();
        s.file->Write({&kGifTrailer, 1});
    } else {
        s.Encode(nullptr);
        s.Check(av_write_trailer(s.format.get()), "completing the file");
        avio_flush(s.io.get());
        s.Check(s.io->error, "writing the file");
    }
    s.file->Commit();
    s.done = true;
    Abandon();  // frees the encoder; the file is in place
}

void AnimationWriter::Abandon() {
    State& s = *state_;
    s.StopGif();
    s.gifSlots.clear();
    s.scaler.reset();
    s.packet.reset();
    s.frame.reset();
    s.codec.reset();
    s.format.reset();
    s.io.reset();
    s.own.reset();
    s.file.reset();
}

namespace {

// A frame made ahead of the writer: for the formats that convert their
// frames, converted for the encoder straight from the source's frame; for
// the others a copy of it.
struct FrameSlot {
    FastDIB picture;
    std::unique_ptr<AVFrame, FreeFrame> converted;
};

// The frames of every pass, made on a thread of their own a few frames ahead
// of the writer, so that the next frame is drawn (and converted) while the
// encoder takes this one. The slots are reused in turn: a frame goes into its
// slot only once the writer has let go of the frame that was there. The
// writer's side takes them in order; an error of the source or of putting
// its frame in a slot is thrown there, at the frame that failed.
class FramesAhead {
public:
    // Three slots keep the writer fed through a frame that takes longer than
    // most to make. Two are enough while frames are made faster than the
    // encoder takes them, as they are at the sizes where three would hold
    // more than this.
    static constexpr std::int64_t kSlotBytes = std::int64_t{32} << 20;
    static std::int64_t SlotsFor(std::int64_t frameBytes) { return 3 * frameBytes > kSlotBytes ? 2 : 3; }
    // Puts the source's frame, valid until its next one, into a slot.
    using Fill = std::function<void(const FastDIB& frame, FrameSlot& slot)>;

    FramesAhead(FrameSource& source, std::int64_t count, int passes, std::int64_t slots, Fill fill)
        : source_(source),
          count_(count),
          passes_(passes),
          fill_(std::move(fill)),
          slots_(static_cast<std::size_t>(slots)),
          maker_([this] { Make(); }) {}
    // Stops the maker after the frame it is making, if any.
    ~FramesAhead() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        maker_.join();
    }
    FramesAhead(const FramesAhead&) = delete;
    FramesAhead& operator=(const FramesAhead&) = delete;

    // Frame index (0 .. count * passes - 1), once it is made; valid until
    // Release(index).
    FrameSlot& Take(std::int64_t index) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return made_ > index || error_; });
        if (made_ <= index) std::rethrow_exception(error_);
        return Slot(index);
    }
    void Release(std::int64_t index) {
        {
            std::lock_guard lock(mutex_);
            released_ = index + 1;
        }
        changed_.notify_all();
    }

private:
    std::int64_t Slots() const { return static_cast<std::int64_t>(slots_.size()); }
    FrameSlot& Slot(std::int64_t index) { return slots_[static_cast<std::size_t>(index % Slots())]; }

    void Make() {
        try {
            for (int pass = 0; pass < passes_; ++pass) {
                {
                    std::lock_guard lock(mutex_);
                    if (stop_) return;
                }
                source_.Rewind();
                for (std::int64_t i = 0; i < count_; ++i) {
                    std::int64_t index = 0;
                    {
                        std::unique_lock lock(mutex_);
                        changed_.wait(lock, [&] { return stop_ || made_ - released_ < Slots(); });
                        if (stop_) return;
                        index = made_;
                    }
                    fill_(source_.NextFrame(), Slot(index));
                    {
                        std::lock_guard lock(mutex_);
                        made_ = index + 1;
                    }
                    changed_.notify_all();
                }
            }
        } catch (...) {
            {
                std::lock_guard lock(mutex_);
                error_ = std::current_exception();
            }
            changed_.notify_all();
        }
    }

    FrameSource& source_;
    const std::int64_t count_;
    const int passes_;
    const Fill fill_;
    std::vector<FrameSlot> slots_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::int64_t made_ = 0;      // frames in their slots so far
    std::int64_t released_ = 0;  // frames the writer is done with
    bool stop_ = false;
    std::exception_ptr error_;
    std::thread maker_;  // last: starts once everything it uses is set up
};

}  // namespace

// The formats that convert their frames for the encoder have them converted
// on the maker's thread, which then is the only one to use the conversion,
// and their writer's thread only encodes; the others' frames are copied.
bool WriteAnimation(const std::string& path, const AnimationOptions& options, FrameSource& source, std::int64_t count,
                    const AnimationProgress& progress) {
    if (count < 1) throw AnimationError("An animation needs at least one frame");
    AnimationWriter writer(path, options);
    AnimationWriter::State& s = *writer.state_;
    const bool converts = s.scaler != nullptr;
    const std::int64_t total = count * writer.Passes();
    if (s.own && s.own->NeedsNoFramesAhead()) {
        // Each frame is made here while the writer's threads encode the one
        // before.
        for (std::int64_t done = 0; done < total;) {
            if (done % count == 0) {
                if (done > 0) writer.NextPass();
                source.Rewind();
            }
            writer.AddFrame(source.NextFrame());
            ++done;
            if (progress && !progress(done, total)) return false;  // the writer abandons its file
        }
        writer.Finish();
        return true;
    }
    const std::int64_t frameBytes =
        converts ? av_image_get_buffer_size(s.row->pixelFormat, s.encodedWidth, s.encodedHeight, 1)
                 : std::int64_t{FastDIB::RowBytesFor(options.width)} * options.height;
    const std::int64_t slots = FramesAhead::SlotsFor(frameBytes);
    FramesAhead ahead(source, count, writer.Passes(), slots, [&s, converts](const FastDIB& frame, FrameSlot& slot) {
        if (converts)
            s.Convert(frame, slot.converted);
        else
            slot.picture.CopyFrom(frame);
    });
    for (std::int64_t done = 0; done < total;) {
        if (done > 0 && done % count == 0) writer.NextPass();
        FrameSlot& slot = ahead.Take(done);
        if (converts)
            s.EncodeConverted(*slot.converted);
        else
            writer.AddFrame(slot.picture);
        ahead.Release(done);
        ++done;
        if (progress && !progress(done, total)) return false;  // the writer abandons its file
    }
    writer.Finish();
    return true;
}

}  // namespace ondulix
