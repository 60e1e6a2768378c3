// Animated PNG written chunk by chunk: every frame filtered row by row and
// deflated by libdeflate, several frames at once on the machine's cores and
// written in order.
//
// A frame after the first covers only the rectangle that changed since the
// frame before (a motion mask keeps much of the picture still) and is drawn
// over the canvas, never disposed. When the first two frames show that the
// rectangle keeps many pixels as they were, and that the second deflates
// smaller with them transparent, the file is RGBA rather than RGB, and each
// frame is deflated twice: as it is, and with the pixels that stayed made
// transparent and blended over the frame before; the smaller is kept. An
// animation that moves everywhere stays RGB and is deflated once a frame,
// which is where FFmpeg's encoder spends its time for nothing.
#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "app/files/animation_encoder.h"
#include "app/files/av_helpers.h"
#include "app/files/byte_order.h"
#include "app/files/changed_area.h"
#include "app/files/ordered_queue.h"
#include "effects/cores.h"

namespace ondulix {
namespace {

// How a row of PNG data is predicted before deflate (PNG's filter types).
enum class PngFilter : std::uint8_t { None = 0, Sub = 1, Up = 2, Average = 3, Paeth = 4 };

// How a frame's rows are filtered: one filter for every row, or (nothing)
// each row the filter whose bytes take the fewest bits.
using RowFilters = std::optional<PngFilter>;

// What an encoding speed costs an APNG: the rows' filters, or a choice of
// them made frame by frame, and libdeflate's compression level (1..12).
struct ApngEffort {
    bool choose;         // a frame's filters chosen by a trial
    RowFilters filters;  // without a trial
    int level;
    int repetitiveLevel;  // for a frame the trial finds repetitive
};

// The speeds, measured on a grainy photo, a smooth picture and four flat
// colours at 320 x 240 and 1920 x 1080 on two cores. Fast: Sub prediction
// at libdeflate's level 1. Balanced: each frame's filters chosen, level 6
// (8 for a repetitive frame): smaller than Fast on every picture. Small:
// each frame's filters chosen, level 10, the first of libdeflate's
// near-optimal searches (11 for a repetitive frame): smaller again on every
// picture, in two to ten times the time (the most on flat colours, where
// Balanced is quickest).
// No one way of filtering suits every picture: choosing each row's filter
// by its bits does best on smooth pictures, but flat colours deflate 3-4 %
// smaller with Up or Paeth on every row (deflate then finds the rows above
// repeated), and grain 1-4 % smaller with no filter at all. So each frame
// tries the four on a sample of its rows at libdeflate's quickest level and
// takes the smallest.
// A frame whose sample deflates to less than an eighth (flat colours, what
// a motion mask keeps still) is repetitive: there libdeflate's deeper
// searches cost little and find much longer matches, levels 8 and 9 giving
// 6-8 % less than 6, 11 about 8 % less than 10 (whose near-optimal parse
// finds no more there than 9). On smooth pictures level 7 already takes
// twice level 6's time for 2-3 %, and on grain levels 2 to 9 give the same
// bytes. Level 12 gives flat colours a tenth less again than 11 but takes
// two to three times as long.
ApngEffort EffortOf(EncodingSpeed speed) {
    switch (speed) {
        case EncodingSpeed::Fast:
            return {false, PngFilter::Sub, 1, 1};
        case EncodingSpeed::Balanced:
            break;
        case EncodingSpeed::Small:
            return {true, std::nullopt, 10, 11};
    }
    return {true, std::nullopt, 6, 8};
}

// A sample that deflates at level 1 to less than 1 / kRepetitive of its bytes.
constexpr std::size_t kRepetitive = 8;

// The ways of filtering a frame tried: each row's own, then the single
// filters that suit flat colours and grain.
constexpr std::array<RowFilters, 4> kTriedFilters = {std::nullopt, PngFilter::Up, PngFilter::Paeth,
                                                     PngFilter::None};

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

// One row of PNG data of Bytes bytes a pixel: the filter's type byte, then
// each byte of the row less its prediction from the bytes of the same
// channel to its left (a), above (b) and above-left (c), which are 0 beyond
// the picture.
template <std::size_t Bytes>
void FilterRow(PngFilter filter, const std::uint8_t* row, const std::uint8_t* above, std::size_t n, std::uint8_t* out) {
    *out++ = static_cast<std::uint8_t>(filter);
    switch (filter) {
        case PngFilter::None:
            std::memcpy(out, row, n);
            return;
        case PngFilter::Sub:
            for (std::size_t i = 0; i < Bytes && i < n; ++i) out[i] = row[i];
            for (std::size_t i = Bytes; i < n; ++i) out[i] = static_cast<std::uint8_t>(row[i] - row[i - Bytes]);
            return;
        case PngFilter::Up:
            for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(row[i] - above[i]);
            return;
        case PngFilter::Average:
            for (std::size_t i = 0; i < Bytes && i < n; ++i) out[i] = static_cast<std::uint8_t>(row[i] - (above[i] >> 1));
            for (std::size_t i = Bytes; i < n; ++i)
                out[i] = static_cast<std::uint8_t>(row[i] - ((row[i - Bytes] + above[i]) >> 1));
            return;
        case PngFilter::Paeth:
            // Left of the first pixel, a and c are 0: the prediction is b.
            for (std::size_t i = 0; i < Bytes && i < n; ++i) out[i] = static_cast<std::uint8_t>(row[i] - above[i]);
            for (std::size_t i = Bytes; i < n; ++i) {
                const int a = row[i - Bytes], b = above[i], c = above[i - Bytes];
                const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
                const int p = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
                out[i] = static_cast<std::uint8_t>(row[i] - p);
            }
            return;
    }
}

// The bits a filtered row would take coded by its own byte frequencies: how
// well the row will deflate, guessed closely enough to choose its filter.
// libpng and FFmpeg's encoder choose by the smallest sum of the bytes taken
// as signed, which does about as well on smooth pictures and flat colours
// but on grain gives files about 8 % larger: there deflate finds few
// repeats and the Huffman code is what counts.
double FilteredBits(const std::uint8_t* out, std::size_t n) {
    std::array<std::uint32_t, 256> counts{};
    for (std::size_t i = 0; i < n; ++i) ++counts[out[i]];
    double bits = 0;
    const double total = static_cast<double>(n);
    for (const std::uint32_t c : counts)
        if (c != 0) bits -= c * std::log2(c / total);
    return bits;
}

// The row filtered by each of PNG's five filters in turn; the one of the
// fewest bits is left in out. trial is scratch of n + 1 bytes.
template <std::size_t Bytes>
void FilterRowMixed(const std::uint8_t* row, const std::uint8_t* above, std::size_t n, std::uint8_t* out,
                    std::uint8_t* trial) {
    FilterRow<Bytes>(PngFilter::None, row, above, n, out);
    double best = FilteredBits(out + 1, n);
    for (const PngFilter f : {PngFilter::Sub, PngFilter::Up, PngFilter::Average, PngFilter::Paeth}) {
        FilterRow<Bytes>(f, row, above, n, trial);
        const double bits = FilteredBits(trial + 1, n);
        if (bits < best) {
            best = bits;
            std::memcpy(out, trial, n + 1);
        }
    }
}

// A row filtered as how says; trial is scratch of n + 1 bytes.
template <std::size_t Bytes>
void FilterRowAs(RowFilters how, const std::uint8_t* row, const std::uint8_t* above, std::size_t n, std::uint8_t* out,
                 std::uint8_t* trial) {
    if (how)
        FilterRow<Bytes>(*how, row, above, n, out);
    else
        FilterRowMixed<Bytes>(row, above, n, out, trial);
}

// The sample of a frame's rows the filters are tried on: bands of kBand rows
// (each with the row above it) spread evenly, one band in kEveryBand or
// kBands bands in all, whichever is fewer rows; a frame of few rows is tried
// whole. Enough to tell flat colours, smooth pictures and grain apart, for
// an eighth of a 320 x 240 frame's rows and a seventeenth of a 1080p one's.
constexpr int kBand = 8, kEveryBand = 8, kBands = 8;

// How the pixels of the file are stored, decided once the first two frames
// are in (the header, and with it the first frame, waits until then).
enum class ApngPixels { Undecided, Rgb, Rgba };

// The share of the area's pixels that are the same in now as in before.
double StillShare(const FastDIB& now, const FastDIB& before, const ChangedArea& area) {
    const StillCount count = CountStill<3>(
        area, [&](int y) { return now.Row(y); }, [&](int y) { return before.Row(y); });
    return count.seen == 0 ? 0.0 : static_cast<double>(count.still) / static_cast<double>(count.seen);
}

// Whether to store RGBA: when at least a quarter of the rectangle that
// changed from the first frame to the second stayed as it was, and the
// second frame's sample deflates smaller with those pixels transparent than
// as RGB. Transparent pixels deflate to next to nothing, and the alpha of
// the others costs a few per cent: a frame whose rectangle moves everywhere
// is then deflated as it is, and the choice costs it only that. Where what
// stayed is flat colour, which deflates to little anyway, the alpha costs
// more than the transparency saves (8-11 %), and the file stays RGB.
constexpr double kRgbaStillShare = 0.25;

// A frame's slot: the rectangle it covers, its rows filtered (and, when it
// is worth trying, filtered again with the pixels that stayed transparent),
// and the compression level each is to get, then the chunks it is written
// as, and the compressors that made them (one each for either level: a
// compressor is not shared between threads).
struct ApngSlot {
    ~ApngSlot() {
        libdeflate_free_compressor(compressor);
        libdeflate_free_compressor(repetitiveCompressor);
    }
    std::int64_t index = 0;
    ChangedArea area;
    std::vector<std::uint8_t> filtered, filteredOver;  // filteredOver empty: not tried
    int level = 0, levelOver = 0;
    // Made without zeroing: only the pages deflate fills become resident.
    std::unique_ptr<std::uint8_t[]> chunks, over;
    std::size_t chunkCapacity = 0, overCapacity = 0, chunkBytes = 0;
    libdeflate_compressor* compressor = nullptr;            // at the speed's level
    libdeflate_compressor* repetitiveCompressor = nullptr;  // at its level for repetitive frames
};

class ApngWriter final : public AnimationEncoder {
public:
    explicit ApngWriter(const EncoderContext& context);
    ~ApngWriter() override {
        Abandon();
        libdeflate_free_compressor(trialCompressor_);
    }

