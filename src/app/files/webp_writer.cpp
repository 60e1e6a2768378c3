#include "app/files/webp_writer.h"

extern "C" {
#include <libavutil/mathematics.h>
}

#include <unistd.h>
#include <webp/encode.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <span>
#include <vector>

#include "app/files/frame_workers.h"
#include "effects/cores.h"

namespace ondulix {
namespace {

void PutLe(std::uint8_t* to, std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) to[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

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

// Above this many pixels (2560 x 1440 and up, not 2048 x 1152) a lossless
// frame is encoded at the fastest method, one at a time, to keep the memory
// down.
constexpr std::int64_t kLargeLosslessPixels = 3'000'000;

int MethodOf(EncodingSpeed speed) {
    switch (speed) {
        case EncodingSpeed::Fast:
            return 0;
        case EncodingSpeed::Balanced:
            break;
        case EncodingSpeed::Small:
            return 4;
    }
    return 2;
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

// The part of the canvas a frame covers. ANMF chunks place frames at even
// offsets only.
struct Area {
    int x = 0, y = 0, width = 0, height = 0;
};

// A frame's slot: the part of it that changed, as libwebp takes it, and then
// its ANMF chunk.
struct WebPSlot {
    WebPSlot() {
        if (!WebPPictureInit(&picture)) throw AnimationError("This libwebp is not the one the program was built for");
    }
    ~WebPSlot() { WebPPictureFree(&picture); }
    WebPSlot(const WebPSlot&) = delete;
    WebPSlot& operator=(const WebPSlot&) = delete;

    Area area;
    std::int64_t duration = 0;  // milliseconds
    // Whether the pixels that stayed as they were are left transparent, for
    // the ones of the frame before to show through.
    bool blend = false;
    std::vector<std::uint8_t> bgra;  // the area with those pixels marked
    WebPPicture picture{};
    std::vector<std::uint8_t> chunk;
};

}  // namespace

struct WebPWriter::Frames {
    AtomicFileWriter& file;
    std::string path;
    Settings settings;
    WebPConfig config{};
    std::int64_t added = 0, written = 0;
    std::uint64_t bytes = 0;  // written to the file so far
    FastDIB previous;         // the last frame given, to see what the next one changes
    bool alpha = false;       // a frame has transparent pixels
    bool oneAtATime = false;  // large lossless frames: one encoded at a time, at method 0
    std::unique_ptr<WebPSlot[]> slots;
    std::unique_ptr<FrameWorkers> workers;  // after the slots: stops before they go

    Frames(AtomicFileWriter& f, std::string p, const Settings& s) : file(f), path(std::move(p)), settings(s) {}
    ~Frames() { workers.reset(); }

    AnimationError Failure(const std::string& what, const std::string& why) const {
        return AnimationError("Cannot write the WebP animation \"" + path + "\": " + what + " failed (" + why + ")");
    }
    // When frame i starts, in whole milliseconds: i / rate rounded down once,
    // so that the durations add up to the exact time however many there are.
    std::int64_t Start(std::int64_t i) const {
        return av_rescale_rnd(i * 1000, settings.rate.den, settings.rate.num, AV_ROUND_DOWN);
    }
    Area Changed(const FastDIB& frame) const;
    bool MostlyStill(const FastDIB& frame, const Area& area) const;
    void MarkStill(const FastDIB& frame, WebPSlot& slot) const;
    void Keep(const FastDIB& frame, const Area& area);
    void Encode(WebPSlot& slot) const;
    void WriteOldest();
};

// The smallest area at even offsets that holds every pixel that differs
// from the frame before; a frame the same as the one before still needs a
// pixel.
Area WebPWriter::Frames::Changed(const FastDIB& frame) const {
    const int w = settings.width, h = settings.height;
    const auto rowBytes = static_cast<std::size_t>(w) * 3;
    const auto same = [&](int y) { return std::memcmp(frame.Row(y), previous.Row(y), rowBytes) == 0; };
    int top = 0;
    while (top < h && same(top)) ++top;
    if (top == h) return {0, 0, 1, 1};
    int bottom = h;
    while (same(bottom - 1)) --bottom;
    int left = w, right = 0;
    for (int y = top; y < bottom; ++y) {
        const std::uint8_t* a = frame.Row(y);
        const std::uint8_t* b = previous.Row(y);
        const auto samePixel = [&](int x) {
            return a[3 * x] == b[3 * x] && a[3 * x + 1] == b[3 * x + 1] && a[3 * x + 2] == b[3 * x + 2];
        };
        int x = 0;
        while (x < left && samePixel(x)) ++x;
        left = std::min(left, x);
        int end = w;
        while (end > right && samePixel(end - 1)) --end;
        right = std::max(right, end);
    }
    left &= ~1;
    top &= ~1;
    return {left, top, right - left, bottom - top};
}

// Whether enough of the area stayed as it was to be worth leaving
// transparent, judged by every eighth row: an eighth of its pixels. Within a
// moving part of the picture hardly a pixel stays; an area that spans two
// moving parts far apart may be mostly still between them. The encoders
// spend next to nothing on transparent blocks (lossy) and pixels (lossless),
// and the alpha costs little.
bool WebPWriter::Frames::MostlyStill(const FastDIB& frame, const Area& area) const {
    std::int64_t still = 0, seen = 0;
    for (int y = area.y; y < area.y + area.height; y += 8) {
        const std::uint8_t* a = frame.Row(y) + 3 * area.x;
        const std::uint8_t* b = previous.Row(y) + 3 * area.x;
        for (int x = 0; x < 3 * area.width; x += 3)
            still += a[x] == b[x] && a[x + 1] == b[x + 1] && a[x + 2] == b[x + 2];
        seen += area.width;
    }
    return still * 8 >= seen;
}

// The area as BGRA, each pixel that stayed as it was transparent. Its colour
// does not matter then; the encoders may change it.
void WebPWriter::Frames::MarkStill(const FastDIB& frame, WebPSlot& slot) const {
    const Area& area = slot.area;
    slot.bgra.resize(4 * static_cast<std::size_t>(area.width) * static_cast<std::size_t>(area.height));
    std::uint8_t* to = slot.bgra.data();
    for (int y = area.y; y < area.y + area.height; ++y) {
        const std::uint8_t* a = frame.Row(y) + 3 * area.x;
        const std::uint8_t* b = previous.Row(y) + 3 * area.x;
        for (int x = 0; x < 3 * area.width; x += 3, to += 4) {
            to[0] = a[x];
            to[1] = a[x + 1];
            to[2] = a[x + 2];
            to[3] = a[x] == b[x] && a[x + 1] == b[x + 1] && a[x + 2] == b[x + 2] ? 0 : 255;
        }
    }
}

// Only the area changed: the rest of previous is already the frame's.
void WebPWriter::Frames::Keep(const FastDIB& frame, const Area& area) {
    if (previous.Width() != frame.Width() || previous.Height() != frame.Height()) {
        previous.CopyFrom(frame);
        return;
    }
    for (int y = area.y; y < area.y + area.height; ++y)
        std::memcpy(previous.Row(y) + 3 * area.x, frame.Row(y) + 3 * area.x, 3 * static_cast<std::size_t>(area.width));
}

// On a worker thread: the frame's area encoded as a still WebP file, whose
// 12-byte RIFF head lands on the last 12 bytes of the ANMF chunk's head and is
// written over. Its chunks are the frame's data: VP8L (lossless), or VP8
// (lossy) after ALPH when the frame has transparent pixels, which also
// brings a VP8X chunk that an ANMF chunk does not take.
void WebPWriter::Frames::Encode(WebPSlot& slot) const {
    std::vector<std::uint8_t>& chunk = slot.chunk;
    chunk.assign(kAnmfHeadBytes - kRiffBytes, 0);
    slot.picture.writer = AppendToChunk;
    slot.picture.custom_ptr = &chunk;
    if (!WebPEncode(&config, &slot.picture))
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

void WebPWriter::Frames::WriteOldest() {
    WebPSlot& slot = slots[static_cast<std::size_t>(*workers->Oldest(true))];
    if (bytes + slot.chunk.size() - 8 > kMaxRiffSize)
        throw AnimationError("Cannot write the WebP animation \"" + path +
                             "\": it would be larger than the 4 GB a WebP file can hold. Choose a lower quality, "
                             "fewer frames or another format");
    file.Write(slot.chunk);
    bytes += slot.chunk.size();
    // Given back rather than kept for the slot's next frame: grown as
    // libwebp wrote, it can hold twice the frame, and a slot waiting for its
    // frame would hold that for nothing.
    std::vector<std::uint8_t>().swap(slot.chunk);
    workers->Release();
    ++written;
}

WebPWriter::WebPWriter(AtomicFileWriter& file, std::string path, const Settings& settings)
    : frames_(std::make_unique<Frames>(file, std::move(path), settings)) {
    Frames& f = *frames_;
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
    if (!WebPConfigInit(&f.config)) throw f.Failure("opening the encoder", "libwebp does not match");
    f.oneAtATime = settings.quality >= 100 && std::int64_t{settings.width} * settings.height > kLargeLosslessPixels;
    f.config.method = f.oneAtATime ? 0 : MethodOf(settings.speed);
    if (settings.quality >= 100)
        f.config.lossless = 1;
    else
        f.config.quality = static_cast<float>(settings.quality);
    if (!WebPValidateConfig(&f.config)) throw f.Failure("opening the encoder", "invalid settings");

    std::array<std::uint8_t, kRiffBytes + kVp8xBytes + kAnimBytes> header{};
    std::uint8_t* h = header.data();
    std::memcpy(h, "RIFF", 4);  // the size follows at the end
    std::memcpy(h + 8, "WEBP", 4);
    std::uint8_t* vp8x = h + kRiffBytes;
    std::memcpy(vp8x, "VP8X", 4);
    PutLe(vp8x + 4, 10, 4);
    vp8x[8] = kVp8xAnimation;
    PutLe(vp8x + 12, static_cast<std::uint64_t>(settings.width - 1), 3);
    PutLe(vp8x + 15, static_cast<std::uint64_t>(settings.height - 1), 3);
    std::uint8_t* anim = vp8x + kVp8xBytes;
    std::memcpy(anim, "ANIM", 4);
    PutLe(anim + 4, 6, 4);
    PutLe(anim + 8, 0xFFFFFFFF, 4);  // background: opaque white, which players mostly ignore
    PutLe(anim + 12, static_cast<std::uint64_t>(settings.plays), 2);
    file.Write(header);
    f.bytes = header.size();

    // A slot more than threads, so that a frame can be taken in while the
    // threads encode, and one waits to be written. A large lossless frame
    // takes a second or more to encode against a few hundredths to take in,
    // so it has a slot alone, and the next frame is made meanwhile.
    const int threads = f.oneAtATime ? 1 : CoreCount();
    const int slots = f.oneAtATime ? 1 : threads + 1;
    f.slots = std::make_unique<WebPSlot[]>(static_cast<std::size_t>(slots));
    f.workers = std::make_unique<FrameWorkers>(threads, slots,
                                               [&f](int slot) { f.Encode(f.slots[static_cast<std::size_t>(slot)]); });
}

WebPWriter::~WebPWriter() = default;

bool WebPWriter::NeedsNoFramesAhead() const { return frames_->oneAtATime; }

void WebPWriter::Add(const FastDIB& frame) {
    Frames& f = *frames_;
    while (f.workers->Full()) f.WriteOldest();
    WebPSlot& slot = f.slots[static_cast<std::size_t>(f.workers->FreeSlot())];
    slot.area = f.added == 0 ? Area{0, 0, f.settings.width, f.settings.height} : f.Changed(frame);
    slot.duration = std::clamp<std::int64_t>(f.Start(f.added + 1) - f.Start(f.added), 1, 0xFFFFFF);
    slot.blend = f.added > 0 && f.MostlyStill(frame, slot.area);
    // Lossless works on ARGB, lossy on YUV (and alpha): taken in straight
    // from the rows.
    slot.picture.use_argb = f.config.lossless;
    slot.picture.width = slot.area.width;
    slot.picture.height = slot.area.height;
    if (slot.blend) {
        f.MarkStill(frame, slot);
        f.alpha = true;
        if (!WebPPictureImportBGRA(&slot.picture, slot.bgra.data(), 4 * slot.area.width)) throw std::bad_alloc();
    } else if (!WebPPictureImportBGR(&slot.picture, frame.Row(slot.area.y) + 3 * slot.area.x, frame.RowBytes())) {
        throw std::bad_alloc();
    }
    f.Keep(frame, slot.area);
    f.workers->Submit(static_cast<int>(&slot - f.slots.get()));
    ++f.added;
    // Frames done meanwhile go to the file now rather than waiting.
    while (f.workers->Oldest(false)) f.WriteOldest();
}

void WebPWriter::Finish() {
    Frames& f = *frames_;
    while (f.written < f.added) f.WriteOldest();
    const auto patch = [&f](std::span<const std::uint8_t> bytes, off_t at) {
        if (::pwrite(f.file.Fd(), bytes.data(), bytes.size(), at) != static_cast<ssize_t>(bytes.size()))
            throw AtomicWriteError(f.path, errno != 0 ? errno : EIO);
    };
    std::array<std::uint8_t, 4> size{};
    PutLe(size.data(), f.bytes - 8, 4);
    patch(size, 4);
    if (f.alpha) {
        const std::array<std::uint8_t, 1> flags{kVp8xAnimation | kVp8xAlpha};
        patch(flags, static_cast<off_t>(kVp8xFlagsAt));
    }
}

}  // namespace ondulix
