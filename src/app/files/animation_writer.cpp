#include "app/files/animation_writer.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
}

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <filesystem>
#include <mutex>
#include <numeric>
#include <thread>
#include <vector>

#include "app/files/animation_encoder.h"
#include "app/files/atomic_file.h"

namespace ondulix {
namespace {

void QuietLibraries() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_ERROR); });
}

std::string SizeText(std::int64_t w, std::int64_t h) { return std::to_string(w) + " x " + std::to_string(h); }

void CheckFrameSize(const AnimationOptions& options, const FastDIB& picture) {
    if (picture.Width() != options.size.width || picture.Height() != options.size.height)
        throw AnimationError(
            "Every frame of an animation has the same size: " + SizeText(options.size.width, options.size.height) +
            " pixels, not " + SizeText(picture.Width(), picture.Height()));
}

std::unique_ptr<AnimationEncoder> MakeEncoder(const EncoderContext& context) {
    switch (context.options.format) {
        case AnimationFormat::Gif:
            return MakeGifEncoder(context);
        case AnimationFormat::Mp4:
        case AnimationFormat::WebM:
            return MakeVideoEncoder(context);
        case AnimationFormat::WebP:
            return MakeWebPEncoder(context);
        case AnimationFormat::Apng:
            return MakeApngEncoder(context);
    }
    throw AnimationError("Unknown animation format");
}

}  // namespace

// --- Rates and options ---------------------------------------------------------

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

std::optional<std::string> AnimationSizeFault(AnimationFormat format, PixelSize size) {
    const AnimationFormatInfo& f = FormatInfo(format);
    const std::string name = f.name;
    if (size.width < 1 || size.height < 1) return "An animation needs a picture of at least 1 x 1 pixels";
    const std::int64_t w = size.width + (f.evenSize ? size.width % 2 : 0);
    const std::int64_t h = size.height + (f.evenSize ? size.height % 2 : 0);
    if (w > f.maxSide || h > f.maxSide || w * h > f.maxArea) {
        std::string limit = "at most " + std::to_string(f.maxSide) + " pixels a side";
        if (f.maxArea < kNoAreaLimit)
            limit += " and " + std::to_string(f.maxArea) + " pixels in all (such as 8192 x 4352)";
        return name + " takes pictures of " + limit + "; this one is " + SizeText(size.width, size.height) +
               " pixels. Choose another format or a smaller picture";
    }
    // FFmpeg's own bound on any picture's memory, for the formats whose
    // frames it holds, asked with its complaint lowered to a debug line: the
    // user reads our message, not FFmpeg's.
    if (f.ffmpegSizeBound && av_image_check_size2(static_cast<unsigned>(w), static_cast<unsigned>(h), INT64_MAX,
                                                  AV_PIX_FMT_NONE, AV_LOG_DEBUG - AV_LOG_ERROR, nullptr) < 0)
        return name + " cannot take a picture of " + SizeText(size.width, size.height) +
               " pixels. Choose another format or a smaller picture";
    return std::nullopt;
}

void CheckAnimationOptions(const AnimationOptions& o) {
    if (const auto fault = AnimationSizeFault(o.format, o.size)) throw AnimationError(*fault);
    const AnimationFormatInfo& f = FormatInfo(o.format);
    const std::string name = f.name;
    if (o.rate.num < 1 || o.rate.den < 1 || o.rate.num > static_cast<std::int64_t>(f.maxRate) * o.rate.den)
        throw AnimationError(name + " plays at most " + std::to_string(f.maxRate) +
                             " frames per second; choose a lower frame rate");
    if (o.quality < 0 || o.quality > 100) throw AnimationError("The quality is a whole number from 1 to 100");
    if (o.loopCount < 0 || o.loopCount > 65535)
        throw AnimationError("The loop count is a whole number from 0 to 65535");
}

// --- The writer ------------------------------------------------------------------

// The default of the encoders that take the frames as they are: a copy.
std::int64_t AnimationEncoder::HeldFrameBytes() const { return -1; }

void AnimationEncoder::Take(const FastDIB& frame, HeldFrame& held) {
    held.copy.CopyFrom(frame);
    held.picture = &held.copy;
}

struct AnimationWriter::State {
    AnimationOptions options;
    std::string path;
    FrameFinished onFinished;
    std::unique_ptr<AtomicFileWriter> file;
    std::unique_ptr<AnimationEncoder> encoder;  // after the file it writes to: goes first
    int passes = 1;
    int pass = 0;
    std::int64_t frames = 0;           // given in the current pass
    std::int64_t firstPassFrames = 0;  // for two-pass formats
    std::int64_t finished = 0;         // frames the encoder has finished
    bool done = false;

    void CheckOpen() const {
        if (done || !file) throw AnimationError("The animation is already finished");
    }
};

AnimationWriter::AnimationWriter(const std::string& path, const AnimationOptions& options, FrameFinished finished)
    : state_(std::make_unique<State>()) {
    CheckAnimationOptions(options);
    QuietLibraries();
    State& s = *state_;
    s.options = options;
    s.path = path;
    s.onFinished = std::move(finished);
    // A run killed while it wrote here left its hidden new file behind.
    RemoveStaleTemporaries(std::filesystem::path(path).parent_path().string());
    s.file = std::make_unique<AtomicFileWriter>(path);
    const int quality = options.quality == 0 ? FormatInfo(options.format).defaultQuality : options.quality;
    s.encoder = MakeEncoder(EncoderContext{*s.file, s.path, s.options, quality, [&s] {
                                               ++s.finished;
                                               if (s.onFinished) s.onFinished(s.finished);
                                           }});
    s.passes = s.encoder->Passes();
}

