// GIF: a first pass that counts the frames' colours for the palette, then a
// second that maps each frame onto it and compresses it against the frame
// before (gif_mapper.h, gif_encoder.h), frames side by side on the cores
// through the ordered queue and written in order.
extern "C" {
#include <libavutil/mathematics.h>
}

#include <algorithm>
#include <array>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "app/files/animation_encoder.h"
#include "app/files/av_helpers.h"
#include "app/files/gif_encoder.h"
#include "app/files/gif_mapper.h"
#include "app/files/gif_palette.h"
#include "app/files/ordered_queue.h"

namespace ondulix {
namespace {

// Pixels of a frame that the palette counts at most.
constexpr std::int64_t kPaletteSamples = std::int64_t{1} << 21;

// Frame f goes to slot f % slots. Its compression needs frame f - 1 mapped
// (by another thread, perhaps still at it), and that frame's slot may
// meanwhile take frame f - 1 + slots: a slot's frames take turns with two
// buffers of indices, so frame f - 1's stay until frame f - 1 + 2 * slots,
// which cannot come before frame f is written.
struct GifSlot {
    FastDIB picture;
    std::int64_t frame = 0;                            // set by the writer's thread before the work
    std::array<std::vector<std::uint8_t>, 2> indices;  // width x height, by frame / slots % 2
    std::int64_t mappedFrame = -1;                     // the last frame mapped here; under the encoder's mutex
    std::vector<std::uint8_t> bytes;                   // the frame as the file takes it
    GifMapper::Rows rows;
    std::uint8_t* Indices(std::int64_t f, std::size_t slots) {
        return indices[static_cast<std::size_t>(f) / slots % 2].data();
    }
};

class GifWriter final : public AnimationEncoder {
public:
    explicit GifWriter(const EncoderContext& context) : context_(context) {
        // Counting a pixel costs little beside mapping it, so the palette sees
        // every pixel of frames up to about 1920 x 1080; larger ones are
        // sampled on a grid.
        const std::int64_t pixels = std::int64_t{Width()} * Height();
        while (pixels / (std::int64_t{sampleStep_} * sampleStep_) > kPaletteSamples) ++sampleStep_;
        counts_ = std::make_unique<ColourCounts>();
    }
    ~GifWriter() override { Abandon(); }

    int Passes() const override { return 2; }
    void Add(HeldFrame& held, int pass) override;
    void Finish() override;
    void Abandon() override {
        StopWaits();
        // The workers look at other slots through queue_, so they stop
        // before it lets go of them.
        if (queue_) queue_->Stop();
        queue_.reset();
    }

private:
    int Width() const { return context_.options.size.width; }
    int Height() const { return context_.options.size.height; }
    void TakePalette();
    void StartMapping();
    void Compress(GifSlot& slot);
    void Write(GifSlot& slot);
    // Lets no worker wait for another's frame any more.
    void StopWaits() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        mapped_.notify_all();
    }

