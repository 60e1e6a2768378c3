// Animated PNG written chunk by chunk: every frame a whole picture, filtered
// row by row and deflated by libdeflate, several frames at once on the
// machine's cores and written in order. FFmpeg's APNG encoder deflates each
// frame several times over to try ways of blending it with the one before,
// which the frames of an animation that moves everywhere never repay.
#include <libdeflate.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/files/animation_encoder.h"
#include "app/files/av_helpers.h"
#include "app/files/byte_order.h"
#include "app/files/ordered_queue.h"
#include "effects/cores.h"

namespace ondulix {
namespace {

// How a row of PNG data is predicted before deflate (PNG's filter types).
enum class PngFilter : std::uint8_t { Sub = 1, Up = 2, Paeth = 4 };

// What an encoding speed costs an APNG: the row filter and libdeflate's
// compression level (1..12).
struct ApngEffort {
    PngFilter filter;
    int level;
};

// The speeds, measured on 60 frames of 1920 x 1080 with every effect on a
// photo, two cores (frames a second and the file against FFmpeg's APNG
// encoder at zlib level 1 with Paeth prediction, 3.0 frames a second and
// 149 MB): Fast, Sub prediction at libdeflate's level 1, 33 and 144 MB;
// Balanced, Paeth at level 6, 10 and 127 MB; Small, Paeth at level 12 (its
// slowest search), 1.2 and 115 MB. Paeth takes longer to predict than Sub
// and saves 5 % (Up gives 5 % more than Sub); over level 1, level 4 saves
// 4 % at 1.5 times the time, 6 saves 8 % at 2.5 times, 9 saves 12 % at 17.
ApngEffort EffortOf(EncodingSpeed speed) {
    switch (speed) {
        case EncodingSpeed::Fast:
            return {PngFilter::Sub, 1};
        case EncodingSpeed::Balanced:
            break;
        case EncodingSpeed::Small:
            return {PngFilter::Paeth, 12};
    }
    return {PngFilter::Paeth, 6};
}

// A chunk's CRC covers its type and data: the bytes after the length.
std::uint32_t ChunkCrc(const std::uint8_t* chunk, std::size_t dataBytes) {
    return static_cast<std::uint32_t>(libdeflate_crc32(0, chunk + 4, 4 + dataBytes));
}

// Fills in a chunk laid out as length, type, data (already there), CRC.
void SealChunk(std::uint8_t* chunk, const char* type, std::size_t dataBytes) {
    PutBe(chunk, dataBytes, 4);
    std::memcpy(chunk + 4, type, 4);
    PutBe(chunk + 8 + dataBytes, ChunkCrc(chunk, dataBytes), 4);
}

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::size_t kIhdrBytes = 12 + 13, kActlBytes = 12 + 8, kFctlBytes = 12 + 26;
// Where the acTL chunk starts: its frame count is only known at the end.
constexpr std::size_t kActlAt = sizeof kSignature + kIhdrBytes;

// One row of PNG data: the filter's type byte, then each byte of the row
// less its prediction from the bytes of the same channel to its left (a),
// above (b) and above-left (c), which are 0 beyond the picture.
void FilterRow(PngFilter filter, const std::uint8_t* row, const std::uint8_t* above, std::size_t n, std::uint8_t* out) {
    *out++ = static_cast<std::uint8_t>(filter);
    switch (filter) {
        case PngFilter::Sub:
            for (std::size_t i = 0; i < 3 && i < n; ++i) out[i] = row[i];
            for (std::size_t i = 3; i < n; ++i) out[i] = static_cast<std::uint8_t>(row[i] - row[i - 3]);
            return;
        case PngFilter::Up:
            for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(row[i] - above[i]);
            return;
        case PngFilter::Paeth:
            // Left of the first pixel, a and c are 0: the prediction is b.
            for (std::size_t i = 0; i < 3 && i < n; ++i) out[i] = static_cast<std::uint8_t>(row[i] - above[i]);
            for (std::size_t i = 3; i < n; ++i) {
                const int a = row[i - 3], b = above[i], c = above[i - 3];
                const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
                const int p = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
                out[i] = static_cast<std::uint8_t>(row[i] - p);
            }
            return;
    }
}

// A frame's slot: its rows filtered, then the chunks it is written as, and
// the compressor that made them (one each: a compressor is not shared
// between threads).
struct ApngSlot {
    ~ApngSlot() { libdeflate_free_compressor(compressor); }
    std::int64_t index = 0;
    std::vector<std::uint8_t> filtered;
    // Made without zeroing: only the pages deflate fills become resident.
    std::unique_ptr<std::uint8_t[]> chunks;
    std::size_t chunkCapacity = 0, chunkBytes = 0;
    libdeflate_compressor* compressor = nullptr;
};

class ApngWriter final : public AnimationEncoder {
public:
    explicit ApngWriter(const EncoderContext& context);
    ~ApngWriter() override { Abandon(); }

