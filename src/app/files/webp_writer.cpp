// Animated WebP written chunk by chunk: each frame encoded by libwebp on its
// own, several frames at once on the machine's cores, and written as an ANMF
// chunk as soon as it and the frames before it are done. libwebp's animation
// encoder (and FFmpeg's encoder built on it) keeps every encoded frame and
// puts the whole file together in memory at the end, so its memory grows
// with the length, and it encodes one frame at a time.
//
// A frame covers only the part of the picture that changed since the frame
// before (a motion mask keeps much of the picture still) and replaces what was
// there, or, when much of that part stayed as it was, leaves those pixels
// transparent and is blended onto the frame before. Nothing is disposed.
extern "C" {
#include <libavutil/mathematics.h>
}

#include <webp/encode.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "app/files/animation_encoder.h"
#include "app/files/byte_order.h"
#include "app/files/changed_area.h"
#include "app/files/ordered_queue.h"
#include "effects/cores.h"

namespace ondulix {
namespace {

// The file begins "RIFF", the size of the rest, "WEBP"; then the VP8X chunk
// (what the file holds and the canvas's size), the ANIM chunk (background and
// plays), and an ANMF chunk a frame.
constexpr std::size_t kRiffBytes = 12, kVp8xBytes = 8 + 10, kAnimBytes = 8 + 6;
// An ANMF chunk's tag and size, then the frame's place, size, duration and
// flags, then the frame's own chunks.
constexpr std::size_t kAnmfHeadBytes = 8 + 16;
// The RIFF size is 32 bits and even.
constexpr std::uint64_t kMaxRiffSize = 0xFFFFFFFE;

constexpr std::uint8_t kVp8xAnimation = 0x02, kVp8xAlpha = 0x10;
constexpr std::size_t kVp8xFlagsAt = kRiffBytes + 8;
// Set in an ANMF chunk: the frame replaces the pixels under it rather than
// being blended onto them.
constexpr std::uint8_t kAnmfNoBlend = 0x02;

// libwebp's spatial noise shaping (0..100) for lossy Small, and how much
// higher its quality is than the one asked for; see the constructor.
constexpr int kSmallNoiseShaping = 15;
constexpr float kSmallQualityStep = 0.3F;

// libwebp's method (0..6) for each speed, lossy and lossless. Measured on
// a grainy photo, a smooth picture and four flat colours, at 320 x 240 and
// 1920 x 1080 on two cores:
// - lossy: method 1 gives files 1-10 % smaller than method 0 at the same
//   closeness in a fifth more time; method 4, 1-8 % smaller again (within
//   0.01 dB, and 1 dB closer on smooth pictures) in twice method 1's time.
//   Method 2 is no step between them: on grain its file is a quarter larger
//   than method 1's at 320 x 240. Methods 5 and 6 give a few tenths of a per
//   cent for up to forty times the time on flat colours.
// - lossless: method 2 gives files 2-18 % smaller than method 0 in about
//   three times the time; the methods above it give at most 2 % on smooth
//   pictures, nothing or more bytes on grain and flat colours, at twice the
//   time and more. So Small writes what Balanced does (EncodingSpeeds says
//   so).
int MethodOf(EncodingSpeed speed, bool lossless) {
    switch (speed) {
        case EncodingSpeed::Fast:
            return 0;
        case EncodingSpeed::Balanced:
            break;
        case EncodingSpeed::Small:
            return lossless ? 2 : 4;
    }
    return lossless ? 2 : 1;
}

std::string EncodingErrorText(WebPEncodingError error) {
    switch (error) {
        case VP8_ENC_ERROR_OUT_OF_MEMORY:
        case VP8_ENC_ERROR_BITSTREAM_OUT_OF_MEMORY:
            return "out of memory";
        case VP8_ENC_ERROR_BAD_DIMENSION:
            return "the frame's size";
        case VP8_ENC_ERROR_PARTITION0_OVERFLOW:
        case VP8_ENC_ERROR_PARTITION_OVERFLOW:
            return "a frame too large for lossy WebP";
        case VP8_ENC_ERROR_BAD_WRITE:
            return "out of memory for the encoded frame";
        case VP8_ENC_ERROR_FILE_TOO_BIG:
            return "a frame larger than 4 GB";
        default:
            return "libwebp error " + std::to_string(static_cast<int>(error));
    }
}

// libwebp hands the encoded frame over in pieces; they go after the room left
// for the ANMF chunk's head.
int AppendToChunk(const std::uint8_t* data, std::size_t size, const WebPPicture* picture) {
    auto* chunk = static_cast<std::vector<std::uint8_t>*>(picture->custom_ptr);
    try {
        chunk->insert(chunk->end(), data, data + size);
        return 1;
    } catch (const std::bad_alloc&) {
        return 0;  // libwebp reports a failed write
    }
}

// A frame's slot: the part of it that changed, as libwebp takes it, and then
// its ANMF chunk.
struct WebPSlot {
    WebPSlot() {
        if (!WebPPictureInit(&picture)) throw AnimationError("This libwebp is not the one the program was built for");
    }
    ~WebPSlot() { WebPPictureFree(&picture); }
    WebPSlot(const WebPSlot&) = delete;
    WebPSlot& operator=(const WebPSlot&) = delete;