    EncoderContext context_;
    // The colours of the first pass, counted in every sampleStep-th pixel of
    // every sampleStep-th row; then the palette made from them (0xAARRGGBB,
    // the entries not made transparent).
    std::unique_ptr<ColourCounts> counts_;
    int sampleStep_ = 1;
    GifPalette palette_{};
    std::unique_ptr<GifMapper> mapper_;  // onto the palette, once it is made
    std::int64_t submitted_ = 0;
    std::size_t slots_ = 0;
    std::mutex mutex_;
    std::condition_variable mapped_;
    bool stopping_ = false;  // under mutex_: no frame waits for another
    std::unique_ptr<OrderedFrameQueue<GifSlot>> queue_;
};

// Between the passes: the palette of the colours counted. Of the quality's
// entries one is kept transparent, for the encoder to mark pixels that stay
// as they were; it and the entries not filled are never chosen.
void GifWriter::TakePalette() {
    const int colours = std::min(256, std::max(4, static_cast<int>(std::lround(context_.quality * 256.0 / 100.0))));
    const std::vector<std::uint32_t> made = counts_->Palette(colours - 1, EncoderThreads(context_.options));
    counts_.reset();
    palette_.fill(0);
    for (std::size_t i = 0; i < made.size(); ++i) palette_[i] = 0xFF000000 | made[i];
    if (made.empty())
        throw AnimationError("Cannot write the GIF animation \"" + context_.path + "\": it got no palette");
    mapper_ = std::make_unique<GifMapper>(palette_, EncoderThreads(context_.options));
}

// The second pass: the file's start, and the queue of a slot for each thread
// and one more.
void GifWriter::StartMapping() {
    context_.file.Write(GifHeader(Width(), Height(), palette_, context_.options.loopCount));
    const int threads = QueueThreads(context_.options);
    slots_ = static_cast<std::size_t>(threads) + 1;
    queue_ = std::make_unique<OrderedFrameQueue<GifSlot>>(
        threads, threads + 1, [this](GifSlot& slot) { Compress(slot); }, [this](GifSlot& slot) { Write(slot); });
    const std::size_t pixels = static_cast<std::size_t>(Width()) * static_cast<std::size_t>(Height());
    for (std::size_t i = 0; i < slots_; ++i)
        for (std::vector<std::uint8_t>& indices : queue_->SlotAt(i).indices) indices.assign(pixels, 0);
}

// On a worker: the slot's frame mapped onto the palette, then, once the
// frame before is mapped too, compressed against it. Frame i starts at
// i / rate, rounded once to the hundredth of a second, and lasts until the
// next one starts; the last as long as the rate gives it, so that the delays
// add up to the animation's exact length.
void GifWriter::Compress(GifSlot& slot) {
    const std::int64_t f = slot.frame;
    try {
        mapper_->Map(slot.picture, slot.Indices(f, slots_), slot.rows);
    } catch (...) {
        StopWaits();
        throw;
    }
    {
        std::lock_guard lock(mutex_);
        slot.mappedFrame = f;
    }
    mapped_.notify_all();
    const std::uint8_t* previous = nullptr;
    if (f > 0) {
        GifSlot& before = queue_->SlotAt(static_cast<std::size_t>(f - 1) % slots_);
        std::unique_lock lock(mutex_);
        mapped_.wait(lock, [&] { return stopping_ || before.mappedFrame >= f - 1; });
        if (before.mappedFrame < f - 1) throw AnimationError("The GIF animation was stopped");
        previous = before.Indices(f - 1, slots_);
    }
    const AnimationOptions& o = context_.options;
    const AVRational timeBase = RationalOf(o.rate.den, o.rate.num);
    const auto centiseconds = [&](std::int64_t i) { return av_rescale_q(i, timeBase, AVRational{1, 100}); };
    const auto delay = static_cast<int>(std::clamp<std::int64_t>(centiseconds(f + 1) - centiseconds(f), 0, 65535));
    slot.bytes.clear();
    AppendGifFrame(slot.Indices(f, slots_), previous, Width(), Height(), Width(), palette_, delay, slot.bytes);
}

void GifWriter::Write(GifSlot& slot) {
    context_.file.Write(slot.bytes);
    context_.frameWritten();
}

void GifWriter::Add(HeldFrame& held, int pass) {
    if (pass == 0) {
        counts_->Add(*held.picture, sampleStep_);
        context_.frameWritten();  // looked at: all the first pass does
        return;
    }
    if (!queue_) {
        TakePalette();
        StartMapping();
    }
    GifSlot& slot = queue_->Next();
    slot.picture.CopyFrom(*held.picture);
    slot.frame = submitted_++;
    queue_->Submit();
}

void GifWriter::Finish() {
    queue_->Drain();
    context_.file.Write({&kGifTrailer, 1});
}

}  // namespace

std::unique_ptr<AnimationEncoder> MakeGifEncoder(const EncoderContext& context) {
    return std::make_unique<GifWriter>(context);
}

}  // namespace ondulix
