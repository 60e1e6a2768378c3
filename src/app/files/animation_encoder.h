// What every animation format's encoder is to the writer (animation_writer.h):
// how many times it asks for the frames, a frame of a pass, the end of the
// file, and giving up. One file each: FFmpeg's video (video_encoder.cpp),
// GIF (gif_writer.cpp), APNG (apng_writer.cpp), WebP (webp_writer.cpp).
//
// An encoder writes into the writer's new file and says, through its
// context's frameWritten, each time a frame is finished: in the file (or,
// in a pass that only looks at the frames, looked at). The writer counts
// those for its progress, so that the progress stands for frames written
// rather than frames handed over.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/files/animation_writer.h"
#include "app/files/atomic_file.h"
#include "effects/cores.h"
#include "image/fast_dib.h"

namespace ondulix {

// A frame between the thread that makes the frames and the encoder: the
// source's frame, or a copy of it, or the encoder's own form of it made on
// the making thread (Take).
struct HeldFrame {
    // The encoder's own form of a frame, when it has one.
    struct Converted {
        virtual ~Converted() = default;
    };
    const FastDIB* picture = nullptr;
    FastDIB copy;  // where Take copies the picture to
    std::unique_ptr<Converted> converted;
};

// What an encoder writes into and for whom.
struct EncoderContext {
    AtomicFileWriter& file;
    const std::string& path;  // the name the user gave, for messages
    const AnimationOptions& options;
    int quality = 0;  // the options' quality, or the format's default
    // Called on the writer's thread each time a frame is finished.
    std::function<void()> frameWritten;
};

// The threads an encoder works on: the options' bound, or every core.
inline int EncoderThreads(const AnimationOptions& options) {
    return options.threads > 0 ? options.threads : CoreCount();
}

// The threads of an encoder's ordered queue: none when the process is bound
// to one thread, so that the frames are compressed on the writer's own
// thread rather than beside it.
inline int QueueThreads(const AnimationOptions& options) { return options.threads == 1 ? 0 : EncoderThreads(options); }

class AnimationEncoder {
public:
    virtual ~AnimationEncoder() = default;

    // How many times the frames are given: GIF looks at them all for its
    // palette before it writes them.
    virtual int Passes() const { return 1; }
    // Whether the frames are best made ahead of the encoder on a thread of
    // their own. Not when the encoder takes a frame in at once and spends far
    // longer on it on threads of its own: the next frame is then made on the
    // writer's thread meanwhile, and frames made ahead would only hold memory.
    virtual bool WantsFramesAhead() const { return true; }
    // Bytes of one frame as Take holds it, for the number of frames made
    // ahead; -1 for a copy of the frame (the default Take).
    virtual std::int64_t HeldFrameBytes() const;
    // Puts the source's frame, valid only until its next one, into held; may
    // run on another thread than Add, one frame at a time. A copy unless the
    // encoder has a form of its own to make.
    virtual void Take(const FastDIB& frame, HeldFrame& held);
    // The next frame of pass (0 .. Passes() - 1), of the options' size.
    virtual void Add(HeldFrame& held, int pass) = 0;
    // Writes every frame still in hand and completes the file (not committed).
    virtual void Finish() = 0;
    // Stops every thread of the encoder; whatever was not written is dropped.
    virtual void Abandon() = 0;
};

std::unique_ptr<AnimationEncoder> MakeVideoEncoder(const EncoderContext& context);
std::unique_ptr<AnimationEncoder> MakeGifEncoder(const EncoderContext& context);
std::unique_ptr<AnimationEncoder> MakeApngEncoder(const EncoderContext& context);
std::unique_ptr<AnimationEncoder> MakeWebPEncoder(const EncoderContext& context);

}  // namespace ondulix