    ChangedArea area;
    std::int64_t duration = 0;  // milliseconds
    // Whether the pixels that stayed as they were are left transparent, for
    // the ones of the frame before to show through.
    bool blend = false;
    std::vector<std::uint8_t> bgra;  // the area with those pixels marked
    WebPPicture picture{};
    std::vector<std::uint8_t> chunk;
};

class WebPWriter final : public AnimationEncoder {
public:
    // Writes the file's header; throws AnimationError when libwebp cannot
    // take the settings.
    explicit WebPWriter(const EncoderContext& context);
    ~WebPWriter() override { Abandon(); }

    // Not for large lossless frames, which take a second or more each.
    bool WantsFramesAhead() const override { return !oneAtATime_; }
    void Add(HeldFrame& held, int pass) override;
    // Writes every frame still in hand and puts the file's size into its
    // header.
    void Finish() override;
    void Abandon() override { queue_.reset(); }

private:
    AnimationError Failure(const std::string& what, const std::string& why) const {
        return AnimationError("Cannot write the WebP animation \"" + context_.path + "\": " + what + " failed (" + why +
                              ")");
    }
    // When frame i starts, in whole milliseconds: i / rate rounded down once,
    // so that the durations add up to the exact time however many there are.
    std::int64_t Start(std::int64_t i) const {
        const FrameRate& rate = context_.options.rate;
        return av_rescale_rnd(i * 1000, rate.den, rate.num, AV_ROUND_DOWN);
    }
    ChangedArea Changed(const FastDIB& frame) const;
    bool MostlyStill(const FastDIB& frame, const ChangedArea& area) const;
    void MarkStill(const FastDIB& frame, WebPSlot& slot) const;
    void Keep(const FastDIB& frame, const ChangedArea& area);
    void Encode(WebPSlot& slot) const;
    void Write(WebPSlot& slot);