AnimationWriter::~AnimationWriter() = default;

int AnimationWriter::Passes() const { return state_->passes; }

std::int64_t AnimationWriter::FramesFinished() const { return state_->finished; }

bool AnimationWriter::WantsFramesAhead() const { return state_->encoder && state_->encoder->WantsFramesAhead(); }

std::int64_t AnimationWriter::HeldFrameBytes() const {
    const std::int64_t own = state_->encoder ? state_->encoder->HeldFrameBytes() : -1;
    return own >= 0 ? own
                    : std::int64_t{FastDIB::RowBytesFor(state_->options.size.width)} * state_->options.size.height;
}

void AnimationWriter::Take(const FastDIB& frame, HeldFrame& held) const {
    const State& s = *state_;
    s.CheckOpen();
    CheckFrameSize(s.options, frame);
    s.encoder->Take(frame, held);
}

void AnimationWriter::AddFrame(const FastDIB& frame) {
    HeldFrame held;
    held.picture = &frame;
    AddFrame(held);
}

void AnimationWriter::AddFrame(HeldFrame& held) {
    State& s = *state_;
    s.CheckOpen();
    if (!held.converted) CheckFrameSize(s.options, *held.picture);
    s.encoder->Add(held, s.pass);
    ++s.frames;
}

void AnimationWriter::NextPass() {
    State& s = *state_;
    if (s.done || !s.file || s.pass + 1 >= s.passes) throw AnimationError("The animation has no further pass");
    if (s.frames == 0) throw AnimationError("An animation needs at least one frame");
    s.firstPassFrames = s.frames;
    s.frames = 0;
    ++s.pass;
}

void AnimationWriter::Finish() {
    State& s = *state_;
    s.CheckOpen();
    if (s.pass + 1 != s.passes) throw AnimationError("The animation's frames have not all been given");
    if (s.frames == 0) throw AnimationError("An animation needs at least one frame");
    if (s.passes > 1 && s.frames != s.firstPassFrames)
        throw AnimationError("The second pass gave " + std::to_string(s.frames) + " frames, the first " +
                             std::to_string(s.firstPassFrames));
    s.encoder->Finish();
    s.file->Commit();
    s.done = true;
    Abandon();  // frees the encoder; the file is in place
}

void AnimationWriter::Abandon() {
    State& s = *state_;
    if (s.encoder) s.encoder->Abandon();
    s.encoder.reset();
    s.file.reset();
}

namespace {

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
    using Fill = std::function<void(const FastDIB& frame, HeldFrame& slot)>;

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
    HeldFrame& Take(std::int64_t index) {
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
    HeldFrame& Slot(std::int64_t index) { return slots_[static_cast<std::size_t>(index % Slots())]; }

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
    std::vector<HeldFrame> slots_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::int64_t made_ = 0;      // frames in their slots so far
    std::int64_t released_ = 0;  // frames the writer is done with
    bool stop_ = false;
    std::exception_ptr error_;
    std::thread maker_;  // last: starts once everything it uses is set up
};

// Thrown through the encoder when the progress cancels.
struct Cancelled {};

}  // namespace

// The frame loop, once for every format: each frame either made ahead on a
// thread of its own (and there put into the encoder's form) or, for an
// encoder that wants none made ahead, made here while its threads work on
// the one before. Bound to one thread, the frames are made here too, so that
// making a frame and encoding one never overlap. The progress follows the frames the encoder has finished;
// the last is told once the file is in place.
bool WriteAnimation(const std::string& path, const AnimationOptions& options, FrameSource& source, std::int64_t count,
                    const AnimationProgress& progress) {
    if (count < 1) throw AnimationError("An animation needs at least one frame");
    std::int64_t total = 0;
    AnimationWriter writer(path, options, [&](std::int64_t finished) {
        if (finished < total && progress && !progress(finished, total)) throw Cancelled{};
    });
    total = count * writer.Passes();
    try {
        std::optional<FramesAhead> ahead;
        if (writer.WantsFramesAhead() && options.threads != 1)
            ahead.emplace(source, count, writer.Passes(), FramesAhead::SlotsFor(writer.HeldFrameBytes()),
                          [&writer](const FastDIB& frame, HeldFrame& held) { writer.Take(frame, held); });
        HeldFrame here;
        for (std::int64_t i = 0; i < total; ++i) {
            if (i > 0 && i % count == 0) writer.NextPass();
            if (!ahead && i % count == 0) source.Rewind();
            if (!ahead) here.picture = &source.NextFrame();
            writer.AddFrame(ahead ? ahead->Take(i) : here);
            if (ahead) ahead->Release(i);
        }
        writer.Finish();
    } catch (const Cancelled&) {
        return false;  // the writer abandons its file
    }
    if (progress) progress(total, total);
    return true;
}

}  // namespace ondulix
