// Exporting the frames of a preview: to one animation file, to numbered
// picture files, or handed on one at a time. File > Export Animation runs it
// on a worker thread behind its progress dialog; ondulix-render runs it
// directly. No user interface here: each caller words its own progress.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/files/animation_writer.h"
#include "app/files/frame_scaler.h"
#include "image/fast_dib.h"

namespace ondulix {

class AnimationFrames;

// The longest seamless loop exported, in frames: a period longer than this
// counts as no loop at all.
inline constexpr std::int64_t kMaxLoopFrames = 100000;

struct ExportSettings {
    // An animation file (.gif, .mp4, .webm, .webp, .apng), or else the
    // pattern of numbered frames' names, with one integer field for the
    // frame number (see FrameFileName).
    std::string out;
    // When set, each frame goes to it instead of a file; out is not used.
    std::function<void(const FastDIB&)> sink;
    // Nothing: exactly one period of the animation.
    std::optional<std::int64_t> frames;
    // The first frame exported: the sweeps move on first - 1 frames before
    // it, and numbered frames are named by their frame in the whole run.
    std::int64_t first = 1;
    // Animation files only. Nothing: 1000 / the preview's step interval.
    std::optional<FrameRate> rate;
    int loopCount = 0;
    // 1..100; 0: the format's default (100 for JPEG frames).
    int quality = 0;
    // Animation files only.
    EncodingSpeed speed = EncodingSpeed::Balanced;
    // Animation files only: the most threads the encoder keeps busy, besides
    // the frames' own; 0: every core.
    int threads = 0;
    // The size of every frame written, to files or to the sink. Nothing, or
    // the picture's own size: the frames exactly as the preview shows them,
    // with no scaling at all.
    std::optional<OutputSize> size;
};

// An export that cannot start: what() says why, without a remedy, which
// depends on where the choice was made.
class ExportSetupError : public std::runtime_error {
public:
    enum class Fault {
        NoSeamlessLoop,  // the animation does not repeat within kMaxLoopFrames
        NoFrameRate,     // no rate given and the interval gives none
        OutputTooLarge,  // the output size is beyond the largest frame (OutputSizeFault)
    };
    ExportSetupError(Fault fault, const std::string& what) : std::runtime_error(what), fault_(fault) {}
    Fault fault() const { return fault_; }

private:
    Fault fault_;
};

// Called after each frame is written: frame 1 .. Frames() of pass 1 ..
// passes (a GIF looks at every frame for its colours before it writes them,
// so it has two passes). Returning false cancels.
using ExportProgress = std::function<bool(std::int64_t frame, int pass, int passes)>;

class ExportJob {
public:
    // Works out the frames and, for an animation file, its options; throws
    // ExportSetupError. The frames are used from their first each Run.
    ExportJob(AnimationFrames& frames, ExportSettings settings);

    std::int64_t Frames() const { return count_; }
    // The size of the frames written.
    PixelSize FrameSize() const { return size_; }
    bool WritesAnimation() const { return animation_.has_value(); }
    // Throws AnimationError when the animation's format cannot take the
    // options, before any frame is made; nothing to check for pictures.
    void CheckOptions() const;

    // Makes and writes the frames. Returns false when progress cancelled: an
    // animation file is then left as it was, as after any error (which is
    // thrown); numbered frames written so far stay.
    bool Run(const ExportProgress& progress = {});

private:
    AnimationFrames& frames_;
    ExportSettings settings_;
    std::int64_t count_ = 0;
    PixelSize size_;
    bool scaled_ = false;  // size_ is not the picture's
    std::optional<AnimationOptions> animation_;
};

}  // namespace ondulix