    EncoderContext context_;
    WebPConfig config_{};
    std::int64_t added_ = 0;
    std::uint64_t bytes_ = 0;  // written to the file so far
    FastDIB previous_;         // the last frame given, to see what the next one changes
    bool alpha_ = false;       // a frame has transparent pixels
    bool oneAtATime_ = false;  // large lossless frames: one encoded at a time, at method 0
    std::unique_ptr<OrderedFrameQueue<WebPSlot>> queue_;
};

// The smallest area at even offsets that holds every pixel that differs
// from the frame before; a frame the same as the one before still needs a
// pixel.
ChangedArea WebPWriter::Changed(const FastDIB& frame) const {
    const auto area = FindChangedArea<3>(
        context_.options.size.width, context_.options.size.height, [&](int y) { return frame.Row(y); },
        [&](int y) { return previous_.Row(y); });
    if (!area) return {0, 0, 1, 1};
    const int left = area->x & ~1, top = area->y & ~1;
    return {left, top, area->x + area->width - left, area->y + area->height - top};
}

// Whether enough of the area stayed as it was to be worth leaving
// transparent, judged by every eighth row: an eighth of its pixels. Within a
// moving part of the picture hardly a pixel stays; an area that spans two
// moving parts far apart may be mostly still between them. The encoders
// spend next to nothing on transparent blocks (lossy) and pixels (lossless),
// and the alpha costs little.
bool WebPWriter::MostlyStill(const FastDIB& frame, const ChangedArea& area) const {
    const StillCount count = CountStill<3>(
        area, [&](int y) { return frame.Row(y); }, [&](int y) { return previous_.Row(y); });
    return count.still * 8 >= count.seen;
}

// The area as BGRA, each pixel that stayed as it was transparent. Its colour
// does not matter then; the encoders may change it.
void WebPWriter::MarkStill(const FastDIB& frame, WebPSlot& slot) const {
    const ChangedArea& area = slot.area;
    slot.bgra.resize(4 * static_cast<std::size_t>(area.width) * static_cast<std::size_t>(area.height));
    std::uint8_t* to = slot.bgra.data();
    for (int y = area.y; y < area.y + area.height; ++y) {
        const std::uint8_t* a = frame.Row(y) + 3 * area.x;
        const std::uint8_t* b = previous_.Row(y) + 3 * area.x;
        for (int x = 0; x < 3 * area.width; x += 3, to += 4) {
            to[0] = a[x];
            to[1] = a[x + 1];
            to[2] = a[x + 2];
            to[3] = a[x] == b[x] && a[x + 1] == b[x + 1] && a[x + 2] == b[x + 2] ? 0 : 255;
        }
    }
}

// Only the area changed: the rest of previous is already the frame's.
void WebPWriter::Keep(const FastDIB& frame, const ChangedArea& area) {
    if (previous_.Width() != frame.Width() || previous_.Height() != frame.Height()) {
        previous_.CopyFrom(frame);
        return;
    }
    for (int y = area.y; y < area.y + area.height; ++y)
        std::memcpy(previous_.Row(y) + 3 * area.x, frame.Row(y) + 3 * area.x, 3 * static_cast<std::size_t>(area.width));
}

// On a worker thread: the frame's area encoded as a still WebP file, whose
// 12-byte RIFF head lands on the last 12 bytes of the ANMF chunk's head and is
// written over. Its chunks are the frame's data: VP8L (lossless), or VP8
// (lossy) after ALPH when the frame has transparent pixels, which also
// brings a VP8X chunk that an ANMF chunk does not take.
void WebPWriter::Encode(WebPSlot& slot) const {
    std::vector<std::uint8_t>& chunk = slot.chunk;
    chunk.assign(kAnmfHeadBytes - kRiffBytes, 0);
    slot.picture.writer = AppendToChunk;
    slot.picture.custom_ptr = &chunk;
    if (!WebPEncode(&config_, &slot.picture))
        throw Failure("encoding a frame", EncodingErrorText(slot.picture.error_code));
    const auto dataIs = [&](const char* tag) {
        return chunk.size() >= kAnmfHeadBytes + 8 && std::memcmp(chunk.data() + kAnmfHeadBytes, tag, 4) == 0;
    };
    if (dataIs("VP8X")) {
        const auto at = chunk.begin() + static_cast<std::ptrdiff_t>(kAnmfHeadBytes);
        chunk.erase(at, at + static_cast<std::ptrdiff_t>(kVp8xBytes));
    }
    if (std::memcmp(chunk.data() + 12, "RIFF", 4) != 0 || !(dataIs("VP8 ") || dataIs("VP8L") || dataIs("ALPH")))
        throw Failure("encoding a frame", "libwebp gave no frame data");
    std::uint8_t* head = chunk.data();
    std::memcpy(head, "ANMF", 4);
    PutLe(head + 4, chunk.size() - 8, 4);
    PutLe(head + 8, static_cast<std::uint64_t>(slot.area.x / 2), 3);
    PutLe(head + 11, static_cast<std::uint64_t>(slot.area.y / 2), 3);
    PutLe(head + 14, static_cast<std::uint64_t>(slot.area.width - 1), 3);
    PutLe(head + 17, static_cast<std::uint64_t>(slot.area.height - 1), 3);
    PutLe(head + 20, static_cast<std::uint64_t>(slot.duration), 3);
    head[23] = slot.blend ? 0 : kAnmfNoBlend;  // and not disposed: the next frame draws over it
    // Every chunk starts at an even offset; the size above leaves the
    // padding out.
    if (chunk.size() % 2 != 0) chunk.push_back(0);
}

void WebPWriter::Write(WebPSlot& slot) {
    if (bytes_ + slot.chunk.size() - 8 > kMaxRiffSize)
        throw AnimationError("Cannot write the WebP animation \"" + context_.path +
                             "\": it would be larger than the 4 GB a WebP file can hold. Choose a lower quality, "
                             "fewer frames or another format");
    context_.file.Write(slot.chunk);
    bytes_ += slot.chunk.size();
    // Given back rather than kept for the slot's next frame: grown as
    // libwebp wrote, it can hold twice the frame, and a slot waiting for its
    // frame would hold that for nothing.
    std::vector<std::uint8_t>().swap(slot.chunk);
    context_.frameWritten();
}

WebPWriter::WebPWriter(const EncoderContext& context) : context_(context) {
    const AnimationOptions& o = context.options;
    const int quality = context.quality;
    // As FFmpeg's WebP encoders set libwebp up: its defaults, the method,
    // and either lossless (where quality is how hard it tries: the default
    // 75) or lossy at the quality.
    //
    // Large lossless frames are the exception. libwebp's lossless encoder
    // takes about 190 MB for a 3840 x 2160 frame at methods 1 to 6, against
    // 140 MB at method 0 (which leaves out the search for repeats), and two
    // at once at 2560 x 1440 already take 400 MB in all. So frames of more
    // than 3 million pixels are encoded at method 0, one at a time: as fast
    // as two at once at method 2, within 400 MB at 3840 x 2160, for a file
    // up to a quarter larger.
    if (!WebPConfigInit(&config_)) throw Failure("opening the encoder", "libwebp does not match");
    oneAtATime_ = quality >= 100 && std::int64_t{o.size.width} * o.size.height > kLargeLosslessWebPPixels;
    config_.method = oneAtATime_ ? 0 : MethodOf(o.speed, quality >= 100);
    if (quality >= 100)
        config_.lossless = 1;
    else
        config_.quality = static_cast<float>(quality);
    // Lossy Small at libwebp's own noise shaping (50) is 0.003-0.015 dB
    // further from the frames than Balanced on grain and flat colours:
    // method 4 spends some of what it saves on what looks smooth rather than
    // on what measures close. Noise shaping 15 and three tenths more quality
    // make it closer than Balanced on every picture measured at the default
    // quality (0.005-1.1 dB) and still smaller (1.2-1.4 %, four flat colours
    // 0.3 % at 320 x 240 and 13 % at 1920 x 1080). Either alone leaves a few thousandths of a dB on
    // one picture or another; more quality makes flat colours' files larger
    // than Balanced's.
    if (!config_.lossless && o.speed == EncodingSpeed::Small) {
        config_.sns_strength = kSmallNoiseShaping;
        config_.quality += kSmallQualityStep;
    }
    if (!WebPValidateConfig(&config_)) throw Failure("opening the encoder", "invalid settings");

    std::array<std::uint8_t, kRiffBytes + kVp8xBytes + kAnimBytes> header{};
    std::uint8_t* h = header.data();
    std::memcpy(h, "RIFF", 4);  // the size follows at the end
    std::memcpy(h + 8, "WEBP", 4);
    std::uint8_t* vp8x = h + kRiffBytes;
    std::memcpy(vp8x, "VP8X", 4);
    PutLe(vp8x + 4, 10, 4);
    vp8x[8] = kVp8xAnimation;
    PutLe(vp8x + 12, static_cast<std::uint64_t>(o.size.width - 1), 3);
    PutLe(vp8x + 15, static_cast<std::uint64_t>(o.size.height - 1), 3);
    std::uint8_t* anim = vp8x + kVp8xBytes;
    std::memcpy(anim, "ANIM", 4);
    PutLe(anim + 4, 6, 4);
    PutLe(anim + 8, 0xFFFFFFFF, 4);  // background: opaque white, which players mostly ignore
    PutLe(anim + 12, static_cast<std::uint64_t>(o.loopCount), 2);
    context.file.Write(header);
    bytes_ = header.size();

    // A slot more than threads, so that a frame can be taken in while the
    // threads encode, and one waits to be written. A large lossless frame
    // takes a second or more to encode against a few hundredths to take in,
    // so it has a slot alone, and the next frame is made meanwhile.
    const int threads = oneAtATime_ ? std::min(1, QueueThreads(context_.options)) : QueueThreads(context_.options);
    const int slots = oneAtATime_ ? 1 : threads + 1;
    queue_ = std::make_unique<OrderedFrameQueue<WebPSlot>>(
        threads, slots, [this](WebPSlot& slot) { Encode(slot); }, [this](WebPSlot& slot) { Write(slot); });
}

void WebPWriter::Add(HeldFrame& held, int /*pass*/) {
    const FastDIB& frame = *held.picture;
    const int width = context_.options.size.width, height = context_.options.size.height;
    WebPSlot& slot = queue_->Next();
    slot.area = added_ == 0 ? ChangedArea{0, 0, width, height} : Changed(frame);
    slot.duration = std::clamp<std::int64_t>(Start(added_ + 1) - Start(added_), 1, 0xFFFFFF);
    slot.blend = added_ > 0 && MostlyStill(frame, slot.area);
    // Lossless works on ARGB, lossy on YUV (and alpha): taken in straight
    // from the rows.
    slot.picture.use_argb = config_.lossless;
    slot.picture.width = slot.area.width;
    slot.picture.height = slot.area.height;
    if (slot.blend) {
        MarkStill(frame, slot);
        alpha_ = true;
        if (!WebPPictureImportBGRA(&slot.picture, slot.bgra.data(), 4 * slot.area.width)) throw std::bad_alloc();
    } else if (!WebPPictureImportBGR(&slot.picture, frame.Row(slot.area.y) + 3 * slot.area.x, frame.RowBytes())) {
        throw std::bad_alloc();
    }
    Keep(frame, slot.area);
    queue_->Submit();
    ++added_;
}

void WebPWriter::Finish() {
    queue_->Drain();
    std::array<std::uint8_t, 4> size{};
    PutLe(size.data(), bytes_ - 8, 4);
    context_.file.WriteAt(size, 4);
    if (alpha_) {
        const std::array<std::uint8_t, 1> flags{kVp8xAnimation | kVp8xAlpha};
        context_.file.WriteAt(flags, kVp8xFlagsAt);
    }
}

}  // namespace

std::unique_ptr<AnimationEncoder> MakeWebPEncoder(const EncoderContext& context) {
    return std::make_unique<WebPWriter>(context);
}

}  // namespace ondulix
