/*
 * Turns an animation's frames into one encoded file, numbered pictures or calls to a sink. The
 * constructor settles the frame count, the size and any animation options, so Run only chains the
 * frame sources and writes. Each source refers to the one beneath it: the animation's frames, then
 * the offset to the first exported frame, then the scaler if the sizes differ. Rewind passes down
 * that chain and has to come before the first NextFrame, as it does the skipping.
 */
#include "app/engine/export_job.h"

#include <utility>

#include "app/engine/animation_frames.h"
#include "app/files/frame_names.h"
#include "app/files/picture_files.h"

namespace ondulix {
namespace {

// Frames from the first exported on: every replay moves the sweeps on
// first - 1 frames before it.
class FramesFrom : public FrameSource {
public:
    FramesFrom(AnimationFrames& frames, std::int64_t first) : frames_(frames), first_(first) {}
    void Rewind() override {
        frames_.Rewind();
        frames_.SkipFrames(first_ - 1);
    }
    const FastDIB& NextFrame() override { return frames_.NextFrame(); }

private:
    AnimationFrames& frames_;
    std::int64_t first_;
};

// Frames of another source at another size, through one scaled frame that
// every frame reuses.
class ScaledFrames : public FrameSource {
public:
    ScaledFrames(FrameSource& source, PixelSize from, PixelSize to) : source_(source), scaler_(from, to) {}
    void Rewind() override { source_.Rewind(); }
    const FastDIB& NextFrame() override { return scaler_.Scale(source_.NextFrame()); }

private:
    FrameSource& source_;
    FrameScaler scaler_;
};

}  // namespace

ExportJob::ExportJob(AnimationFrames& frames, ExportSettings settings)
    : frames_(frames), settings_(std::move(settings)) {
    if (settings_.frames) {
        count_ = *settings_.frames;
    } else if (const auto period = frames_.Period(kMaxLoopFrames)) {
        count_ = *period;
    } else {
        throw ExportSetupError(ExportSetupError::Fault::NoSeamlessLoop,
                               "The animation does not repeat within " + std::to_string(kMaxLoopFrames) + " frames");
    }
    const PixelSize picture{frames_.Width(), frames_.Height()};
    size_ = settings_.size ? ResolveOutputSize(*settings_.size, picture.width, picture.height) : picture;
    scaled_ = size_ != picture;
    if (scaled_) {
        if (const auto fault = OutputSizeFault(size_))
            throw ExportSetupError(ExportSetupError::Fault::OutputTooLarge, *fault);
    }
    // With a sink, or a name that is no animation format, animation_ stays empty. That sends Run
    // down its frame-by-frame path, and an interval that gives no frame rate is then no error.
    if (settings_.sink) return;
    const auto format = AnimationFormatOf(settings_.out);
    if (!format) return;
    const auto rate = settings_.rate ? settings_.rate : FrameRateOfInterval(frames_.Interval());
    if (!rate)
        throw ExportSetupError(
            ExportSetupError::Fault::NoFrameRate,
            "The step interval is " + std::to_string(frames_.Interval()) + " milliseconds, which gives no frame rate");
    AnimationOptions& a = animation_.emplace();
    a.format = *format;
    a.size = size_;
    a.rate = *rate;
    a.loopCount = settings_.loopCount;
    a.quality = settings_.quality;
    a.speed = settings_.speed;
    a.threads = settings_.threads;
}

void ExportJob::CheckOptions() const {
    if (animation_) CheckAnimationOptions(*animation_);
}

bool ExportJob::Run(const ExportProgress& progress) {
    FramesFrom frames(frames_, settings_.first);
    std::optional<ScaledFrames> scaled;
    if (scaled_) scaled.emplace(frames, PixelSize{frames_.Width(), frames_.Height()}, size_);
    FrameSource& source = scaled ? static_cast<FrameSource&>(*scaled) : frames;
    if (animation_) {
        return WriteAnimation(settings_.out, *animation_, source, count_, [&](std::int64_t done, std::int64_t total) {
            if (!progress) return true;
            // done counts on through all passes. With count_ 10 and total 20, done 11 is frame 1
            // of pass 2 of 2. Taking 1 off first keeps done 10 at frame 10 of pass 1, not frame 0
            // of pass 2.
            return progress((done - 1) % count_ + 1, static_cast<int>((done - 1) / count_ + 1),
                            static_cast<int>(total / count_));
        });
    }
    source.Rewind();
    const int quality = settings_.quality == 0 ? 100 : settings_.quality;
    for (std::int64_t i = 1; i <= count_; ++i) {
        // When scaling, the next call overwrites this same frame, so a sink that needs it for
        // longer has to copy it.
        const FastDIB& frame = source.NextFrame();
        // File numbers follow the whole run: first 5 with count_ 3 writes frames 5, 6 and 7.
        if (settings_.sink)
            settings_.sink(frame);
        else
            SavePictureFile(FrameFileName(settings_.out, settings_.first + i - 1), frame, quality);
        if (progress && !progress(i, 1, 1)) return false;
    }
    return true;
}

}  // namespace ondulix