    void Add(HeldFrame& held, int pass) override;
    // Writes every frame still in hand and the end of the file, and puts the
    // number of frames into its header.
    void Finish() override;
    void Abandon() override { queue_.reset(); }

private:
    void WriteHeader();
    // Hands frame (the whole of it for the first frame, else the area that
    // changed from previous_) to the workers.
    void Submit(const FastDIB& frame, const ChangedArea& area, std::int64_t index);
    // Row y of the area of frame as RGB(A) at to; with over, each pixel the
    // same as in previous_ is transparent black.
    template <std::size_t Bytes>
    void PixelRow(const FastDIB& frame, const ChangedArea& area, bool over, int y, std::uint8_t* to) const;
    // The way of filtering the area that deflates its sample smallest, and
    // the sample's bytes, filtered and deflated that way.
    struct FilterTrial {
        RowFilters filters;
        std::size_t filtered = 0, deflated = 0;
    };
    template <std::size_t Bytes>
    FilterTrial ChooseFilters(const FastDIB& frame, const ChangedArea& area, bool over);
    // The area filtered into out; the compression level it is to get.
    template <std::size_t Bytes>
    int FilterArea(const FastDIB& frame, const ChangedArea& area, bool over, std::vector<std::uint8_t>& out);
    void Deflate(ApngSlot& slot) const;
    // The slot's compressor for level, made when first needed.
    libdeflate_compressor* CompressorFor(ApngSlot& slot, int level) const;

