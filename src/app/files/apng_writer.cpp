#include "app/files/apng_writer.h"

extern "C" {
#include <libavutil/rational.h>
}

#include <libdeflate.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/files/frame_workers.h"
#include "effects/cores.h"

namespace ondulix {

// The speeds, measured on 60 frames of 1920 x 1080 with every effect on a
// photo, two cores (frames a second and the file against FFmpeg's APNG
// encoder at zlib level 1 with Paeth prediction, 3.0 frames a second and
// 149 MB): Fast, Sub prediction at libdeflate's level 1, 33 and 144 MB;
// Balanced, Paeth at level 6, 10 and 127 MB; Small, Paeth at level 12 (its
// slowest search), 1.2 and 115 MB. Paeth takes longer to predict than Sub
// and saves 5 % (Up gives 5 % more than Sub); over level 1, level 4 saves
// 4 % at 1.5 times the time, 6 saves 8 % at 2.5 times, 9 saves 12 % at 17.
ApngEffort ApngEffortOf(EncodingSpeed speed) {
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

namespace {

void PutBe32(std::uint8_t* to, std::uint32_t v) {
    to[0] = static_cast<std::uint8_t>(v >> 24);
    to[1] = static_cast<std::uint8_t>(v >> 16);
    to[2] = static_cast<std::uint8_t>(v >> 8);
    to[3] = static_cast<std::uint8_t>(v);
}
void PutBe16(std::uint8_t* to, std::uint32_t v) {
    to[0] = static_cast<std::uint8_t>(v >> 8);
    to[1] = static_cast<std::uint8_t>(v);
}

// A chunk's CRC covers its type and data: the bytes after the length.
std::uint32_t ChunkCrc(const std::uint8_t* chunk, std::size_t dataBytes) {
    return static_cast<std::uint32_t>(libdeflate_crc32(0, chunk + 4, 4 + dataBytes));
}

// Fills in a chunk laid out as length, type, data (already there), CRC.
void SealChunk(std::uint8_t* chunk, const char* type, std::size_t dataBytes) {
    PutBe32(chunk, static_cast<std::uint32_t>(dataBytes));
    std::memcpy(chunk + 4, type, 4);
    PutBe32(chunk + 8 + dataBytes, ChunkCrc(chunk, dataBytes));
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

}  // namespace

// A frame's slot: its rows filtered, then the chunks it is written as, and
// the compressor that made them (one each: a compressor is not shared
// between threads).
struct FrameSlot {
    std::int64_t index = 0;
    std::vector<std::uint8_t> filtered;
    // Made without zeroing: only the pages deflate fills become resident.
    std::unique_ptr<std::uint8_t[]> chunks;
    std::size_t chunkCapacity = 0, chunkBytes = 0;
    libdeflate_compressor* compressor = nullptr;
};

struct ApngWriter::Frames {
    AtomicFileWriter& file;
    std::string path;
    Settings settings;
    ApngEffort effort;
    std::uint16_t delayNum = 1, delayDen = 1;
    std::int64_t added = 0, written = 0;
    std::vector<std::uint8_t> rgb, above;  // the row being filtered and the one above it, as RGB
    std::vector<FrameSlot> slots;
    std::unique_ptr<FrameWorkers> workers;  // after the slots: stops before they go

    Frames(AtomicFileWriter& f, std::string p, const Settings& s) : file(f), path(std::move(p)), settings(s) {}
    ~Frames() {
        workers.reset();
        for (FrameSlot& slot : slots) libdeflate_free_compressor(slot.compressor);
    }

    void Deflate(FrameSlot& slot) const;
    void WriteOldest();
};

// On a worker thread: the frame's fcTL chunk, then its data as IDAT (the
// first frame, which is also the picture that programs without animation
// show) or fdAT, each with its CRC. fcTL and fdAT share one run of sequence
// numbers from 0: frame k's fcTL has 2k - 1 and its fdAT 2k, the first
// frame's fcTL 0.
void ApngWriter::Frames::Deflate(FrameSlot& slot) const {
    if (slot.compressor == nullptr) {
        slot.compressor = libdeflate_alloc_compressor(effort.level);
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
        throw AnimationError("Cannot write the APNG animation \"" + path + "\": deflate failed");

    std::uint8_t* fctl = slot.chunks.get();
    const auto sequence = static_cast<std::uint32_t>(first ? 0 : 2 * slot.index - 1);
    PutBe32(fctl + 8, sequence);
    PutBe32(fctl + 12, static_cast<std::uint32_t>(settings.width));
    PutBe32(fctl + 16, static_cast<std::uint32_t>(settings.height));
    PutBe32(fctl + 20, 0);  // x offset
    PutBe32(fctl + 24, 0);  // y offset
    PutBe16(fctl + 28, delayNum);
    PutBe16(fctl + 30, delayDen);
    fctl[32] = 0;  // dispose: none
    fctl[33] = 0;  // blend: source, the frame replaces what was there
    SealChunk(fctl, "fcTL", 26);

    std::uint8_t* data = fctl + kFctlBytes;
    if (first) {
        SealChunk(data, "IDAT", deflated);
    } else {
        PutBe32(data + 8, sequence + 1);
        SealChunk(data, "fdAT", 4 + deflated);
    }
    slot.chunkBytes = head + deflated + 4;
}

void ApngWriter::Frames::WriteOldest() {
    const FrameSlot& slot = slots[static_cast<std::size_t>(*workers->Oldest(true))];
    file.Write({slot.chunks.get(), slot.chunkBytes});
    workers->Release();
    ++written;
}

ApngWriter::ApngWriter(AtomicFileWriter& file, std::string path, const Settings& settings)
    : frames_(std::make_unique<Frames>(file, std::move(path), settings)) {
    Frames& f = *frames_;
    f.effort = ApngEffortOf(settings.speed);
    // Each frame lasts den / num seconds, as a fraction of 16-bit terms
    // (rates such as 30000/1001 and 2997/100 fit exactly).
    int num = 0, den = 0;
    av_reduce(&num, &den, settings.rate.den, settings.rate.num, 65535);
    f.delayNum = static_cast<std::uint16_t>(std::max(num, 1));
    f.delayDen = static_cast<std::uint16_t>(std::max(den, 1));

    std::array<std::uint8_t, sizeof kSignature + kIhdrBytes + kActlBytes> header{};
    std::memcpy(header.data(), kSignature, sizeof kSignature);
    std::uint8_t* ihdr = header.data() + sizeof kSignature;
    PutBe32(ihdr + 8, static_cast<std::uint32_t>(settings.width));
    PutBe32(ihdr + 12, static_cast<std::uint32_t>(settings.height));
    ihdr[16] = 8;  // bits a channel
    ihdr[17] = 2;  // RGB
    SealChunk(ihdr, "IHDR", 13);
    std::uint8_t* actl = header.data() + kActlAt;
    PutBe32(actl + 8, 0);  // frames: set at the end
    PutBe32(actl + 12, static_cast<std::uint32_t>(settings.plays));
    SealChunk(actl, "acTL", 8);
    file.Write(header);

    const std::size_t rowBytes = 3 * static_cast<std::size_t>(settings.width);
    f.rgb.resize(rowBytes);
    f.above.resize(rowBytes);
    // A slot more than threads, so that a frame can be filtered while the
    // threads deflate, and one waits to be written.
    const int threads = CoreCount();
    f.slots.resize(static_cast<std::size_t>(threads) + 1);
    f.workers = std::make_unique<FrameWorkers>(threads, threads + 1,
                                               [&f](int slot) { f.Deflate(f.slots[static_cast<std::size_t>(slot)]); });
}

ApngWriter::~ApngWriter() = default;

void ApngWriter::Add(const FastDIB& frame) {
    Frames& f = *frames_;
    while (f.workers->Full()) f.WriteOldest();
    FrameSlot& slot = f.slots[static_cast<std::size_t>(f.workers->FreeSlot())];
    slot.index = f.added;
    const std::size_t rowBytes = f.rgb.size();
    slot.filtered.resize((rowBytes + 1) * static_cast<std::size_t>(f.settings.height));
    std::fill(f.above.begin(), f.above.end(), std::uint8_t{0});
    for (int y = 0; y < f.settings.height; ++y) {
        const std::uint8_t* bgr = frame.Row(y);
        std::uint8_t* rgb = f.rgb.data();
        for (std::size_t i = 0; i < rowBytes; i += 3) {
            rgb[i] = bgr[i + 2];
            rgb[i + 1] = bgr[i + 1];
            rgb[i + 2] = bgr[i];
        }
        FilterRow(f.effort.filter, rgb, f.above.data(), rowBytes,
                  slot.filtered.data() + (rowBytes + 1) * static_cast<std::size_t>(y));
        std::swap(f.rgb, f.above);
    }
    f.workers->Submit(static_cast<int>(&slot - f.slots.data()));
    ++f.added;
    // Frames done meanwhile go to the file now rather than waiting.
    while (f.workers->Oldest(false)) f.WriteOldest();
}

void ApngWriter::Finish() {
    Frames& f = *frames_;
    while (f.written < f.added) f.WriteOldest();
    std::array<std::uint8_t, 12> end{};
    SealChunk(end.data(), "IEND", 0);
    f.file.Write(end);

    std::array<std::uint8_t, kActlBytes> actl{};
    PutBe32(actl.data() + 8, static_cast<std::uint32_t>(f.added));
    PutBe32(actl.data() + 12, static_cast<std::uint32_t>(f.settings.plays));
    SealChunk(actl.data(), "acTL", 8);
    if (::pwrite(f.file.Fd(), actl.data(), actl.size(), static_cast<off_t>(kActlAt)) !=
        static_cast<ssize_t>(actl.size()))
        throw AtomicWriteError(f.path, errno != 0 ? errno : EIO);
}

}  // namespace ondulix