    void Add(HeldFrame& held, int pass) override;
    // Writes every frame still in hand and the end of the file, and puts the
    // number of frames into its header.
    void Finish() override;
    void Abandon() override { queue_.reset(); }

private:
    void Deflate(ApngSlot& slot) const;

    EncoderContext context_;
    ApngEffort effort_;
    std::uint16_t delayNum_ = 1, delayDen_ = 1;
    std::int64_t added_ = 0;
    std::vector<std::uint8_t> rgb_, above_;  // the row being filtered and the one above it, as RGB
    std::unique_ptr<OrderedFrameQueue<ApngSlot>> queue_;
};

// On a worker thread: the frame's fcTL chunk, then its data as IDAT (the
// first frame, which is also the picture that programs without animation
// show) or fdAT, each with its CRC. fcTL and fdAT share one run of sequence
// numbers from 0: frame k's fcTL has 2k - 1 and its fdAT 2k, the first
// frame's fcTL 0.
void ApngWriter::Deflate(ApngSlot& slot) const {
    if (slot.compressor == nullptr) {
        slot.compressor = libdeflate_alloc_compressor(effort_.level);
        if (slot.compressor == nullptr) throw std::bad_alloc();
    }
    const bool first = slot.index == 0;
    const std::size_t head = kFctlBytes + 8 + (first ? 0 : 4);
    const std::size_t bound = libdeflate_zlib_compress_bound(slot.compressor, slot.filtered.size());
    if (slot.chunkCapacity < head + bound + 4) {
        slot.chunks = std::make_unique_for_overwrite<std::uint8_t[]>(head + bound + 4);
        slot.chunkCapacity = head + bound + 4;
    }
    const std::size_t deflated = libdeflate_zlib_compress(slot.compressor, slot.filtered.data(), slot.filtered.size(),
                                                          slot.chunks.get() + head, bound);
    // A chunk holds at most 2^31 - 1 bytes; no picture FFmpeg's size limit
    // lets through deflates to more.
    if (deflated == 0 || deflated + 4 > 0x7FFFFFFF)
        throw AnimationError("Cannot write the APNG animation \"" + context_.path + "\": deflate failed");

    std::uint8_t* fctl = slot.chunks.get();
    const auto sequence = static_cast<std::uint32_t>(first ? 0 : 2 * slot.index - 1);
    PutBe(fctl + 8, sequence, 4);
    PutBe(fctl + 12, static_cast<std::uint32_t>(context_.options.size.width), 4);
    PutBe(fctl + 16, static_cast<std::uint32_t>(context_.options.size.height), 4);
    PutBe(fctl + 20, 0, 4);  // x offset
    PutBe(fctl + 24, 0, 4);  // y offset
    PutBe(fctl + 28, delayNum_, 2);
    PutBe(fctl + 30, delayDen_, 2);
    fctl[32] = 0;  // dispose: none
    fctl[33] = 0;  // blend: source, the frame replaces what was there
    SealChunk(fctl, "fcTL", 26);

    std::uint8_t* data = fctl + kFctlBytes;
    if (first) {
        SealChunk(data, "IDAT", deflated);
    } else {
        PutBe(data + 8, sequence + 1, 4);
        SealChunk(data, "fdAT", 4 + deflated);
    }
    slot.chunkBytes = head + deflated + 4;
}

ApngWriter::ApngWriter(const EncoderContext& context) : context_(context), effort_(EffortOf(context.options.speed)) {
    const AnimationOptions& o = context.options;
    // Each frame lasts den / num seconds, as a fraction of 16-bit terms
    // (rates such as 30000/1001 and 2997/100 fit exactly).
    int num = 0, den = 0;
    av_reduce(&num, &den, o.rate.den, o.rate.num, 65535);
    delayNum_ = static_cast<std::uint16_t>(std::max(num, 1));
    delayDen_ = static_cast<std::uint16_t>(std::max(den, 1));

    std::array<std::uint8_t, sizeof kSignature + kIhdrBytes + kActlBytes> header{};
    std::memcpy(header.data(), kSignature, sizeof kSignature);
    std::uint8_t* ihdr = header.data() + sizeof kSignature;
    PutBe(ihdr + 8, static_cast<std::uint32_t>(o.size.width), 4);
    PutBe(ihdr + 12, static_cast<std::uint32_t>(o.size.height), 4);
    ihdr[16] = 8;  // bits a channel
    ihdr[17] = 2;  // RGB
    SealChunk(ihdr, "IHDR", 13);
    std::uint8_t* actl = header.data() + kActlAt;
    PutBe(actl + 8, 0, 4);  // frames: set at the end
    PutBe(actl + 12, static_cast<std::uint32_t>(o.loopCount), 4);
    SealChunk(actl, "acTL", 8);
    context.file.Write(header);

    const std::size_t rowBytes = 3 * static_cast<std::size_t>(o.size.width);
    rgb_.resize(rowBytes);
    above_.resize(rowBytes);
    const int threads = CoreCount();
    queue_ = std::make_unique<OrderedFrameQueue<ApngSlot>>(
        threads, threads + 1, [this](ApngSlot& slot) { Deflate(slot); },
        [this](ApngSlot& slot) {
            context_.file.Write({slot.chunks.get(), slot.chunkBytes});
            context_.frameWritten();
        });
}

// The frame filtered here, deflated on a worker.
void ApngWriter::Add(HeldFrame& held, int /*pass*/) {
    const FastDIB& frame = *held.picture;
    ApngSlot& slot = queue_->Next();
    slot.index = added_;
    const std::size_t rowBytes = rgb_.size();
    const int height = context_.options.size.height;
    slot.filtered.resize((rowBytes + 1) * static_cast<std::size_t>(height));
    std::fill(above_.begin(), above_.end(), std::uint8_t{0});
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* bgr = frame.Row(y);
        std::uint8_t* rgb = rgb_.data();
        for (std::size_t i = 0; i < rowBytes; i += 3) {
            rgb[i] = bgr[i + 2];
            rgb[i + 1] = bgr[i + 1];
            rgb[i + 2] = bgr[i];
        }
        FilterRow(effort_.filter, rgb, above_.data(), rowBytes,
                  slot.filtered.data() + (rowBytes + 1) * static_cast<std::size_t>(y));
        std::swap(rgb_, above_);
    }
    queue_->Submit();
    ++added_;
}

void ApngWriter::Finish() {
    queue_->Drain();
    std::array<std::uint8_t, 12> end{};
    SealChunk(end.data(), "IEND", 0);
    context_.file.Write(end);

    std::array<std::uint8_t, kActlBytes> actl{};
    PutBe(actl.data() + 8, static_cast<std::uint32_t>(added_), 4);
    PutBe(actl.data() + 12, static_cast<std::uint32_t>(context_.options.loopCount), 4);
    SealChunk(actl.data(), "acTL", 8);
    context_.file.WriteAt(actl, kActlAt);
}

}  // namespace

std::unique_ptr<AnimationEncoder> MakeApngEncoder(const EncoderContext& context) {
    return std::make_unique<ApngWriter>(context);
}

}  // namespace ondulix