    EncoderContext context_;
    ApngEffort effort_;
    ApngPixels pixels_ = ApngPixels::Undecided;
    std::uint16_t delayNum_ = 1, delayDen_ = 1;
    std::int64_t added_ = 0;
    FastDIB previous_;                  // the last frame given, to see what the next one changes
    std::vector<std::uint8_t> row_, above_;  // the row being filtered and the one above it, as RGB(A)
    std::vector<std::uint8_t> trial_;        // a row filtered another way, to compare
    // The sample's rows as RGB(A), each band after the row above it; the
    // sample filtered; the sample deflated by trialCompressor_.
    std::vector<std::uint8_t> sample_, sampleFiltered_, sampleDeflated_;
    libdeflate_compressor* trialCompressor_ = nullptr;
    std::unique_ptr<OrderedFrameQueue<ApngSlot>> queue_;
};

// Deflates data into to (grown to the bound when short); the deflated size.
std::size_t DeflateInto(libdeflate_compressor* compressor, const std::vector<std::uint8_t>& data, std::size_t head,
                        std::unique_ptr<std::uint8_t[]>& to, std::size_t& capacity) {
    const std::size_t bound = libdeflate_zlib_compress_bound(compressor, data.size());
    if (capacity < head + bound + 4) {
        to = std::make_unique_for_overwrite<std::uint8_t[]>(head + bound + 4);
        capacity = head + bound + 4;
    }
    return libdeflate_zlib_compress(compressor, data.data(), data.size(), to.get() + head, bound);
}

// On a worker thread: the frame's fcTL chunk, then its data as IDAT (the
// first frame, which is also the picture that programs without animation
// show) or fdAT, each with its CRC. fcTL and fdAT share one run of sequence
// numbers from 0: frame k's fcTL has 2k - 1 and its fdAT 2k, the first
// frame's fcTL 0.
libdeflate_compressor* ApngWriter::CompressorFor(ApngSlot& slot, int level) const {
    libdeflate_compressor*& c = level == effort_.level ? slot.compressor : slot.repetitiveCompressor;
    if (c == nullptr) {
        c = libdeflate_alloc_compressor(level);
        if (c == nullptr) throw std::bad_alloc();
    }
    return c;
}

void ApngWriter::Deflate(ApngSlot& slot) const {
    const bool first = slot.index == 0;
    const std::size_t head = kFctlBytes + 8 + (first ? 0 : 4);
    std::size_t deflated =
        DeflateInto(CompressorFor(slot, slot.level), slot.filtered, head, slot.chunks, slot.chunkCapacity);
    bool blendOver = false;
    if (!slot.filteredOver.empty()) {
        const std::size_t over =
            DeflateInto(CompressorFor(slot, slot.levelOver), slot.filteredOver, head, slot.over, slot.overCapacity);
        if (over != 0 && (deflated == 0 || over < deflated)) {
            std::swap(slot.chunks, slot.over);
            std::swap(slot.chunkCapacity, slot.overCapacity);
            deflated = over;
            blendOver = true;
        }
    }
    // A chunk holds at most 2^31 - 1 bytes; no picture FFmpeg's size limit
    // lets through deflates to more.
    if (deflated == 0 || deflated + 4 > 0x7FFFFFFF)
        throw AnimationError("Cannot write the APNG animation \"" + context_.path + "\": deflate failed");

    std::uint8_t* fctl = slot.chunks.get();
    const auto sequence = static_cast<std::uint32_t>(first ? 0 : 2 * slot.index - 1);
    PutBe(fctl + 8, sequence, 4);
    PutBe(fctl + 12, static_cast<std::uint32_t>(slot.area.width), 4);
    PutBe(fctl + 16, static_cast<std::uint32_t>(slot.area.height), 4);
    PutBe(fctl + 20, static_cast<std::uint32_t>(slot.area.x), 4);
    PutBe(fctl + 24, static_cast<std::uint32_t>(slot.area.y), 4);
    PutBe(fctl + 28, delayNum_, 2);
    PutBe(fctl + 30, delayDen_, 2);
    fctl[32] = 0;  // dispose: none, the next frame is drawn over this one
    // blend: over, the transparent pixels let the frame before show; or
    // source, the rectangle replaces what was there
    fctl[33] = blendOver ? 1 : 0;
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

    const int threads = QueueThreads(context_.options);
    queue_ = std::make_unique<OrderedFrameQueue<ApngSlot>>(
        threads, threads + 1, [this](ApngSlot& slot) { Deflate(slot); },
        [this](ApngSlot& slot) {
            context_.file.Write({slot.chunks.get(), slot.chunkBytes});
            context_.frameWritten();
        });
}

void ApngWriter::WriteHeader() {
    const AnimationOptions& o = context_.options;
    std::array<std::uint8_t, sizeof kSignature + kIhdrBytes + kActlBytes> header{};
    std::memcpy(header.data(), kSignature, sizeof kSignature);
    std::uint8_t* ihdr = header.data() + sizeof kSignature;
    PutBe(ihdr + 8, static_cast<std::uint32_t>(o.size.width), 4);
    PutBe(ihdr + 12, static_cast<std::uint32_t>(o.size.height), 4);
    ihdr[16] = 8;                                      // bits a channel
    ihdr[17] = pixels_ == ApngPixels::Rgba ? 6 : 2;  // RGBA or RGB
    SealChunk(ihdr, "IHDR", 13);
    std::uint8_t* actl = header.data() + kActlAt;
    PutBe(actl + 8, 0, 4);  // frames: set at the end
    PutBe(actl + 12, static_cast<std::uint32_t>(o.loopCount), 4);
    SealChunk(actl, "acTL", 8);
    context_.file.Write(header);
}

template <std::size_t Bytes>
void ApngWriter::PixelRow(const FastDIB& frame, const ChangedArea& area, bool over, int y, std::uint8_t* to) const {
    const std::uint8_t* bgr = frame.Row(area.y + y) + 3 * area.x;
    const std::uint8_t* before = over ? previous_.Row(area.y + y) + 3 * area.x : nullptr;
    for (std::size_t i = 0; i < 3 * static_cast<std::size_t>(area.width); i += 3, to += Bytes) {
        to[0] = bgr[i + 2];
        to[1] = bgr[i + 1];
        to[2] = bgr[i];
        if constexpr (Bytes == 4) {
            to[3] = 255;
            if (over && bgr[i] == before[i] && bgr[i + 1] == before[i + 1] && bgr[i + 2] == before[i + 2])
                to[0] = to[1] = to[2] = to[3] = 0;
        }
    }
}

template <std::size_t Bytes>
ApngWriter::FilterTrial ApngWriter::ChooseFilters(const FastDIB& frame, const ChangedArea& area, bool over) {
    const std::size_t rowBytes = Bytes * static_cast<std::size_t>(area.width);
    const bool whole = area.height <= kBand * kEveryBand;
    const int band = whole ? area.height : kBand;
    const int step = whole ? area.height : std::max(kBand * kEveryBand, area.height / kBands);
    // Each band is its row above (zeros above the first) and its rows.
    sample_.clear();
    std::size_t sampleRows = 0;
    for (int top = 0; top < area.height; top += step) {
        const int rows = std::min(band, area.height - top);
        const std::size_t at = sample_.size();
        sample_.resize(at + rowBytes * static_cast<std::size_t>(rows + 1), 0);
        if (top > 0) PixelRow<Bytes>(frame, area, over, top - 1, sample_.data() + at);
        for (int y = 0; y < rows; ++y)
            PixelRow<Bytes>(frame, area, over, top + y, sample_.data() + at + rowBytes * static_cast<std::size_t>(y + 1));
        sampleRows += static_cast<std::size_t>(rows);
    }
    if (trialCompressor_ == nullptr) {
        trialCompressor_ = libdeflate_alloc_compressor(1);
        if (trialCompressor_ == nullptr) throw std::bad_alloc();
    }
    sampleFiltered_.resize((rowBytes + 1) * sampleRows);
    sampleDeflated_.resize(libdeflate_zlib_compress_bound(trialCompressor_, sampleFiltered_.size()));
    trial_.resize(rowBytes + 1);
    FilterTrial best{std::nullopt, sampleFiltered_.size(), 0};
    for (const RowFilters how : kTriedFilters) {
        std::uint8_t* out = sampleFiltered_.data();
        for (std::size_t at = 0, left = sampleRows; left > 0;) {
            const std::size_t rows = std::min<std::size_t>(static_cast<std::size_t>(band), left);
            for (std::size_t y = 0; y < rows; ++y, out += rowBytes + 1) {
                const std::uint8_t* row = sample_.data() + at + rowBytes * (y + 1);
                FilterRowAs<Bytes>(how, row, row - rowBytes, rowBytes, out, trial_.data());
            }
            at += rowBytes * (rows + 1);
            left -= rows;
        }
        const std::size_t bytes = libdeflate_zlib_compress(trialCompressor_, sampleFiltered_.data(),
                                                           sampleFiltered_.size(), sampleDeflated_.data(),
                                                           sampleDeflated_.size());
        if (best.deflated == 0 || (bytes != 0 && bytes < best.deflated)) {
            best.filters = how;
            best.deflated = bytes;
        }
    }
    return best;
}

// The area of frame as PNG rows of Bytes bytes a pixel, filtered into out;
// with over, each pixel the same as in previous_ is transparent black.
template <std::size_t Bytes>
int ApngWriter::FilterArea(const FastDIB& frame, const ChangedArea& area, bool over, std::vector<std::uint8_t>& out) {
    RowFilters how = effort_.filters;
    int level = effort_.level;
    if (effort_.choose) {
        const FilterTrial trial = ChooseFilters<Bytes>(frame, area, over);
        how = trial.filters;
        if (trial.deflated != 0 && trial.deflated * kRepetitive < trial.filtered) level = effort_.repetitiveLevel;
    }
    const std::size_t rowBytes = Bytes * static_cast<std::size_t>(area.width);
    out.resize((rowBytes + 1) * static_cast<std::size_t>(area.height));
    row_.resize(rowBytes);
    above_.assign(rowBytes, 0);
    trial_.resize(rowBytes + 1);
    for (int y = 0; y < area.height; ++y) {
        PixelRow<Bytes>(frame, area, over, y, row_.data());
        FilterRowAs<Bytes>(how, row_.data(), above_.data(), rowBytes,
                           out.data() + (rowBytes + 1) * static_cast<std::size_t>(y), trial_.data());
        std::swap(row_, above_);
    }
    return level;
}

void ApngWriter::Submit(const FastDIB& frame, const ChangedArea& area, std::int64_t index) {
    ApngSlot& slot = queue_->Next();
    slot.index = index;
    slot.area = area;
    slot.filteredOver.clear();
    if (pixels_ == ApngPixels::Rgba) {
        slot.level = FilterArea<4>(frame, area, false, slot.filtered);
        // Worth a second deflate only when a few pixels of the area stayed.
        if (index > 0 && StillShare(frame, previous_, area) * 32 >= 1)
            slot.levelOver = FilterArea<4>(frame, area, true, slot.filteredOver);
    } else {
        slot.level = FilterArea<3>(frame, area, false, slot.filtered);
    }
    queue_->Submit();
}

// The first frame waits in previous_ until the second shows whether the
// file is to be RGBA; each frame after it is the area that changed.
void ApngWriter::Add(HeldFrame& held, int /*pass*/) {
    const FastDIB& frame = *held.picture;
    const int width = context_.options.size.width, height = context_.options.size.height;
    if (added_ == 0) {
        previous_.CopyFrom(frame);
        ++added_;
        return;
    }
    const auto changed = FindChangedArea<3>(
        width, height, [&](int y) { return frame.Row(y); }, [&](int y) { return previous_.Row(y); });
    // A frame the same as the one before still needs a pixel.
    const ChangedArea area = changed.value_or(ChangedArea{0, 0, 1, 1});
    if (pixels_ == ApngPixels::Undecided) {
        pixels_ = changed && StillShare(frame, previous_, area) >= kRgbaStillShare &&
                          ChooseFilters<4>(frame, area, true).deflated < ChooseFilters<3>(frame, area, false).deflated
                      ? ApngPixels::Rgba
                      : ApngPixels::Rgb;
        WriteHeader();
        Submit(previous_, ChangedArea{0, 0, width, height}, 0);
    }
    Submit(frame, area, added_);
    for (int y = area.y; y < area.y + area.height; ++y)
        std::memcpy(previous_.Row(y) + 3 * area.x, frame.Row(y) + 3 * area.x, 3 * static_cast<std::size_t>(area.width));
    ++added_;
}

void ApngWriter::Finish() {
    if (pixels_ == ApngPixels::Undecided) {
        pixels_ = ApngPixels::Rgb;
        WriteHeader();
        if (added_ > 0)
            Submit(previous_, ChangedArea{0, 0, context_.options.size.width, context_.options.size.height}, 0);
    }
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
