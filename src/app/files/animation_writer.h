// Animation files: GIF, MP4 (H.264), WebM (VP9), animated WebP and APNG.
// No user interface here: the window's export and the command-line renderer
// both use it.
//
// The writer is a thin front over one encoder a format (animation_encoder.h):
// it checks the options, makes the hidden new file beside the name, picks the
// encoder, keeps count of the passes and of the frames the encoder has
// finished, and puts the file in place when it is complete. The encoders
// keep only a few frames, so a long 4K animation exports in the memory of a
// few frames. GIF takes its palette from the animation's own frames: it asks
// for the frames twice (Passes() == 2) instead of keeping them. GIF, WebP and
// APNG work on a few frames at once, one per core (ordered_queue.h).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/files/animation_formats.h"
#include "app/files/file_error.h"
#include "app/files/frame_scaler.h"
#include "image/fast_dib.h"

namespace ondulix {

// Frames per second as the fraction num / den (both above 0).
struct FrameRate {
    std::int64_t num = 25;
    std::int64_t den = 1;
    double Value() const { return static_cast<double>(num) / static_cast<double>(den); }
};

// Reads "25", "29.97" or "30000/1001"; nothing for anything else, for 0 and
// for rates above 1000.
std::optional<FrameRate> ParseFrameRate(const std::string& text);
// 1000 / interval, the rate of a preview ticking every interval milliseconds;
// nothing for intervals below 1.
std::optional<FrameRate> FrameRateOfInterval(std::int64_t intervalMs);

struct AnimationOptions {
    AnimationFormat format = AnimationFormat::Gif;
    // Every frame's, as the export resolved it (frame_scaler.h).
    PixelSize size;
    FrameRate rate;
    // How many times the animation plays: 0 for ever. GIF, WebP and APNG.
    int loopCount = 0;
    // 1..100, mapped onto each format (GIF: palette colours; MP4, WebM: the
    // encoder's constant quality; WebP: 100 lossless, below that lossy at
    // that quality; APNG is always lossless). 0: the format's default.
    int quality = 0;
    // How much time the encoder takes for a smaller file (GIF has no choice:
    // its time goes to the palette and the dithering, not to the size).
    EncodingSpeed speed = EncodingSpeed::Balanced;
    // The most threads the export keeps busy at once, the encoders' own
    // included (FFmpeg's, libwebp's, the ordered queue's): the renderer's
    // --threads. 0: every core, as the window exports.
    int threads = 0;
};

// An animation that cannot be written as asked: a size or rate the format
// cannot take, or an encoder's failure. what() is a message for the user.
class AnimationError : public FileError {
public:
    using FileError::FileError;
};

// Why the format cannot take frames of that size (its limits on a side and on
// all pixels, FFmpeg's bound on any picture), or nothing when it can. The one
// check of an export's size against its format: the dialog and the
// renderer's options ask it before any frame is made, the writer again.
std::optional<std::string> AnimationSizeFault(AnimationFormat format, PixelSize size);

// Throws AnimationError when the format cannot take the options (size beyond
// the codec's limits, a frame rate it cannot time, a quality or loop count
// out of range); otherwise does nothing.
void CheckAnimationOptions(const AnimationOptions& options);

class FrameSource;
struct HeldFrame;

// Called after each frame the encoder has finished (written to the file, or
// in a first pass looked at), with the frames finished and the total over all
// passes; returning false cancels. The last call, done == total, comes once
// the file is in place; its answer no longer matters.
using AnimationProgress = std::function<bool(std::int64_t done, std::int64_t total)>;

class AnimationWriter {
public:
    // Called on the writer's thread with the frames finished so far, over
    // all passes, each time the encoder finishes one.
    using FrameFinished = std::function<void(std::int64_t finished)>;

    // Checks the options, creates the new file beside path and opens the
    // encoder. Throws AnimationError, or AtomicWriteError when the file
    // cannot be created.
    AnimationWriter(const std::string& path, const AnimationOptions& options, FrameFinished finished = {});
    // A writer that was not finished abandons its file.
    ~AnimationWriter();
    AnimationWriter(const AnimationWriter&) = delete;
    AnimationWriter& operator=(const AnimationWriter&) = delete;

    // How many times the frames are to be given: 2 for GIF (a first pass
    // that only looks at them for the palette), 1 otherwise.
    int Passes() const;
    // The next frame of the current pass; it must have the options' size.
    void AddFrame(const FastDIB& frame);
    // Ends the current pass; the same frames follow again, from the first.
    void NextPass();
    // Ends the last pass, completes the file and puts it in place of path.
    void Finish();
    // Stops and removes the new file; path stays as it was.
    void Abandon();
    // Frames the encoder has finished, over all passes.
    std::int64_t FramesFinished() const;

    // Frames made on another thread ahead of the writer: whether the encoder
    // wants them so, the bytes each takes, and putting the source's frame
    // into held there (in the encoder's own form when it has one), to be
    // given here by AddFrame(held).
    bool WantsFramesAhead() const;
    std::int64_t HeldFrameBytes() const;
    void Take(const FastDIB& frame, HeldFrame& held) const;
    void AddFrame(HeldFrame& held);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Frames that can be made again from the first: an engine started afresh.
class FrameSource {
public:
    virtual ~FrameSource() = default;
    // Goes back to before the first frame.
    virtual void Rewind() = 0;
    // Makes the next frame; may throw (an effect's error).
    virtual const FastDIB& NextFrame() = 0;
};

// Writes count frames of source to path through every pass of the format.
// Returns false when progress cancelled: no file is left then, and any file
// of that name is as it was, as after any error (which is thrown).
bool WriteAnimation(const std::string& path, const AnimationOptions& options, FrameSource& source, std::int64_t count,
                    const AnimationProgress& progress = {});

}  // namespace ondulix
