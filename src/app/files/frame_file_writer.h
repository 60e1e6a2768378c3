// An animation file the program writes itself, frame by frame, rather than
// through FFmpeg's muxers: its header is written when the writer is made, and
// the frames reach the file in order as they are encoded.
#pragma once

#include "image/fast_dib.h"

namespace ondulix {

class FrameFileWriter {
public:
    virtual ~FrameFileWriter() = default;

    // The next frame, of the file's size. Writes the frames before it that
    // are done; throws AtomicWriteError or AnimationError.
    virtual void Add(const FastDIB& frame) = 0;
    // Writes every frame still in hand and completes the file's header.
    virtual void Finish() = 0;
    // Whether Add copies the frame at once and hands it to threads of the
    // writer's own that take far longer over it than a frame takes to make:
    // the next frame can then be made on the caller's thread meanwhile, and
    // frames made ahead on another would only hold memory.
    virtual bool NeedsNoFramesAhead() const { return false; }
};

}  // namespace ondulix
